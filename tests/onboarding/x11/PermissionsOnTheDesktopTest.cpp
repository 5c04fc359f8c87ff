// The permissions step on the real desktop: the session's accessibility bus and its
// org.a11y.Status IsEnabled switch, and a desktop without gnome-control-center.
#include "onboarding/OnboardingFixture.h"
#include "platform/linux/DesktopPermissionChecks.h"
#include "platform/linux/GnomeAccessibilitySettingsPane.h"
#include "support/RequiredService.h"
#include "support/SharedServiceLock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

QDBusMessage a11yStatusCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                       "org.freedesktop.DBus.Properties", method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

void setAssistiveTechnologies(bool enabled)
{
    const QDBusMessage reply =
        a11yStatusCall("Set", {"org.a11y.Status", "IsEnabled", QVariant::fromValue(QDBusVariant(enabled))});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

bool assistiveTechnologiesEnabled()
{
    return a11yStatusCall("Get", {"org.a11y.Status", "IsEnabled"}).arguments().value(0).value<QDBusVariant>().variant().toBool();
}

// The microphone is not what these tests are about: it is there.
class DesktopAccessibilityChecks final : public PermissionChecks {
public:
    bool microphoneAuthorized() const override { return true; }
    bool accessibilityTrusted() const override { return desktop.accessibilityTrusted(); }
    DesktopPermissionChecks desktop{nullptr};
};

class PermissionsOnTheDesktop : public OnboardingFixture {
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected()
            || !QDBusConnection::sessionBus().interface()->isServiceRegistered("org.a11y.Bus"))
            VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("no accessibility bus (org.a11y.Bus) on the session bus");
        accessibilitySwitch.emplace(QStringLiteral("accessibility-switch"));
        enabledBefore = assistiveTechnologiesEnabled();
        setAssistiveTechnologies(false);
        permissionChecks = &checks;
    }
    // The switch is the whole session's: as it was for the tests after this one.
    void TearDown() override
    {
        if (enabledBefore)
            setAssistiveTechnologies(*enabledBefore);
        accessibilitySwitch.reset();
    }

    OnboardingController &flowOnThePermissionsStep()
    {
        restoreAlicesSession();
        OnboardingController &controller = makeFlow();
        controller.viewAppeared();
        return controller;
    }

    DesktopAccessibilityChecks checks;
    // No other test flips the switch while this one has it.
    std::optional<SharedServiceLock> accessibilitySwitch;
    std::optional<bool> enabledBefore;
};

} // namespace

TEST_F(PermissionsOnTheDesktop, TurnOnFlipsTheBusSwitchAndTheStepMovesOn)
{
    GnomeAccessibilitySettingsPane pane;
    settingsPane = &pane;
    OnboardingController &flow = flowOnThePermissionsStep();
    ASSERT_EQ(flow.step(), OnboardingStep::permissions);
    EXPECT_FALSE(flow.accessibilityGranted());

    flow.requestAccessibility();
    EXPECT_TRUE(assistiveTechnologiesEnabled());
    EXPECT_TRUE(flow.accessibilityHelp().isEmpty());
    EXPECT_TRUE(windowFloating) << "nothing else had to come in front";
    clock.advanceSeconds(1);
    EXPECT_TRUE(flow.accessibilityGranted());
    EXPECT_EQ(flow.step(), OnboardingStep::hotkey);
}

// Where turning them on fails and gnome-control-center is not installed, the step shows
// the reason and the steps instead of a button that did nothing.
TEST_F(PermissionsOnTheDesktop, WithoutTheSettingsProgramTheStepsShow)
{
    class RefusingSwitch final : public AccessibilitySettingsPane {
    public:
        std::optional<QString> turnOnAssistiveTechnologies() override { return QStringLiteral("Refused."); }
        bool open() override { return real.open(); }
        GnomeAccessibilitySettingsPane real;
    } pane;
    settingsPane = &pane;
    const QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toUtf8());
    OnboardingController &flow = flowOnThePermissionsStep();
    flow.requestAccessibility();
    qputenv("PATH", path);

    EXPECT_TRUE(flow.accessibilityHelp().startsWith("Refused.")) << flow.accessibilityHelp().toStdString();
    EXPECT_TRUE(flow.accessibilityHelp().endsWith(accessibilityManualSteps()));
    EXPECT_FALSE(assistiveTechnologiesEnabled());
    clock.advanceSeconds(2);
    EXPECT_EQ(flow.step(), OnboardingStep::permissions);
}
