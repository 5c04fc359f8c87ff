#include "platform/linux/DesktopAccessibilityPreferences.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace Velmo {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeA11yInterface = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString enableAnimations = QStringLiteral("enable-animations");
const QString highContrast = QStringLiteral("high-contrast");
const QString contrast = QStringLiteral("contrast");

// The portal's Read answers a variant inside a variant; its change signal one level less.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopAccessibilityPreferences::DesktopAccessibilityPreferences(QObject *parent)
    : AccessibilityPreferences(parent)
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QDBusMessage)));
    read(gnomeInterface, enableAnimations);
    read(gnomeA11yInterface, highContrast);
    read(appearance, contrast);
}

void DesktopAccessibilityPreferences::read(const QString &nameSpace, const QString &key)
{
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << nameSpace << key;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, nameSpace, key](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // No portal, or a key it does not know: the setting keeps its default.
        if (!reply.isError())
            apply(nameSpace, key, unwrap(QVariant::fromValue(reply.value())));
    });
}

void DesktopAccessibilityPreferences::onSettingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() == 3)
        apply(arguments.at(0).toString(), arguments.at(1).toString(), unwrap(arguments.at(2)));
}

void DesktopAccessibilityPreferences::apply(const QString &nameSpace, const QString &key, const QVariant &value)
{
    AccessibilitySettings next = m_settings;
    if (nameSpace == gnomeInterface && key == enableAnimations && value.canConvert<bool>())
        next.reduceMotion = !value.toBool();
    else if (nameSpace == gnomeA11yInterface && key == highContrast && value.canConvert<bool>())
        m_gnomeHighContrast = value.toBool();
    else if (nameSpace == appearance && key == contrast && value.canConvert<uint>())
        m_portalHighContrast = value.toUInt() == 1;
    else
        return;
    next.increasedContrast = m_gnomeHighContrast || m_portalHighContrast;
    if (next == m_settings)
        return;
    m_settings = next;
    Q_EMIT settingsChanged();
}

} // namespace Velmo
