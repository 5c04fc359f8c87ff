/*
 * Drives the sign-in view on top of an AuthManager. Browser OAuth and magic-link requests run as
 * main-thread tasks whose outcomes come back through browserSignInEnded or magicLinkEnded to set
 * the error and status texts. The manager's authentication and loading changes both funnel into
 * triggerSignedInIfNeeded, which emits signedIn a single time. failureText turns failures into
 * user text, hiding cancellations and backend codes.
 */
#include "onboarding/SignInViewModel.h"

#include "foundation/Cancellation.h"
#include "foundation/Executor.h"
#include "foundation/Task.h"

#include <QRegularExpression>

namespace Velmo {

bool isBackendErrorCode(std::exception_ptr failure)
{
    // Matches snake-case codes with at least one underscore: "internal_error" matches, but "error"
    // and "Internal_error" do not. It is compiled once per process.
    static const QRegularExpression code(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)+$"));
    try {
        std::rethrow_exception(failure);
    } catch (const VelmoError &error) {
        // Only the apiError kind can count; any other kind or exception type gives false.
        return error.kind() == VelmoError::Kind::apiError && code.match(error.message()).hasMatch();
    } catch (...) {
    }
    return false;
}

QString failureText(std::exception_ptr failure, const QString &otherwise)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CancelledError &) {
        return {};
    } catch (const VelmoError &error) {
        const QString description = error.errorDescription();
        // An empty description or a backend code falls through to the fallback, so a raw code such
        // as internal_error is never shown.
        if (!description.isEmpty() && !isBackendErrorCode(failure))
            return description;
    } catch (...) {
    }
    return otherwise;
}

namespace {

QString signInFailureText(std::exception_ptr failure)
{
    //% "Signing in did not work. Please try again."
    return failureText(failure, qtTrId("auth.error.generic"));
}

} // namespace

SignInViewModel::SignInViewModel(QObject *parent)
    : QObject(parent)
{
}

void SignInViewModel::setAuthManagerObject(QObject *auth)
{
    setAuthManager(qobject_cast<AuthManager *>(auth));
}

void SignInViewModel::setAuthManager(AuthManager *auth)
{
    // Setting the same manager again does nothing, which avoids duplicate connections. The
    // previous manager's connections to this object are dropped before the new ones are made.
    if (m_auth == auth)
        return;
    if (m_auth)
        disconnect(m_auth, nullptr, this, nullptr);
    m_auth = auth;
    if (m_auth) {
        connect(m_auth, &AuthManager::isAuthenticatedChanged, this, &SignInViewModel::triggerSignedInIfNeeded);
        connect(m_auth, &AuthManager::isLoadingChanged, this, &SignInViewModel::loadingChanged);
    }
    Q_EMIT authManagerChanged();
    Q_EMIT stateChanged();
}

SignInViewModel::Area SignInViewModel::area() const
{
    // A non-empty provider name means a browser sign-in is pending, and that takes precedence over
    // the e-mail form flag.
    if (!m_browserAuthProvider.isEmpty())
        return Waiting;
    return m_showEmailForm ? EmailForm : Methods;
}

void SignInViewModel::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    Q_EMIT stateChanged();
}

QString SignInViewModel::waitingTitle() const
{
    //% "Continue in %1"
    return qtTrId("auth.browserWaiting.title").arg(m_browserAuthProvider);
}

bool SignInViewModel::isLoading() const
{
    return m_auth && m_auth->isLoading();
}

bool SignInViewModel::canSend() const
{
    return !m_email.trimmed().isEmpty() && !isLoading();
}

QString SignInViewModel::sendLabel() const
{
    if (m_magicLinkSent) {
        //% "Resend Sign-In Link"
        return qtTrId("auth.resendLink");
    }
    //% "Send Sign-In Link"
    return qtTrId("auth.sendLink");
}

void SignInViewModel::viewShown()
{
    triggerSignedInIfNeeded();
}

