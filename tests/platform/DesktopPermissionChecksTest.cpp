// This desktop's permission probes: the microphone is there when the audio server lists a
// capture device; accessibility when the run's AT-SPI bus is reachable and enabled.
#include "platform/linux/DesktopPermissionChecks.h"

#include "support/RequiredService.h"
#include "support/SharedServiceLock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <gtest/gtest.h>

using namespace Velmo;

namespace {

QDBusMessage a11yStatusCall(const QString &method, QVariantList arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                       "org.freedesktop.DBus.Properties", method);
    call.setArguments(QVariantList{"org.a11y.Status", "IsEnabled"} + arguments);
    return QDBusConnection::sessionBus().call(call);
}

TEST(DesktopPermissionChecks, TheMicrophoneIsThereWhenTheAudioServerListsAnInput)
{
    auto microphones = std::make_shared<InMemoryAudioInputCatalog>();
    const DesktopPermissionChecks checks(microphones);
    EXPECT_FALSE(checks.microphoneAuthorized());
    microphones->setDevices({{"pipe", "Pipe microphone", {}, {}, false}});
    EXPECT_TRUE(checks.microphoneAuthorized());
    EXPECT_FALSE(DesktopPermissionChecks(nullptr).microphoneAuthorized());
}

TEST(DesktopPermissionChecks, AccessibilityFollowsTheBusesEnabledFlag)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered("org.a11y.Bus"))
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("no AT-SPI bus on the session bus");
    // The switch is the whole run's: no other test flips it meanwhile.
    const Velmo::Testing::SharedServiceLock accessibilitySwitch(QStringLiteral("accessibility-switch"));
    const QDBusMessage before = a11yStatusCall("Get", {});
    ASSERT_EQ(before.type(), QDBusMessage::ReplyMessage) << before.errorMessage().toStdString();
    const bool wasEnabled = before.arguments().value(0).value<QDBusVariant>().variant().toBool();

    // On, then back to the run's own value (off on a fresh bus), so tests running beside
    // this one never see the bus switched off when it was on.
    const DesktopPermissionChecks checks(nullptr);
    for (bool enabled : {true, wasEnabled}) {
        a11yStatusCall("Set", {QVariant::fromValue(QDBusVariant(enabled))});
        EXPECT_EQ(checks.accessibilityTrusted(), enabled) << enabled;
    }
}

} // namespace
