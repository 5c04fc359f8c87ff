// Launch at login: the registration status the settings page shows, and the operation
// that matches the app's login item to the user's toggle. Used by AppState.
#pragma once

#include "platform/LoginItem.h"

#include <QObject>
#include <QString>

namespace Velmo {

class LaunchAtLoginRegistrationStatus {
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
public:
    enum class Kind { failed, enabled, disabled, requiresApproval, unavailable };
    Q_ENUM(Kind)

    LaunchAtLoginRegistrationStatus() = default;
    static LaunchAtLoginRegistrationStatus failed(const QString &message) { return {Kind::failed, message}; }
    static LaunchAtLoginRegistrationStatus enabled() { return {Kind::enabled}; }
    static LaunchAtLoginRegistrationStatus disabled() { return {Kind::disabled}; }
    static LaunchAtLoginRegistrationStatus requiresApproval() { return {Kind::requiresApproval}; }
    static LaunchAtLoginRegistrationStatus unavailable() { return {Kind::unavailable}; }

    // The status shown for a login item's state.
    static LaunchAtLoginRegistrationStatus from(LoginItem::Status status);

    Kind kind() const { return m_kind; }
    // The failure's text; empty for the other kinds.
    const QString &message() const { return m_message; }

    bool operator==(const LaunchAtLoginRegistrationStatus &) const = default;

private:
    LaunchAtLoginRegistrationStatus(Kind kind, QString message = {})
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }
    Kind m_kind = Kind::disabled;
    QString m_message;
};

// Registers the item when enabling and it is not registered (or not found); unregisters
// it when disabling and it is enabled or awaiting approval; otherwise does nothing.
// Throws LoginItemError when the register or unregister fails.
void setLaunchAtLogin(LoginItem &item, bool enabled);

} // namespace Velmo
