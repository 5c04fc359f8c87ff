// What the sign-in view shows and does: the method buttons, the browser wait for Google or
// Apple, the e-mail link form, the error line and the status pill. It signs nobody in
// itself; it asks the AuthManager and reports `signedIn` exactly once, as soon as a
// session exists and nothing is loading, whatever order the manager's changes come in.
// Main thread.
#pragma once

#include "core/AuthManager.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace Velmo {

class SignInViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The shared AuthManager; set once by the host.
    Q_PROPERTY(QObject *authManager READ authManagerObject WRITE setAuthManagerObject NOTIFY authManagerChanged)
    Q_PROPERTY(Area area READ area NOTIFY stateChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY stateChanged)
    Q_PROPERTY(bool magicLinkSent READ magicLinkSent NOTIFY stateChanged)
    Q_PROPERTY(QString browserAuthProvider READ browserAuthProvider NOTIFY stateChanged)
    Q_PROPERTY(QString waitingTitle READ waitingTitle NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY stateChanged)

public:
    // Which of the three method areas is shown.
    enum Area { Methods, Waiting, EmailForm };
    Q_ENUM(Area)

    explicit SignInViewModel(QObject *parent = nullptr);

    void setAuthManager(AuthManager *auth);
    AuthManager *authManager() const { return m_auth; }

    Area area() const;
    const QString &email() const { return m_email; }
    void setEmail(const QString &email);
    const QString &errorMessage() const { return m_errorMessage; }
    const QString &statusMessage() const { return m_statusMessage; }
    bool magicLinkSent() const { return m_magicLinkSent; }
    const QString &browserAuthProvider() const { return m_browserAuthProvider; }
    QString waitingTitle() const;
    bool isLoading() const;
    // The address without surrounding white space is not empty, and nothing is loading.
    bool canSend() const;
    QString sendLabel() const;

    // The view appeared (a session that already exists signs in at once).
    Q_INVOKABLE void viewShown();
    Q_INVOKABLE void signInWithGoogle();
    Q_INVOKABLE void signInWithApple();
    // Ends the browser wait; a sign-in finished later in the browser still signs in.
    Q_INVOKABLE void chooseAnotherMethod();
    Q_INVOKABLE void openEmailForm();
    Q_INVOKABLE void closeEmailForm();
    // From the send button and from Return in the field: an empty address sends nothing.
    Q_INVOKABLE void sendMagicLink();

Q_SIGNALS:
    void authManagerChanged();
    void stateChanged();
    // Once per view model.
    void signedIn();

private:
    QObject *authManagerObject() const { return m_auth; }
    void setAuthManagerObject(QObject *auth);

    void startBrowserSignIn(OAuthProvider provider, const QString &name, QueryItems queryParams);
    void browserSignInEnded(std::exception_ptr failure);
    void magicLinkEnded(std::exception_ptr failure);
    void loadingChanged();
    void triggerSignedInIfNeeded();

    QPointer<AuthManager> m_auth;
    bool m_showEmailForm = false;
    QString m_email;
    QString m_errorMessage;
    bool m_magicLinkSent = false;
    QString m_statusMessage;
    bool m_hasTriggeredSignedIn = false;
    QString m_browserAuthProvider;
};

// What the user reads for a failure of a service: its own description, else `otherwise`
// (also for one of the backend's error codes, which is for programs, not for people);
// empty for a cancellation, which is never reported.
QString failureText(std::exception_ptr failure, const QString &otherwise);

// Whether the backend answered with one of its error codes ("internal_error").
bool isBackendErrorCode(std::exception_ptr failure);

} // namespace Velmo
