// The installer window as a screen reader meets it, over the real accessibility bus: once
// an install fails every control has a name, the keyboard is on Try Again, and the
// accessible actions alone try again and quit.
#include "shell/InstallerFixture.h"
#include "shell/InstallerWindow.h"

#include "support/AccessibilityProbe.h"
#include "support/EventLoop.h"
#include "support/QmlWarnings.h"
#include "support/RequiredService.h"

#include <QQuickItem>
#include <QQuickView>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

class InstallerAccessibilityTest : public InstallerFixture {
public:
    // The install runs until the installed copy fails to open: the failure and its buttons show.
    void failTheInstall()
    {
        processes.startSucceeds = false;
        settle();
        clock.advanceSeconds(0.9);
        settle();
        ASSERT_FALSE(coordinator.state().isWorking());
        ASSERT_FALSE(coordinator.state().failureMessage().isEmpty());
    }

    void press(const QString &name)
    {
        const AccessibilityProbe::Result result = probe.act(name, QStringLiteral("Press"));
        EXPECT_TRUE(result.ok()) << name.toStdString() << ": " << result.errors.toStdString() << "\n"
                                 << probe.tree().toStdString();
    }

    QmlWarnings warnings;
    AccessibilityProbe probe;
};

TEST_F(InstallerAccessibilityTest, AFailedInstallIsNamedTriedAgainAndQuitByAccessibleActionsAlone)
{
    std::unique_ptr<QQuickView> window = makeInstallerWindow(coordinator);
    window->show();
    ASSERT_TRUE(window->rootObject());
    if (!probe.waitUntilOnBus())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");
    coordinator.begin(context());
    failTheInstall();

    const QStringList unnamed = probe.unnamedObjects();
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join('\n').toStdString();
    // The failure hands the keyboard to Try Again, where Return would go anyway.
    const AccessibilityProbe::Result tryAgain = probe.states("Try Again");
    EXPECT_TRUE(tryAgain.output.contains("focused")) << tryAgain.output.toStdString() << tryAgain.errors.toStdString();
    const auto *ring = window->rootObject()->findChild<QQuickItem *>("tryAgain")->findChild<QQuickItem *>("focusRing");
    EXPECT_TRUE(ring && ring->isVisible());

    press("Try Again");
    EXPECT_TRUE(waitUntil([&] { return coordinator.state().isWorking(); })) << "the install runs again";
    failTheInstall();
    EXPECT_EQ(quits, 0);
    press("Quit");
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }));

    window.reset();
    settle();
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

} // namespace
