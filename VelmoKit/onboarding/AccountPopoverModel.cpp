/*
 * Reads the header, the notice and the signed-in state live from the AuthManager each time a
 * property is asked for. Every AuthManager change signal it follows is folded into the single
 * changed signal, so QML rereads all properties together. Sign-out runs as a main-thread task: it
 * sets m_signingOut and clears the old failure, and signOutEnded then resets the flag and stores
 * any failure text.
 */
#include "onboarding/AccountPopoverModel.h"

#include "core/AuthManager.h"
#include "foundation/Cancellation.h"
#include "foundation/Executor.h"
#include "foundation/Task.h"
#include "onboarding/AccountHeader.h"
#include "onboarding/SignInViewModel.h"

namespace Velmo {

namespace {

AccountHeader headerOf(const AuthManager *auth)
{
    // Without an AuthManager the header is built from two empty optionals, which gives an empty
    // title and a "?" initial.
    return auth ? accountHeader(auth->displayName(), auth->userEmail()) : accountHeader(std::nullopt, std::nullopt);
}

} // namespace

AccountPopoverModel::AccountPopoverModel(QObject *parent)
    : QObject(parent)
{
}

QObject *AccountPopoverModel::authManagerObject() const
{
    return m_auth;
}

void AccountPopoverModel::setAuthManagerObject(QObject *auth)
{
    setAuthManager(qobject_cast<AuthManager *>(auth));
}

void AccountPopoverModel::setAuthManager(AuthManager *auth)
{
    if (m_auth == auth)
        return;
    // Cuts every connection from the old manager to this model, so its signals stop reaching
    // changed.
    if (m_auth)
        disconnect(m_auth, nullptr, this, nullptr);
    m_auth = auth;
    if (m_auth) {
        for (auto changedSignal : {&AuthManager::isAuthenticatedChanged, &AuthManager::displayNameChanged,
                                   &AuthManager::userEmailChanged, &AuthManager::sessionNotSavedNoticeChanged})
            connect(m_auth, changedSignal, this, &AccountPopoverModel::changed);
    }
    Q_EMIT changed();
}

bool AccountPopoverModel::isAuthenticated() const
{
    return m_auth && m_auth->isAuthenticated();
}

QString AccountPopoverModel::title() const
{
    return headerOf(m_auth).title;
}

bool AccountPopoverModel::showsEmailLine() const
{
    return headerOf(m_auth).emailLine.has_value();
}

QString AccountPopoverModel::emailLine() const
{
    return headerOf(m_auth).emailLine.value_or(QString());
}

QString AccountPopoverModel::sessionNotSavedNotice() const
{
    return m_auth ? m_auth->sessionNotSavedNotice() : QString();
}

void AccountPopoverModel::dismissSessionNotSavedNotice()
{
    if (m_auth)
        m_auth->dismissSessionNotSavedNotice();
}

QString AccountPopoverModel::initial() const
{
    return headerOf(m_auth).initial;
}

void AccountPopoverModel::confirmSignOut()
{
    // A confirm that arrives while signing out is ignored, so only one signOut runs at a time.
    if (!m_auth || m_signingOut)
        return;
    m_signingOut = true;
    m_signOutFailure.clear();
    Q_EMIT changed();
    // The task can outlive the model, so the QPointer lets the result be dropped once the model is
    // gone. The manager is captured as a QPointer too, so a deleted manager is skipped rather than
    // called.
    QPointer<AccountPopoverModel> self(this);
    spawnTask(Executor::main(), [self, auth = m_auth](CancellationToken token) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            if (auth)
                co_await auth->signOut(token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (self)
            self->signOutEnded(failure);
    });
}

void AccountPopoverModel::signOutEnded(std::exception_ptr failure)
{
    m_signingOut = false;
    // A success leaves no text. trimmed() removes the space left before the placeholder when
    // failureText gives an empty string.
    if (failure) {
        //% "Signing out did not work, so you are still signed in. %1"
        m_signOutFailure = qtTrId("auth.signOut.failed").arg(failureText(failure, QString())).trimmed();
    }
    Q_EMIT changed();
}

void AccountPopoverModel::dismissSignOutFailure()
{
    m_signOutFailure.clear();
    Q_EMIT changed();
}

} // namespace Velmo
