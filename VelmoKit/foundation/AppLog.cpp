#include "foundation/AppLog.h"

#include <QLoggingCategory>

#include <array>
#include <memory>

namespace Velmo {

namespace {

constexpr std::array kAllCategories = {
    LogCategory::App, LogCategory::Auth, LogCategory::API, LogCategory::Hotkey, LogCategory::Audio,
    LogCategory::Accessibility, LogCategory::Provider, LogCategory::Rire, LogCategory::UI, LogCategory::Updater,
};

// QLoggingCategory keeps a pointer to its name, so names and categories live together for
// the life of the process. Built once, thread-safely, on first use.
struct CategoryTable {
    std::array<QByteArray, kAllCategories.size()> names;
    std::array<std::unique_ptr<QLoggingCategory>, kAllCategories.size()> categories;

    CategoryTable()
    {
        for (size_t i = 0; i < kAllCategories.size(); ++i) {
            names[i] = (AppLog::subsystem() + u'.' + rawValue(kAllCategories[i])).toUtf8();
            categories[i] = std::make_unique<QLoggingCategory>(names[i].constData());
        }
    }
};

const CategoryTable &categoryTable()
{
    // Leaked on purpose: logging may happen during static destruction.
    static const CategoryTable *table = new CategoryTable();
    return *table;
}

} // namespace

QString rawValue(LogCategory category)
{
    switch (category) {
    case LogCategory::App: return QStringLiteral("App");
    case LogCategory::Auth: return QStringLiteral("Auth");
    case LogCategory::API: return QStringLiteral("API");
    case LogCategory::Hotkey: return QStringLiteral("Hotkey");
    case LogCategory::Audio: return QStringLiteral("Audio");
    case LogCategory::Accessibility: return QStringLiteral("Accessibility");
    case LogCategory::Provider: return QStringLiteral("Provider");
    case LogCategory::Rire: return QStringLiteral("Rire");
    case LogCategory::UI: return QStringLiteral("UI");
    case LogCategory::Updater: return QStringLiteral("Updater");
    }
    return {};
}

namespace AppLog {

const QString &subsystem()
{
    static const QString value = QStringLiteral(VELMO_APP_ID);
    return value;
}

const QLoggingCategory &loggingCategory(LogCategory category)
{
    return *categoryTable().categories[static_cast<size_t>(category)];
}

// Messages go out through a "%s" format rather than a debug stream, which would quote
// or trim them: the text appears in the log exactly as the caller built it.
void info(LogCategory category, const QString &message)
{
    const QLoggingCategory &target = loggingCategory(category);
    if (!target.isInfoEnabled())
        return;
    QMessageLogger(nullptr, 0, nullptr, target.categoryName()).info("%s", qUtf8Printable(message));
}

void error(LogCategory category, const QString &message)
{
    const QLoggingCategory &target = loggingCategory(category);
    if (!target.isCriticalEnabled())
        return;
    QMessageLogger(nullptr, 0, nullptr, target.categoryName()).critical("%s", qUtf8Printable(message));
}

} // namespace AppLog

} // namespace Velmo
