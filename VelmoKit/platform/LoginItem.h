// The platform's login item for the main application: whether the app starts when the
// user logs in. XdgAutostartLoginItem is the real one here; InMemoryLoginItem is the
// model tests drive. Owned by the application delegate, used by AppState.
#pragma once

#include <QString>

#include <stdexcept>

namespace Velmo {

// A failed register or unregister; `description` is shown to the user as it stands.
class LoginItemError : public std::runtime_error {
public:
    explicit LoginItemError(const QString &description)
        : std::runtime_error(description.toStdString())
        , m_description(description)
    {
    }
    const QString &description() const { return m_description; }

private:
    QString m_description;
};

class LoginItem {
public:
    enum class Status {
        notRegistered,    // no entry
        enabled,          // the entry starts the app at login
        requiresApproval, // an entry exists but the user switched it off in the desktop's settings
        notFound,         // the app to start cannot be found
        unknown,          // the state cannot be read
    };

    virtual ~LoginItem() = default;
    virtual Status status() const = 0;
    // Both throw LoginItemError on failure.
    virtual void registerItem() = 0;
    virtual void unregisterItem() = 0;
};

} // namespace Velmo
