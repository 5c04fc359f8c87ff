#include "main/ProfileNameSaver.h"

#include "core/AuthManager.h"
#include "foundation/Clock.h"
#include "foundation/Task.h"

#include <QPointer>

#include <stdexcept>

namespace Velmo {

namespace {

// Signed out (or never configured) the service would drop the name without a word; the
// user is told instead of seeing "Saved".
class NotSignedInError : public std::runtime_error {
public:
    NotSignedInError()
        : std::runtime_error("no signed-in user")
    {
    }
};

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NotSignedInError &) {
        //% "Sign in to save your name."
        return qtTrId("profile.signInRequired");
    } catch (...) {
        //% "Couldn’t save profile"
        return qtTrId("profile.saveFailed");
    }
}

} // namespace

ProfileNameSaver::ProfileNameSaver(AuthManager &auth, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_clock(clock)
{
}

ProfileNameSaver::~ProfileNameSaver()
{
    m_lifetime.request_stop();
    cancelTimer(m_debounceTimer);
    cancelTimer(m_clearTimer);
}

bool ProfileNameSaver::isBusy() const
{
    return m_debounceTimer != 0 || m_saving;
}

QString ProfileNameSaver::currentName() const
{
    if (m_debounceTimer != 0)
        return m_debouncedText;
    if (m_queuedText)
        return *m_queuedText;
    if (m_saving)
        return m_inFlightText;
    return m_auth.displayName().value_or(QString());
}

void ProfileNameSaver::pageOpened()
{
    if (!m_saving && (m_status == Status::saved || m_status == Status::failed)) {
        cancelTimer(m_clearTimer);
        setStatus(Status::idle);
    }
}

void ProfileNameSaver::edit(const QString &text)
{
    m_debouncedText = text;
    cancelTimer(m_debounceTimer);
    QPointer<ProfileNameSaver> self(this);
    m_debounceTimer = m_clock.startTimer(debounce, Executor::main(), [self] {
        if (self)
            self->debounceFired();
    });
}

void ProfileNameSaver::debounceFired()
{
    m_debounceTimer = 0;
    requestSave(m_debouncedText);
}

void ProfileNameSaver::saveNow(const QString &text)
{
    requestSave(text);
}

void ProfileNameSaver::requestSave(const QString &text)
{
    cancelTimer(m_clearTimer);
    setStatus(Status::saving);
    m_queuedText = text;
    if (!m_saving)
        runQueuedSaves();
}

void ProfileNameSaver::runQueuedSaves()
{
    const QString text = *std::exchange(m_queuedText, std::nullopt);
    m_inFlightText = text;
    m_saving = true;
    QPointer<ProfileNameSaver> self(this);
    QPointer<AuthManager> auth(&m_auth);
    // An empty field clears the name; the language and country stay as published now.
    const std::optional<QString> name = text.isEmpty() ? std::nullopt : std::optional(text);
    const CancellationToken lifetime = m_lifetime.get_token();
    spawnTask(Executor::main(), [self, auth, name, lifetime](CancellationToken) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            if (!auth || !auth->currentUserId())
                throw NotSignedInError();
            co_await auth->updateProfile(name, auth->nativeLanguage(), auth->country(), lifetime);
        } catch (...) {
            failure = std::current_exception();
        }
        if (self)
            self->saveEnded(failure);
    });
}

void ProfileNameSaver::saveEnded(std::exception_ptr failure)
{
    m_saving = false;
    if (m_queuedText) {
        runQueuedSaves();
        return;
    }
    if (failure) {
        setStatus(Status::failed, failureText(failure));
        return;
    }
    setStatus(Status::saved);
    QPointer<ProfileNameSaver> self(this);
    m_clearTimer = m_clock.startTimer(savedShownFor, Executor::main(), [self] {
        if (!self)
            return;
        self->m_clearTimer = 0;
        self->setStatus(Status::idle);
    });
}

void ProfileNameSaver::setStatus(Status status, const QString &failureMessage)
{
    if (m_status == status && m_failureMessage == failureMessage)
        return;
    m_status = status;
    m_failureMessage = failureMessage;
    Q_EMIT statusChanged();
}

void ProfileNameSaver::cancelTimer(std::uint64_t &timer)
{
    if (timer != 0)
        m_clock.cancelTimer(std::exchange(timer, 0));
}

} // namespace Velmo
