// Runs the kit's Qt Quick tests (quick/tst_*.qml): the behaviour only QML shows, such as
// which button Return activates and what a click reaches. Fails on any failed case and
// on any QML warning.
#include "ui/kit/Kit.h"

#include "platform/InMemoryAccessibilityPreferences.h"
#include "support/QmlWarnings.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Velmo_Ui_KitPlugin)

namespace {

class KitQuickSetup : public QObject {
    Q_OBJECT
public:
    Velmo::InMemoryAccessibilityPreferences accessibility;

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) { Velmo::Kit::of(*engine)->setAccessibilityPreferences(&accessibility); }
};

} // namespace

TEST(KitQuickTest, BehaviourThatOnlyQmlShows)
{
    Velmo::Testing::QmlWarnings warnings;
    const QString folder = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("quick"));
    QByteArray program = "tests_ui";
    QByteArray input = "-input";
    QByteArray path = folder.toUtf8();
    char *argv[] = {program.data(), input.data(), path.data(), nullptr};
    KitQuickSetup setup;
    const int failures = quick_test_main_with_setup(3, argv, "kit", nullptr, &setup);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

#include "KitQuickTest.moc"
