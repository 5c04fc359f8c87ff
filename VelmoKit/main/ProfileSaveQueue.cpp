/*
 * Serializes profile writes. save() stores the newest value in a shared Sends block and, when no
 * task is running, spawns one coroutine that drains the block with one updateProfile call per
 * value. The task holds the block by shared_ptr and the queue and AuthManager by QPointer. It
 * therefore keeps sending after the queue is gone, and stops once the AuthManager is gone. At the
 * end it passes the last value's failure, if any, to sendingEnded, which sets failed, or sets
 * saved and starts the timer back to idle.
 */
#include "main/ProfileSaveQueue.h"

#include "core/AuthManager.h"
#include "foundation/Clock.h"
#include "foundation/Task.h"

#include <QPointer>

#include <stdexcept>

namespace Velmo {

namespace {

// Signed out (or never configured) the service would drop the value without a word; the
// user is told instead of seeing "Saved".
class ProfileNotSignedInError : public std::runtime_error {
public:
    ProfileNotSignedInError()
        : std::runtime_error("no signed-in user")
    {
    }
};

// Rethrowing separates the signed-out case, which gets the owner's text, from every other
// exception, which gets the generic message.
QString profileSaveFailureText(const std::exception_ptr &failure, const QString &signedOutText)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ProfileNotSignedInError &) {
        return signedOutText;
    } catch (...) {
        //% "Couldn’t save profile"
        return qtTrId("profile.saveFailed");
    }
}

} // namespace

// queued holds one value at most, so a second save during a send replaces the one waiting. sending
// is true from spawn until the loop exits.
struct ProfileSaveQueue::Sends {
    FieldsFor fieldsFor;
    std::optional<QString> queued;
    QString inFlight;
    bool sending = false;
};

ProfileSaveQueue::ProfileSaveQueue(AuthManager &auth, Clock &clock, FieldsFor fieldsFor, QString signedOutText,
                                   QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_clock(clock)
    , m_sends(std::make_shared<Sends>())
    , m_signedOutText(std::move(signedOutText))
{
    m_sends->fieldsFor = std::move(fieldsFor);
}

ProfileSaveQueue::~ProfileSaveQueue()
{
    cancelClearTimer();
}

bool ProfileSaveQueue::isSending() const
{
    return m_sends->sending;
}

std::optional<QString> ProfileSaveQueue::unsavedValue() const
{
    if (m_sends->queued)
        return m_sends->queued;
    if (m_sends->sending)
        return m_sends->inFlight;
    return std::nullopt;
}

void ProfileSaveQueue::save(const QString &value)
{
    // A new save stops a pending "saved → idle" timer, so the banner is not reset while this save
    // runs.
    cancelClearTimer();
    setStatus(Status::saving);
    m_sends->queued = value;
    if (m_sends->sending)
        return; // the running task sends it next
    m_sends->sending = true;
    spawnTask(Executor::main(), [sends = m_sends, auth = QPointer(&m_auth),
                                 self = QPointer(this)](CancellationToken token) -> QCoro::Task<void> {
        std::exception_ptr failure;
        // queued is emptied before each await, so a save() made during the await refills it and
        // the loop runs again. failure is reset for each value, so only the last value's outcome
        // is reported.
        while (sends->queued && auth) {
            sends->inFlight = *std::exchange(sends->queued, std::nullopt);
            failure = nullptr;
            try {
                if (!auth->currentUserId())
                    throw ProfileNotSignedInError();
                // Every argument a named local: GCC 12 destroys temporaries made inside a
                // co_await'ed call's arguments twice.
                ProfileFields fields = sends->fieldsFor(*auth, sends->inFlight);
                co_await auth->updateProfile(std::move(fields.displayName), std::move(fields.nativeLanguage),
                                             std::move(fields.country), token);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        sends->sending = false;
        if (sends->queued) // the sign-in service went away first: not saved
            failure = std::make_exception_ptr(CancelledError());
        if (self)
            self->sendingEnded(failure);
    });
}

void ProfileSaveQueue::forgetFinishedSave()
{
    if (!m_sends->sending && (m_status == Status::saved || m_status == Status::failed)) {
        cancelClearTimer();
        setStatus(Status::idle);
    }
}

void ProfileSaveQueue::sendingEnded(std::exception_ptr failure)
{
    if (failure) {
        setStatus(Status::failed, profileSaveFailureText(failure, m_signedOutText));
        return;
    }
    setStatus(Status::saved);
    QPointer<ProfileSaveQueue> self(this);
    // The id is kept so a new save or forgetFinishedSave can cancel the timer. The callback zeroes
    // it before going idle.
    m_clearTimer = m_clock.startTimer(savedShownFor, Executor::main(), [self] {
        if (!self)
            return;
        self->m_clearTimer = 0;
        self->setStatus(Status::idle);
    });
}

void ProfileSaveQueue::setStatus(Status status, const QString &failureMessage)
{
    // An unchanged status and message emit nothing, so repeated saves while already saving do not
    // signal again.
    if (m_status == status && m_failureMessage == failureMessage)
        return;
    m_status = status;
    m_failureMessage = failureMessage;
    Q_EMIT statusChanged();
}

void ProfileSaveQueue::cancelClearTimer()
{
    if (m_clearTimer != 0)
        m_clock.cancelTimer(std::exchange(m_clearTimer, 0));
}

} // namespace Velmo
