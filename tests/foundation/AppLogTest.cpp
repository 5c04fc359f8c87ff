/*
 * Checks that AppLog writes each category's messages under the app id followed by a dot and the
 * category name, with the text unchanged. It also checks that info maps to QtInfoMsg and error to
 * QtCriticalMsg, and that QLoggingCategory filter rules silence one level of one category only.
 * The fixture routes every Qt message into g_logged through recordMessage, then restores the
 * previous handler and clears the filter rules after each test.
 */
#include "foundation/AppLog.h"

#include <QLoggingCategory>
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Velmo;

namespace {

struct LoggedMessage {
    QtMsgType type;
    QString category;
    QString text;
};

// Global because a QtMessageHandler is a plain function pointer with no place for state.
std::vector<LoggedMessage> g_logged;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // context.category is a C string; it is stored as a QString so it compares directly with the
    // expected name.
    g_logged.push_back({type, QString::fromUtf8(context.category), text});
}

// Captures everything logged while it lives and restores the logging rules afterwards.
class AppLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_logged.clear();
        // qInstallMessageHandler returns the handler it replaces, which TearDown puts back.
        m_previous = qInstallMessageHandler(recordMessage);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previous);
        // Drops any rules a test set, so later tests start with every level enabled.
        QLoggingCategory::setFilterRules(QString());
    }

private:
    QtMessageHandler m_previous = nullptr;
};

// Pairs each LogCategory with the raw name expected from rawValue and used in the qualified
// category name.
const std::vector<std::pair<LogCategory, QString>> kCategories = {
    {LogCategory::App, "App"}, {LogCategory::Auth, "Auth"}, {LogCategory::API, "API"},
    {LogCategory::Hotkey, "Hotkey"}, {LogCategory::Audio, "Audio"},
    {LogCategory::Accessibility, "Accessibility"}, {LogCategory::Provider, "Provider"},
    {LogCategory::Rire, "Rire"}, {LogCategory::UI, "UI"}, {LogCategory::Updater, "Updater"},
};

} // namespace

TEST_F(AppLogTest, EachCategoryWritesTheMessageVerbatimUnderItsQualifiedName)
{
    // Trailing blanks, quotes and printf directives must survive untouched.
    const QString message = QStringLiteral("[mode-detect] ax_fail reason=\"x\" %d %s 100% ");
    for (const auto &[category, raw] : kCategories) {
        SCOPED_TRACE(raw.toStdString());
        EXPECT_EQ(rawValue(category), raw);
        // Cleared per category, so indices 0 and 1 are this category's info and error messages.
        g_logged.clear();
        AppLog::info(category, message);
        AppLog::error(category, message);
        ASSERT_EQ(g_logged.size(), 2u);
        // Literal concatenation, e.g. Rire gives VELMO_APP_ID ".Rire".
        const QString expectedName = QStringLiteral(VELMO_APP_ID ".") + raw;
        EXPECT_EQ(g_logged[0].type, QtInfoMsg);
        EXPECT_EQ(g_logged[1].type, QtCriticalMsg);
        for (const auto &logged : g_logged) {
            EXPECT_EQ(logged.category, expectedName);
            EXPECT_EQ(logged.text, message);
        }
    }
    EXPECT_EQ(AppLog::subsystem(), QStringLiteral(VELMO_APP_ID));
}

TEST_F(AppLogTest, DisabledLevelWritesNothingAndLeavesOtherLevelsAndCategoriesAlone)
{
    const QString rire = AppLog::subsystem() + QStringLiteral(".Rire");
    // Disables only Rire's info level; Rire errors and App info must still appear.
    QLoggingCategory::setFilterRules(rire + QStringLiteral(".info=false"));

    AppLog::info(LogCategory::Rire, QStringLiteral("hidden"));
    EXPECT_TRUE(g_logged.empty());

    AppLog::error(LogCategory::Rire, QStringLiteral("shown error"));
    AppLog::info(LogCategory::App, QStringLiteral("shown info"));
    ASSERT_EQ(g_logged.size(), 2u);
    EXPECT_EQ(g_logged[0].text, QStringLiteral("shown error"));
    EXPECT_EQ(g_logged[1].text, QStringLiteral("shown info"));

    // setFilterRules replaces the earlier rule, so Rire info is enabled again and only its
    // critical level is off.
    QLoggingCategory::setFilterRules(rire + QStringLiteral(".critical=false"));
    g_logged.clear();
    AppLog::error(LogCategory::Rire, QStringLiteral("hidden error"));
    EXPECT_TRUE(g_logged.empty());
}