void SignInViewModel::signInWithGoogle()
{
    // Asks the provider to let the user pick an account rather than reuse the last one.
    startBrowserSignIn(OAuthProvider::google, QStringLiteral("Google"),
                       {{QStringLiteral("prompt"), QStringLiteral("select_account")}});
}

void SignInViewModel::signInWithApple()
{
    startBrowserSignIn(OAuthProvider::apple, QStringLiteral("Apple"), {});
}

void SignInViewModel::startBrowserSignIn(OAuthProvider provider, const QString &name, QueryItems queryParams)
{
    // Ignored without a manager or while it loads, so a second click cannot start a parallel
    // sign-in.
    if (!m_auth || isLoading())
        return;
    m_errorMessage.clear();
    m_statusMessage.clear();
    m_browserAuthProvider = name;
    Q_EMIT stateChanged();
    QPointer<SignInViewModel> self(this);
    // The task captures guarded pointers to both objects, so a manager or view model destroyed
    // before the coroutine resumes skips the call or the callback.
    spawnTask(Executor::main(), [self, auth = m_auth, provider, queryParams](CancellationToken token) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            if (auth)
                co_await auth->signInWithOAuth(provider, queryParams, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (self)
            self->browserSignInEnded(failure);
    });
}

void SignInViewModel::browserSignInEnded(std::exception_ptr failure)
{
    if (!failure) {
        // The waiting card stays until the host takes the view away.
        triggerSignedInIfNeeded();
        return;
    }
    m_browserAuthProvider.clear();
    m_errorMessage = signInFailureText(failure);
    Q_EMIT stateChanged();
}

void SignInViewModel::chooseAnotherMethod()
{
    if (m_auth)
        m_auth->cancelOAuth();
    m_browserAuthProvider.clear();
    m_errorMessage.clear();
    m_statusMessage.clear();
    Q_EMIT stateChanged();
}

void SignInViewModel::openEmailForm()
{
    // Both form toggles are refused while loading, so the form cannot close under a pending send.
    if (isLoading())
        return;
    m_showEmailForm = true;
    Q_EMIT stateChanged();
}

void SignInViewModel::closeEmailForm()
{
    if (isLoading())
        return;
    m_showEmailForm = false;
    m_errorMessage.clear();
    m_magicLinkSent = false;
    m_statusMessage.clear();
    Q_EMIT stateChanged();
}

void SignInViewModel::sendMagicLink()
{
    if (!m_auth || !canSend())
        return;
    m_errorMessage.clear();
    Q_EMIT stateChanged();
    QPointer<SignInViewModel> self(this);
    // The trimmed address is captured at call time, so edits made during the request do not change
    // what is sent.
    spawnTask(Executor::main(), [self, auth = m_auth, address = m_email.trimmed()](CancellationToken token) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            if (auth)
                co_await auth->sendMagicLink(address, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (self)
            self->magicLinkEnded(failure);
    });
}

void SignInViewModel::magicLinkEnded(std::exception_ptr failure)
{
    if (failure) {
        m_errorMessage = signInFailureText(failure);
    } else {
        m_magicLinkSent = true;
        //% "Check your inbox: we sent you a sign-in link."
        m_statusMessage = qtTrId("auth.magicLinkSent");
    }
    Q_EMIT stateChanged();
}

void SignInViewModel::loadingChanged()
{
    triggerSignedInIfNeeded();
    // Loading that ends without a session also ends the browser wait, returning to the method
    // list.
    if (m_auth && !m_auth->isLoading() && !m_auth->isAuthenticated() && !m_browserAuthProvider.isEmpty())
        m_browserAuthProvider.clear();
    Q_EMIT stateChanged();
}

void SignInViewModel::triggerSignedInIfNeeded()
{
    if (!m_auth || !m_auth->isAuthenticated() || m_auth->isLoading() || m_hasTriggeredSignedIn)
        return;
    // The flag is set before emitting, so a re-entrant handler cannot emit twice.
    m_hasTriggeredSignedIn = true;
    Q_EMIT signedIn();
}

} // namespace Velmo
