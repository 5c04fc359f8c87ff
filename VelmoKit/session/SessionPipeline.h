// The body of one voice session, from the press the driver accepted to the pasted text:
// the classic path (a streaming recogniser, then the backend polishes the transcript or
// applies the spoken command to the selection) and the Rire Mode path (the omni model
// hears the dictation and answers with the finished text). The driver runs it through
// `runner()` as its SessionRunner.
//
// One sequential coroutine per session on the main thread. After every await it checks
// that its session is still the live one and, once it is not, returns without touching
// anything: whoever ended or replaced the session cleans up. It holds the driver weakly;
// the services outlive the driver (the composition root builds them first).
#pragma once

#include "core/APIClient.h"
#include "core/LanguageConfigurationCache.h"
#include "core/PromptTemplateCache.h"
#include "core/UserProfile.h"
#include "foundation/Clock.h"
#include "session/Orchestrator.h"
#include "session/TextInserter.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Velmo {

struct SessionPipelineServices {
    std::shared_ptr<TextInserter> inserter;
    // The usage report goes here.
    APIClient &backend;
    PromptTemplateCache &promptTemplates;
    // The signed-in user's profile as last loaded, if any.
    std::function<std::optional<UserProfile>()> cachedProfile;
    LanguageConfigurationCache &languages;
    Clock *clock = &Clock::system();
    // Told the words of each inserted text, then the backend's weekly figure when the usage
    // report's answer carries one (the Home page's count); none is fine.
    std::function<void(qint64 words)> wordsInserted;
    std::function<void(qint64 wordsUsed)> wordsUsedReported;
};

class SessionPipeline final : public std::enable_shared_from_this<SessionPipeline> {
public:
    using Duration = Clock::Duration;
    static constexpr Duration resolutionLimit = std::chrono::seconds(10);
    static constexpr Duration prefetchLimit = std::chrono::seconds(10);
    static constexpr Duration drainLimit = std::chrono::seconds(10);
    // Bounds of the awaits that have none of their own that the user could wait out: each
    // client has its own shorter limits inside, these make sure the session always ends.
    static constexpr Duration connectLimit = std::chrono::seconds(15);
    static constexpr Duration stopLimit = std::chrono::seconds(15);
    static constexpr Duration textProcessingLimit = std::chrono::seconds(30);
    static constexpr Duration omniTurnLimit = std::chrono::seconds(45);

    static std::shared_ptr<SessionPipeline> create(SessionPipelineServices services);
    SessionPipeline(const SessionPipeline &) = delete;
    SessionPipeline &operator=(const SessionPipeline &) = delete;

    // For OrchestratorServices::runSession; keeps the pipeline alive while the driver has it.
    SessionRunner runner();

    // The session's body: Rire Mode for a dictation while it is on, the classic path else.
    QCoro::Task<void> runSession(OrchestratorRef driver, SessionRequest request, CancellationToken token);

    // Usage reports still on their way (they outlive their sessions).
    bool isReporting() const;

private:
    explicit SessionPipeline(SessionPipelineServices services);

    struct Session;
    QCoro::Task<void> runClassicSession(Session &session);
    QCoro::Task<void> runDiraSession(Session &session);

    // Awaits the capture armed at key-down. False when the session ends here.
    QCoro::Task<bool> awaitCapture(Session &session, const std::function<void()> &abandon);
    QCoro::Task<std::shared_ptr<ASRProvider>> raceRecognizerResolution(TaskHandle<std::shared_ptr<ASRProvider>> resolution,
                                                                     CancellationToken token);
    QCoro::Task<void> prefetchOmniSession(TaskHandle<void> prefetch, CancellationToken token);
    QCoro::Task<QString> finishOmniTurn(Session &session, std::shared_ptr<OmniProvider> omni);
    // Recording starts once the recogniser takes audio; a key already up keeps "processing".
    void beginListening(Session &session);
    // What the user said goes to be processed now: the session's kind, as the driver has
    // it (a copy that came late may have made it a command), is settled.
    InteractionType settleKind(Session &session);
    // A text pasted, and what its usage report says of it.
    struct Delivery {
        QString text;
        QString mode;
        QString task;
    };
    // Pastes the result, ends the session and reports the words.
    QCoro::Task<void> deliver(Session &session, QString text, QString mode, QString task);
    // Adds the words of a pasted text to the week's and posts its usage report.
    void countDelivered(const Delivery &delivery);
    void postUsageReport(const QString &text, const QString &mode, const QString &task);
    // Ends the session with the message that the text was not pasted, and where it is;
    // `counted` is counted should a paste take it after all.
    void reportUnreadPaste(Session &session, std::optional<Delivery> counted = std::nullopt);
    // Pastes a dictation's text at the cursor, unless a selection came to light after its
    // words were sent: then it is left for the user's paste, and true when it was pasted.
    QCoro::Task<bool> pasteDictation(Session &session, QString text);

    const SessionPipelineServices m_services;
    Clock &m_clock;
    std::vector<TaskHandle<void>> m_usageReports;
};

// Text for a paste that was not taken, naming the key that pastes it by hand.
QString pasteFailedMessage(const TextInserter *inserter, bool keptOffTheSelection = false);

} // namespace Velmo
