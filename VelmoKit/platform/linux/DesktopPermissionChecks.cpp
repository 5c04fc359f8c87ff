#include "platform/linux/DesktopPermissionChecks.h"

#include "platform/linux/AssistiveTechnologySwitch.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace Velmo {

namespace {

const QString a11yService = QStringLiteral("org.a11y.Bus");
const QString a11yPath = QStringLiteral("/org/a11y/bus");
// A local bus answers at once; a wedged one must not hang the page that polls it.
constexpr int dbusTimeoutMs = 500;

QDBusMessage callA11yBus(const QString &interface, const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(a11yService, a11yPath, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, dbusTimeoutMs);
}

} // namespace

DesktopPermissionChecks::DesktopPermissionChecks(std::shared_ptr<AudioInputCatalog> microphones)
    : m_microphones(std::move(microphones))
{
}

bool DesktopPermissionChecks::microphoneAuthorized() const
{
    return m_microphones && !m_microphones->captureDevices().isEmpty();
}

bool DesktopPermissionChecks::accessibilityTrusted() const
{
    if (!QDBusConnection::sessionBus().isConnected())
        return false;
    const QDBusMessage address = callA11yBus(a11yService, QStringLiteral("GetAddress"));
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().value(0).toString().isEmpty())
        return false;
    return AssistiveTechnologySwitch::isOn();
}

} // namespace Velmo
