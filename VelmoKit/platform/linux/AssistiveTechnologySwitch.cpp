// GIO's headers use a name that Qt defines as a macro ("signals"); in a unity batch Qt
// may have come first.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/linux/AssistiveTechnologySwitch.h"

#include "foundation/AppLog.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace Velmo::AssistiveTechnologySwitch {

namespace {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString isEnabled = QStringLiteral("IsEnabled");
constexpr int busTimeoutMs = 500;

QDBusMessage callProperties(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, busTimeoutMs);
}

// GNOME's key, where its schema is installed; programs started later read it. A desktop
// without the schema has only the bus's switch.
void turnOnGnomeToolkitAccessibility()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return;
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema)
        return;
    if (g_settings_schema_has_key(schema, "toolkit-accessibility")) {
        GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
        if (!g_settings_set_boolean(settings, "toolkit-accessibility", TRUE))
            AppLog::error(LogCategory::Accessibility, QStringLiteral("The toolkit-accessibility setting is not writable"));
        g_settings_sync();
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
}

} // namespace

bool isOn()
{
    const QDBusMessage read = callProperties(QStringLiteral("Get"), {statusInterface, isEnabled});
    return read.type() == QDBusMessage::ReplyMessage && read.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

std::optional<QString> turnOn()
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        //% "There is no desktop session bus to ask."
        return qtTrId("permission.accessibility.turnOn.noSessionBus");
    }
    turnOnGnomeToolkitAccessibility();
    const QDBusMessage set = callProperties(
        QStringLiteral("Set"), {statusInterface, isEnabled, QVariant::fromValue(QDBusVariant(true))});
    if (set.type() != QDBusMessage::ReplyMessage) {
        AppLog::error(LogCategory::Accessibility,
                      QStringLiteral("Turning on assistive technologies failed: %1 %2").arg(set.errorName(), set.errorMessage()));
        //% "The desktop's accessibility service (AT-SPI) did not answer: it may not be installed or running."
        return qtTrId("permission.accessibility.turnOn.noBus");
    }
    if (!isOn()) {
        //% "The desktop's accessibility service kept assistive technologies off."
        return qtTrId("permission.accessibility.turnOn.refused");
    }
    AppLog::info(LogCategory::Accessibility, QStringLiteral("Assistive technologies turned on"));
    return std::nullopt;
}

} // namespace Velmo::AssistiveTechnologySwitch
