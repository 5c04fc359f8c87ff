// What the account popover shows (who is signed in, read live from the AuthManager) and
// its sign-out, which runs on after the popover has closed. A sign-out that fails leaves
// the user signed in and says so in `signOutFailure` until dismissed, so the model lives
// with the window rather than with the popover. Main thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace Velmo {

class AuthManager;

class AccountPopoverModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject *authManager READ authManagerObject WRITE setAuthManagerObject NOTIFY changed)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool showsEmailLine READ showsEmailLine NOTIFY changed)
    Q_PROPERTY(QString emailLine READ emailLine NOTIFY changed)
    Q_PROPERTY(QString initial READ initial NOTIFY changed)
    Q_PROPERTY(bool isSigningOut READ isSigningOut NOTIFY changed)
    Q_PROPERTY(QString signOutFailure READ signOutFailure NOTIFY changed)
    // The sign-in service's notice that the sign-in could not be saved for the next start;
    // empty when there is none.
    Q_PROPERTY(QString sessionNotSavedNotice READ sessionNotSavedNotice NOTIFY changed)

public:
    explicit AccountPopoverModel(QObject *parent = nullptr);

    void setAuthManager(AuthManager *auth);

    bool isAuthenticated() const;
    QString title() const;
    bool showsEmailLine() const;
    QString emailLine() const;
    QString initial() const;
    bool isSigningOut() const { return m_signingOut; }
    const QString &signOutFailure() const { return m_signOutFailure; }
    QString sessionNotSavedNotice() const;

    // The user confirmed "Sign Out" (the popover has closed already).
    Q_INVOKABLE void confirmSignOut();
    Q_INVOKABLE void dismissSignOutFailure();
    Q_INVOKABLE void dismissSessionNotSavedNotice();

Q_SIGNALS:
    void changed();

private:
    QObject *authManagerObject() const;
    void setAuthManagerObject(QObject *auth);
    void signOutEnded(std::exception_ptr failure);

    QPointer<AuthManager> m_auth;
    bool m_signingOut = false;
    QString m_signOutFailure;
};

} // namespace Velmo
