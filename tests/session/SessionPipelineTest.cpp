// The writing pipelines on the real driver, pump and audio service: the classic path (the
// scripted recogniser, then the real text service and usage report over the local fake
// backend) and the Rire Mode path (the scripted omni model), from key-down to the paste.
#include "SessionDriverFixture.h"

#include "core/PromptTemplateCache.h"
#include "foundation/VelmoError.h"
#include "session/DiraInstructions.h"
#include "session/PromptContext.h"
#include "session/SessionPipeline.h"
#include "support/Printers.h"

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

struct RecordingInserter final : TextInserter {
    QStringList pasted;
    // Left for the user's own paste.
    QStringList kept;
    std::vector<PasteIntent> intents;
    bool works = true;
    // An unsent text is kept from the program on purpose (a terminal).
    bool keeps = false;
    EditShortcut pasteKey = EditShortcut::paste;
    QCoro::Task<bool> insertText(QString text, CancellationToken) override
    {
        return paste(std::move(text), PasteIntent::atTheCursor);
    }
    QCoro::Task<bool> replaceSelection(QString text, CancellationToken) override
    {
        return paste(std::move(text), PasteIntent::overTheSelection);
    }
    QCoro::Task<bool> leaveForTheUsersPaste(QString text, CancellationToken) override
    {
        intents.push_back(PasteIntent::leftForTheUser);
        kept << text;
        co_return false;
    }
    QCoro::Task<bool> paste(QString text, PasteIntent intent)
    {
        intents.push_back(intent);
        if (!works)
            co_return false;
        pasted << text;
        co_return true;
    }
    EditShortcut lastPasteKey() const override { return pasteKey; }
    bool lastTextKeptFromTheProgram() const override { return keeps && !works; }
    void onLateRead(std::function<void()> read) override { lateRead = std::move(read); }
    std::function<void()> lateRead;
};

// Audio that shows its order: every 16-bit sample is its own index.
QByteArray speech(qsizetype bytes)
{
    QByteArray audio(bytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes; ++i)
        audio[i] = char((i / 2) >> ((i % 2) * 8));
    return audio;
}

QJsonObject bodyOf(const HttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

class SessionPipelineTest : public SessionDriverTest {
public:
    std::shared_ptr<RecordingInserter> inserter = std::make_shared<RecordingInserter>();
    PromptTemplateCache templates{store, tokens,
                                  PromptTemplateCacheSettings{.baseURL = [this] { return backend.baseUrl(); }, .clock = &clock}};
    std::optional<UserProfile> profile;
    std::shared_ptr<SessionPipeline> pipeline = SessionPipeline::create(
        {inserter, api, templates, [this] { return profile; }, languages, &clock,
         [this](qint64 words) { appState.addInsertedWords(words); },
         [this](qint64 wordsUsed) { appState.setWeeklyWordCount(wordsUsed); }});

    void SetUp() override
    {
        body = pipeline->runner();
        recognizer->transcript = QStringLiteral("hello world");
        answerTextRequests(HttpResponse::json(200, R"({"text": "Hello, world.", "action": "edit"})"));
        backend.route("POST", "/api/usage/report",
                      [](const HttpRequest &) { return HttpResponse::json(200, R"({"wordsUsed": 2})"); });
        driver->start();
    }
    // A report still on its way would outlive the backend and the clock it uses.
    void TearDown() override { ASSERT_TRUE(waitUntil([&] { return !pipeline->isReporting(); })); }

    void answerTextRequests(HttpResponse response)
    {
        backend.route("POST", "/api/text/process", [response](const HttpRequest &) { return response; });
    }

    // Press, speak, release; then the session's outcome.
    void dictate(const QByteArray &spoken = speech(8000))
    {
        pressHotkey();
        speak(spoken);
        releaseHotkey();
        waitForOutcome();
    }
    // For a failure that comes while the key is still held (before anything is said).
    void pressUntilOutcome()
    {
        pressHotkey();
        waitForOutcome();
        releaseHotkey();
    }
    // The session has ended: back at rest, or a message is shown.
    void waitForOutcome()
    {
        ASSERT_TRUE(waitUntil([&] {
            const VoiceMode mode = appState.currentMode();
            return (mode == VoiceMode::idle && !driver->hasSessionTask()) || mode == VoiceMode::error
                || mode == VoiceMode::info;
        })) << "the session never ended";
        settle();
    }
    // Real sockets and virtual time: the request must have arrived before the clock moves.
    void waitForRequest(const QString &path, std::size_t count = 1)
    {
        ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(path).size() >= count; })) << path.toStdString();
    }
    std::vector<HttpRequest> reports() const { return backend.requestsTo("/api/usage/report"); }
    // The default microphone fails to start, or works again.
    void setMicrophoneStarts(bool starts)
    {
        InMemoryMicrophoneBackend::Device broken{{"usb-a", "Mic A"}};
        if (!starts)
            broken.openFailure = MicrophoneOpenError::Reason::failedToStart;
        microphones->setDevices({broken, {{"usb-b", "Mic B"}}}, QStringLiteral("usb-a"));
    }
    // More audio than the pump holds, while nothing sends it: the pump fails.
    void overflowThePump()
    {
        ASSERT_TRUE(waitUntil([&] { return audio.isCapturing(); }));
        microphones->deliver(QByteArray(Orchestrator::pumpCapacityBytes + AudioUploadPump::packetSize, '\x01'));
    }
    // The key is released while a packet is stuck in the sending: once the drain waits for it,
    // the drain's bound is passed in virtual time.
    void releaseAndLetTheDrainTimeOut(const AudioSending &sending)
    {
        ASSERT_TRUE(waitUntil([&] { return sending.isStalled(); }));
        releaseHotkey();
        // The drain's bound starts once the capture has read out the last audio, on its
        // own threads: only then may the clock move.
        ASSERT_TRUE(waitUntil([&] {
            return phase() == VoiceSessionLifecycle::Phase::finalizing && driver->activeLifecycle()->isAudioComplete();
        }));
        settle();
        clock.advance(SessionPipeline::drainLimit - std::chrono::milliseconds(100));
        settle();
        EXPECT_NE(appState.currentMode(), VoiceMode::error) << "not before the drain's bound";
        clock.advance(std::chrono::milliseconds(100));
        waitForOutcome();
    }
    void waitForReport() { waitForRequest("/api/usage/report"); }
    QString shownError() const { return appState.errorMessage().value_or(QString()); }
};

} // namespace

// Classic path ------------------------------------------------------------------------------

TEST_F(SessionPipelineTest, ADictationIsRecognisedPolishedPastedAndReported)
{
    const QByteArray spoken = speech(9000);
    pressHotkey();
    speak(spoken.left(5000));
    ASSERT_TRUE(waitUntil([&] { return appState.currentMode() == VoiceMode::listening; }));
    recognizer->onPartial(QStringLiteral("hel"));
    settle();
    EXPECT_EQ(appState.realtimeTranscript(), "hel") << "a partial text is shown while recording";
    speak(spoken.mid(5000));
    releaseHotkey();
    waitForOutcome();

    EXPECT_EQ(recognizer->received(), spoken) << "every byte from key-down on, in order";
    EXPECT_EQ(recognizer->stops, 1);
    EXPECT_EQ(recognizer->disconnects, 0) << "the recogniser stays for the next session";
    const auto textRequests = backend.requestsTo("/api/text/process");
    ASSERT_EQ(textRequests.size(), 1u);
    const QJsonObject request = bodyOf(textRequests[0]);
    EXPECT_EQ(request["task"], "polish");
    EXPECT_EQ(request["text"], "hello world");
    EXPECT_EQ(request["outputLanguage"], appState.sessionOutputLanguageID());
    EXPECT_EQ(request["context"].toObject()["bundleId"], "org.example.editor");

    EXPECT_EQ(inserter->pasted, QStringList{"Hello, world."});
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    EXPECT_EQ(appState.realtimeTranscript(), "");
    EXPECT_EQ(bubble->calls.last(), "hide");
    waitForReport();
    EXPECT_EQ(bodyOf(reports()[0]), (QJsonObject{{"words", 2}, {"mode", "classic"}, {"task", "dictation"}}));
}

TEST_F(SessionPipelineTest, ACommandReplacesTheSelectionOrShowsWhyNot)
{
    focusedApp->selection = QStringLiteral("see you tmrw");
    answerTextRequests(HttpResponse::json(200, R"({"text": "See you tomorrow.", "action": "edit"})"));
    dictate();
    const auto requests = backend.requestsTo("/api/text/process");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(bodyOf(requests[0])["selectedText"], "see you tmrw");
    EXPECT_EQ(bodyOf(requests[0])["command"], "hello world");
    EXPECT_EQ(inserter->pasted, QStringList{"See you tomorrow."});
    EXPECT_EQ(inserter->intents, std::vector{PasteIntent::overTheSelection});
    waitForReport();
    EXPECT_EQ(bodyOf(reports()[0])["task"], "command");

    struct Case {
        QByteArray reply;
        QString info;
        QStringList suggestions;
    };
    for (const Case &c : {Case{R"({"text": "", "action": "no_action", "message": "Already formal.", "suggestions": ["Shorter"]})",
                               "Already formal.", {"Shorter"}},
                          Case{R"({"text": "", "action": "no_action"})", qtTrId("command.noAction"), {}},
                          Case{R"({"error": "selected_text_too_long"})", qtTrId("command.selectionTooLong"), {}}}) {
        SCOPED_TRACE(c.reply.toStdString());
        answerTextRequests(HttpResponse::json(c.reply.contains("error") ? 400 : 200, c.reply));
        advance(6); // the earlier message goes
        dictate();
        EXPECT_EQ(appState.currentMode(), VoiceMode::info);
        EXPECT_EQ(appState.infoMessage(), c.info);
        EXPECT_EQ(appState.infoSuggestions(), c.suggestions);
    }
    EXPECT_EQ(inserter->pasted.size(), 1) << "nothing pasted without an edit";
    settle();
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(SessionPipelineTest, SessionsWithNothingToWriteEndSilently)
{
    struct Case {
        const char *name;
        qsizetype spoken;
        QString transcript;
        int connects, stops, textRequests;
    };
    // A tap ends before anything connects; too little audio after the drain is dropped
    // unheard; a transcript of white space asks no one.
    for (const Case &c : {Case{"tap", 0, "hello", 0, 0, 0}, Case{"short", 1000, "hello", 1, 0, 0},
                          Case{"blank", 8000, " \n ", 1, 1, 0}}) {
        SCOPED_TRACE(c.name);
        recognizer->connects = recognizer->stops = recognizer->disconnects = 0;
        recognizer->transcript = c.transcript;
        backend.clearRequests();
        bubble->calls.clear();
        if (c.spoken == 0) {
            // A tap: the key is up before the recogniser's grant is in.
            answerGrants(true);
            pressHotkey();
            releaseHotkey();
            // Either the tap ended before the grant was asked for, or the grant comes now.
            ASSERT_TRUE(waitUntil([&] {
                return !driver->hasSessionTask() || !backend.requestsTo("/api/realtime/session").empty();
            }));
            backend.releaseHeld();
            waitForOutcome();
            answerGrants(false);
        } else if (c.spoken < Orchestrator::shortestUtteranceBytes) {
            // Held long enough for the recogniser, released with little said.
            pressHotkey();
            ASSERT_TRUE(waitUntil([&] { return appState.currentMode() == VoiceMode::listening; }));
            speak(c.spoken);
            releaseHotkey();
            waitForOutcome();
            EXPECT_EQ(recognizer->disconnects, 1) << "disconnected, not asked for a result";
        } else {
            dictate(speech(c.spoken));
        }
        EXPECT_EQ(recognizer->connects, c.connects);
        EXPECT_EQ(recognizer->stops, c.stops);
        EXPECT_EQ(backend.requestsTo("/api/text/process").size(), std::size_t(c.textRequests));
        EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
        EXPECT_FALSE(appState.errorMessage());
        EXPECT_TRUE(bubble->calls.contains("hide"));
    }
    EXPECT_TRUE(inserter->pasted.isEmpty());
    settle();
    EXPECT_TRUE(reports().empty());
}

// A quick tap ends everything its press began, whenever the release comes: while the tree
// is still read (the microphone is not even asked for yet), while the selection is copied
// (the microphone starting), or with the microphone running. No microphone is left open.
TEST_F(SessionPipelineTest, ATapLeavesNoMicrophoneOpenWhateverStepItReleasesIn)
{
    const auto holdTree = [this] { focusedApp->treeRead.hold(); };
    const auto holdCopy = [this] { focusedApp->copyPath.hold(); };
    struct Case {
        const char *name;
        std::function<void()> hold;
        int mostOpens; // a released key opens no microphone any more
    };
    for (const Case &c : {Case{"while the tree is read", holdTree, 0}, Case{"while the selection is copied", holdCopy, 1},
                          Case{"with the microphone running", {}, 1}}) {
        SCOPED_TRACE(c.name);
        const int opened = microphones->openCount();
        if (c.hold)
            c.hold();
        pressHotkey();
        if (!c.hold)
            ASSERT_TRUE(waitUntil([&] { return audio.isCapturing(); }));
        releaseHotkey();
        focusedApp->treeRead.open();
        focusedApp->copyPath.open();
        waitForOutcome();
        EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
        EXPECT_FALSE(appState.errorMessage());
        ASSERT_FALSE(audio.isCapturing()) << "the capture still runs";
        EXPECT_TRUE(waitUntil([&] { return microphones->liveStreamCount() == 0; }));
        EXPECT_LE(microphones->openCount() - opened, c.mostOpens);
    }
    EXPECT_EQ(recognizer->stops, 0) << "nothing to recognise";
    EXPECT_TRUE(inserter->pasted.isEmpty());
}

// An application that does not answer the tree's reads in time (the read gives up after
// its bound) must not swallow the dictation: the microphone opens once the reads turn slow,
// and what the user said while they went on is recognised and written.
TEST_F(SessionPipelineTest, ADictationSpokenWhileTheTreeDoesNotAnswerIsWritten)
{
    const QByteArray spoken = speech(12000);
    focusedApp->treeRead.hold();
    pressHotkey();
    clock.advance(Orchestrator::slowReadAfter - std::chrono::milliseconds(1));
    settle();
    EXPECT_EQ(microphones->openCount(), 0) << "a tree that answers at once opens no microphone early";
    clock.advance(std::chrono::milliseconds(1));
    settle();
    speak(spoken);
    releaseHotkey();
    focusedApp->treeRead.open();
    waitForOutcome();
    EXPECT_EQ(recognizer->received(), spoken);
    EXPECT_EQ(inserter->pasted, QStringList{"Hello, world."});
    EXPECT_EQ(shownError(), QString());
    waitForReport();
}

// Reads that answer at once leave nothing behind to open the microphone later: the session
// that follows records through the one capture its press began.
TEST_F(SessionPipelineTest, ReadsThatAnswerAtOnceOpenTheMicrophoneOnce)
{
    const QByteArray spoken = speech(12000);
    recognizer->connecting.hold();
    pressHotkey();
    ASSERT_TRUE(waitUntil([&] { return audio.isCapturing(); }));
    clock.advance(Orchestrator::slowReadAfter * 3);
    settle();
    speak(spoken);
    releaseHotkey();
    recognizer->connecting.open();
    waitForOutcome();
    EXPECT_EQ(microphones->openCount(), 1);
    EXPECT_EQ(recognizer->received(), spoken);
    EXPECT_EQ(inserter->pasted, QStringList{"Hello, world."});
    waitForReport();
}

TEST_F(SessionPipelineTest, AReleaseBeforeTheRecogniserIsReadySendsTheQueuedAudioAfterwards)
{
    recognizer->connecting.hold();
    const QByteArray spoken = speech(12000);
    pressHotkey();
    speak(spoken);
    releaseHotkey();
    ASSERT_TRUE(waitUntil([&] { return recognizer->connecting.hasWaiters(); }));
    recognizer->connecting.open();
    waitForOutcome();
    EXPECT_EQ(recognizer->received(), spoken);
    EXPECT_EQ(inserter->pasted, QStringList{"Hello, world."});
}

// At the release the audio server still holds what was said in the last moments: the
// capture reads it out, and the recogniser gets it before the end of the audio.
TEST_F(SessionPipelineTest, WhatTheServerStillHoldsAtTheReleaseReachesTheRecogniser)
{
    const QByteArray spoken = speech(12000);
    pressHotkey();
    speak(spoken.left(7000));
    microphones->hold(spoken.mid(7000, 3000));
    microphones->hold(spoken.mid(10000));
    releaseHotkey();
    waitForOutcome();
    EXPECT_EQ(recognizer->received(), spoken) << "every byte said before the release, in order";
    EXPECT_EQ(recognizer->stops, 1);
    EXPECT_EQ(inserter->pasted, QStringList{"Hello, world."});
}

TEST_F(SessionPipelineTest, AWordlessResultIsPastedButNotReported)
{
    answerTextRequests(HttpResponse::json(200, R"({"text": "...", "action": "edit"})"));
    dictate();
    EXPECT_EQ(inserter->pasted, QStringList{"..."});
    settle();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(appState.weeklyWordCount(), 0);
}

// The week's count grows by the inserted words at once and then takes the backend's
// figure from the report's answer.
TEST_F(SessionPipelineTest, TheWeeksWordCountGrowsThenFollowsTheBackend)
{
    backend.route("POST", "/api/usage/report", [](const HttpRequest &) {
        HttpResponse response = HttpResponse::json(200, R"({"wordsUsed": 340})");
        response.hold = true;
        return response;
    });
    appState.setWeeklyWordCount(5);
    dictate();
    EXPECT_EQ(appState.weeklyWordCount(), 7); // "Hello, world."
    waitForReport();
    backend.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return appState.weeklyWordCount() == 340; }));
}

// Each failure of the classic path, on a fresh rig: its message, what is pasted (only the
// raw transcript when polishing fails), and never a report.
struct ClassicFailure {
    const char *name;
    std::function<void(SessionPipelineTest &)> arrange;
    const char *messageID;
    QStringList pasted;
    bool whileHeld = false; // fails before the user has said anything
};

class ClassicFailureTest : public SessionPipelineTest, public ::testing::WithParamInterface<ClassicFailure> {};

TEST_P(ClassicFailureTest, EndsWithItsMessageAndNoReport)
{
    GetParam().arrange(*this);
    if (GetParam().whileHeld)
        pressUntilOutcome();
    else
        dictate();
    EXPECT_EQ(appState.currentMode(), VoiceMode::error);
    // The paste's message names the key that pastes there (here Ctrl+V).
    EXPECT_EQ(shownError(), qtTrId(GetParam().messageID).replace(QLatin1String("%1"), QLatin1String("Ctrl+V")));
    EXPECT_EQ(inserter->pasted, GetParam().pasted);
    EXPECT_FALSE(audio.isCapturing());
    settle();
    EXPECT_TRUE(reports().empty());
    advance(3);
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle) << "the message goes after its time";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ClassicFailureTest,
    ::testing::Values(
        ClassicFailure{"GrantRefused",
                       [](SessionPipelineTest &t) {
                           t.backend.route("POST", "/api/realtime/session",
                                           [](const HttpRequest &) { return HttpResponse::json(500, "{}"); });
                       },
                       "error.voiceUnavailable", {}, true},
        ClassicFailure{"ClientOutdated",
                       [](SessionPipelineTest &t) {
                           t.backend.route("POST", "/api/realtime/session", [](const HttpRequest &) {
                               return HttpResponse::json(400, R"({"error": "unsupported_client_protocols"})");
                           });
                       },
                       "error.asrClientOutdated", {}, true},
        ClassicFailure{"ConnectFails",
                       [](SessionPipelineTest &t) {
                           t.recognizer->connectFailure = std::make_exception_ptr(VelmoError::asrFailed("refused"));
                       },
                       "error.voiceUnavailable", {}, true},
        ClassicFailure{"StopFails",
                       [](SessionPipelineTest &t) {
                           t.recognizer->stopFailure = std::make_exception_ptr(VelmoError::asrFailed("closed"));
                       },
                       "error.voiceUnavailable", {}},
        ClassicFailure{"PolishFails",
                       [](SessionPipelineTest &t) { t.answerTextRequests(HttpResponse::json(500, "{}")); },
                       "error.aiUnavailable", {"hello world"}},
        ClassicFailure{"CommandFails",
                       [](SessionPipelineTest &t) {
                           t.focusedApp->selection = QStringLiteral("draft");
                           t.answerTextRequests(HttpResponse::json(500, "{}"));
                       },
                       "error.generic", {}},
        ClassicFailure{"PasteRefused", [](SessionPipelineTest &t) { t.inserter->works = false; }, "error.pasteFailed", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A paste the focused program did not take says how to paste it there by hand: a terminal
// user pressing Ctrl+V would type the next key literally.
TEST_F(SessionPipelineTest, AnUntakenPasteNamesTheKeyThatPastesInThatProgram)
{
    inserter->works = false;
    const std::pair<EditShortcut, QString> keys[] = {
        {EditShortcut::paste, "Ctrl+V"},
        {EditShortcut::terminalPaste, "Ctrl+Shift+V"},
        {EditShortcut::selectionPaste, "Shift+Insert"},
    };
    for (const auto &[key, name] : keys) {
        SCOPED_TRACE(name.toStdString());
        inserter->pasteKey = key;
        dictate();
        EXPECT_EQ(shownError(),
                  QStringLiteral("The text couldn't be pasted. Your next paste gives it: press %1 here, or paste it "
                                 "anywhere else.")
                      .arg(name));
        advance(3);
        ASSERT_EQ(appState.currentMode(), VoiceMode::idle);
    }
}

// A text kept from a terminal, where it would have arrived as typed keys, says so instead,
// and names the key that pastes it there, as an untaken paste's message does.
TEST_F(SessionPipelineTest, ATextKeptFromATerminalSaysSo)
{
    inserter->works = false;
    inserter->keeps = true;
    focusedApp->selection = QStringLiteral("quiet");
    const std::pair<EditShortcut, QString> keys[] = {
        {EditShortcut::terminalPaste, "Ctrl+Shift+V"},
        {EditShortcut::selectionPaste, "Shift+Insert"},
    };
    for (const auto &[key, name] : keys) {
        SCOPED_TRACE(name.toStdString());
        inserter->pasteKey = key;
        inserter->intents.clear();
        dictate();
        EXPECT_EQ(inserter->intents, std::vector{PasteIntent::overTheSelection});
        EXPECT_EQ(shownError(), QStringLiteral("Not typed into the terminal. Your next paste gives the text: press %1 "
                                               "here, or paste it anywhere else.")
                                    .arg(name));
        ASSERT_TRUE(inserter->lateRead) << "the user's paste ends the message";
        inserter->lateRead();
        EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    }
}

// A paste reported as not taken that a paste takes after all (a busy page, late; the user's
// own paste): the message no longer holds and goes at once, and the words count for the
// week as any pasted words do, once. Told of an earlier session's paste, the session
// running now goes on.
TEST_F(SessionPipelineTest, AnUntakenPasteReadLaterTakesItsMessageDownAndCountsItsWords)
{
    inserter->works = false;
    dictate();
    ASSERT_EQ(appState.currentMode(), VoiceMode::error);
    ASSERT_TRUE(inserter->lateRead);
    settle();
    EXPECT_TRUE(reports().empty()) << "not pasted yet";
    EXPECT_EQ(appState.weeklyWordCount(), 0);
    advance(0.5);
    std::exchange(inserter->lateRead, nullptr)();
    settle();
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    EXPECT_EQ(shownError(), QString());
    waitForReport();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(bodyOf(reports()[0]), (QJsonObject{{"words", 2}, {"mode", "classic"}, {"task", "dictation"}}));
    EXPECT_EQ(appState.weeklyWordCount(), 2);

    dictate();
    const std::function<void()> earlier = std::exchange(inserter->lateRead, nullptr);
    ASSERT_TRUE(earlier);
    pressHotkey();
    ASSERT_TRUE(waitUntil([&] { return appState.currentMode() == VoiceMode::listening; }));
    earlier();
    settle();
    EXPECT_EQ(appState.currentMode(), VoiceMode::listening);
    speak(speech(8000));
    releaseHotkey();
    waitForOutcome();
    EXPECT_EQ(appState.currentMode(), VoiceMode::error) << "this paste was not taken either";
    settle();
    EXPECT_EQ(reports().size(), 2u) << "the earlier paste's words, once";
}

// The microphone and the audio's way to the recogniser failing at each step: the message
// the user reads, the recogniser closed where the session gives up on it, nothing pasted
// and no report.
TEST_F(SessionPipelineTest, MicrophoneAndAudioFailuresEndWithTheirMessage)
{
    struct Case {
        const char *name;
        std::function<void()> run; // from the press to the message
        const char *messageID;
        bool recognizerClosed;
    };
    const VelmoError socketGone = VelmoError::asrFailed("socket closed");
    const std::vector<Case> cases{
        {"the microphone cannot start",
         [&] {
             const int connectsBefore = recognizer->connects;
             setMicrophoneStarts(false);
             pressUntilOutcome();
             EXPECT_EQ(recognizer->connects, connectsBefore) << "nothing is connected";
         },
         "error.generic", false},
        {"the pump failed before it could be bound",
         [&] {
             recognizer->connecting.hold();
             pressHotkey();
             ASSERT_TRUE(waitUntil([&] { return recognizer->connecting.hasWaiters(); }));
             overflowThePump();
             waitForOutcome();
             releaseHotkey();
             recognizer->connecting.open(); // the bind fails: the recogniser is closed
         },
         "error.voiceUnavailable", true},
        {"sending fails while the key is held",
         [&] {
             recognizer->sending.failWith(std::make_exception_ptr(socketGone));
             pressHotkey();
             speak(8000);
             waitForOutcome();
             releaseHotkey();
         },
         "error.voiceUnavailable", true},
        {"sending fails in the drain",
         [&] {
             pressHotkey();
             speak(8000);
             ASSERT_TRUE(waitUntil([&] { return recognizer->received().size() == AudioUploadPump::packetSize; }));
             recognizer->sending.failWith(std::make_exception_ptr(socketGone));
             releaseHotkey(); // the drain sends the last short packet
             waitForOutcome();
         },
         "error.voiceUnavailable", true},
        {"the drain times out",
         [&] {
             recognizer->sending.stall();
             pressHotkey();
             speak(8000);
             releaseAndLetTheDrainTimeOut(recognizer->sending);
         },
         "error.voiceUnavailable", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int disconnectsBefore = recognizer->disconnects;
        c.run();
        EXPECT_EQ(appState.currentMode(), VoiceMode::error);
        EXPECT_EQ(shownError(), qtTrId(c.messageID));
        // A failed send closes it from the pump's consumer, after the message is shown.
        if (c.recognizerClosed)
            EXPECT_TRUE(waitUntil([&] { return recognizer->disconnects > disconnectsBefore; })) << "closed";
        else
            EXPECT_EQ(recognizer->disconnects, disconnectsBefore);
        EXPECT_EQ(recognizer->stops, 0) << "no transcript is asked for";
        EXPECT_FALSE(audio.isCapturing());
        recognizer->sending.letGo();
        recognizer->sending.failWith(nullptr);
        setMicrophoneStarts(true);
        advance(3);
        ASSERT_EQ(appState.currentMode(), VoiceMode::idle);
    }
    EXPECT_TRUE(inserter->pasted.isEmpty());
    settle();
    EXPECT_TRUE(reports().empty());
}

// No wait can keep a session from ending: each has its bound in virtual time.
TEST_F(SessionPipelineTest, EveryWaitIsBounded)
{
    struct Case {
        const char *name;
        std::function<void()> hang;
        std::function<bool()> hanging;
        Clock::Duration bound;
        QString message;
        QStringList pasted;
    };
    const std::vector<Case> cases{
        {"resolution", [&] { answerGrants(true); },
         [&] { return !backend.requestsTo("/api/realtime/session").empty(); }, SessionPipeline::resolutionLimit,
         qtTrId("error.voiceUnavailable"), {}},
        {"connect", [&] { recognizer->connecting.hold(); }, [&] { return recognizer->connecting.hasWaiters(); },
         SessionPipeline::connectLimit, qtTrId("error.voiceUnavailable"), {}},
        {"stop", [&] { recognizer->stopping.hold(); }, [&] { return recognizer->stopping.hasWaiters(); },
         SessionPipeline::stopLimit, qtTrId("error.voiceUnavailable"), {}},
        {"polish", [&] { answerTextRequests([] { HttpResponse held = HttpResponse::json(200, "{}"); held.hold = true; return held; }()); },
         [&] { return !backend.requestsTo("/api/text/process").empty(); }, SessionPipeline::textProcessingLimit,
         qtTrId("error.aiUnavailable"), {"hello world"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        inserter->pasted.clear();
        recognizer->connecting.open();
        recognizer->stopping.open();
        c.hang();
        pressHotkey();
        speak(8000);
        releaseHotkey();
        ASSERT_TRUE(waitUntil(c.hanging));
        settle();
        clock.advance(c.bound - std::chrono::milliseconds(100));
        settle();
        EXPECT_NE(appState.currentMode(), VoiceMode::error) << "not before its bound";
        clock.advance(std::chrono::milliseconds(100));
        waitForOutcome();
        EXPECT_EQ(shownError(), c.message);
        EXPECT_EQ(inserter->pasted, c.pasted);
        backend.releaseHeld();
        advance(3);
        ASSERT_EQ(appState.currentMode(), VoiceMode::idle);
        // The route that hung answers at once again.
        answerGrants(false);
        answerTextRequests(HttpResponse::json(200, R"({"text": "Hello, world.", "action": "edit"})"));
    }
}

TEST_F(SessionPipelineTest, EscWhileTheTextIsPolishedPastesNothing)
{
    HttpResponse held = HttpResponse::json(200, R"({"text": "Hello, world.", "action": "edit"})");
    held.hold = true;
    answerTextRequests(held);
    pressHotkey();
    speak(8000);
    releaseHotkey();
    waitForRequest("/api/text/process");
    tapEscape();
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    backend.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !driver->isTearingDown(); }));
    settle();
    EXPECT_TRUE(inserter->pasted.isEmpty());
    EXPECT_FALSE(appState.errorMessage());
    EXPECT_TRUE(reports().empty());
}

// A kept recogniser renews its grant for its own protocol only: once the service refuses
// that protocol, the next session must ask afresh instead of failing the same way forever.
TEST_F(SessionPipelineTest, AKeptRecogniserThatCanNoLongerConnectIsReplaced)
{
    struct Case {
        const char *name;
        VelmoError failure;
        std::size_t grantsAfterTwoSessions;
    };
    for (const Case &c : {Case{"protocol retired", VelmoError::apiError("unsupported_client_protocols"), 2},
                          Case{"another recogniser named", VelmoError::asrFailed("Unexpected realtime provider"), 2},
                          Case{"passing failure", VelmoError::asrFailed("Doubao ASR handshake failed"), 1}}) {
        SCOPED_TRACE(c.name);
        providers.forgetASR(providers.activeASR());
        backend.clearRequests();
        recognizer->connectFailure = std::make_exception_ptr(c.failure);
        pressUntilOutcome();
        EXPECT_EQ(shownError(), qtTrId("error.voiceUnavailable"));
        advance(3);
        recognizer->connectFailure = nullptr;
        dictate();
        EXPECT_EQ(backend.requestsTo("/api/realtime/session").size(), c.grantsAfterTwoSessions);
        EXPECT_EQ(appState.currentMode(), VoiceMode::idle) << "the second session writes";
    }
}

// Rire Mode ---------------------------------------------------------------------------------

namespace {

class DiraPipelineTest : public SessionPipelineTest {
public:
    void SetUp() override
    {
        SessionPipelineTest::SetUp();
        appState.setDiraModeEnabled(true);
        omni->answer = QStringLiteral(" Hi there, Bob.\n");
        profile = UserProfile{.id = "u1", .displayName = QStringLiteral("Ada")};
    }
    std::optional<QString> overrideID(int turn) const
    {
        const auto &option = omni->languageOverrides.value(turn);
        return option ? std::optional(option->id) : std::nullopt;
    }
};

} // namespace

TEST_F(DiraPipelineTest, TheModelHearsTheDictationWithItsInstructionsAndItsTextIsPasted)
{
    const QByteArray spoken = speech(10000);
    dictate(spoken);

    EXPECT_EQ(omni->fed(), spoken) << "every byte from key-down on, in order";
    EXPECT_EQ(omni->instructions, DiraInstructions::fill(DiraInstructions::builtInTemplate(), profile, focusedApp->context));
    EXPECT_TRUE(omni->instructions.contains(PromptContext::profileBlock(profile)));
    EXPECT_TRUE(omni->instructions.contains(PromptContext::contextBlock(focusedApp->context)));
    ASSERT_EQ(omni->languageOverrides.size(), 1);
    EXPECT_EQ(overrideID(0), appState.sessionOutputLanguageID());
    EXPECT_EQ(inserter->pasted, QStringList{" Hi there, Bob.\n"}) << "pasted as the model wrote it";
    EXPECT_EQ(recognizer->connects, 0);
    EXPECT_TRUE(backend.requestsTo("/api/text/process").empty());
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    waitForReport();
    EXPECT_EQ(bodyOf(reports()[0]), (QJsonObject{{"words", 3}, {"mode", "dira"}, {"task", "dictation"}}));
}

TEST_F(DiraPipelineTest, WhatTheServerStillHoldsAtTheReleaseReachesTheModel)
{
    const QByteArray spoken = speech(10000);
    pressHotkey();
    speak(spoken.left(6000));
    microphones->hold(spoken.mid(6000));
    releaseHotkey();
    waitForOutcome();
    EXPECT_EQ(omni->fed(), spoken) << "every byte said before the release, in order";
    EXPECT_EQ(inserter->pasted, QStringList{" Hi there, Bob.\n"});
}

TEST_F(DiraPipelineTest, ACommandNeverTakesRireMode)
{
    focusedApp->selection = QStringLiteral("draft");
    dictate();
    EXPECT_EQ(omni->connects, 0);
    EXPECT_EQ(recognizer->connects, 1);
    EXPECT_EQ(inserter->pasted, QStringList{"Hello, world."});
}

TEST_F(DiraPipelineTest, ACompatibleServerTemplateIsFilledInstead)
{
    store.set(PromptTemplateCache::cacheKey, QStringLiteral("Server prompt.\n{profile}\n{app_prompt}{context}"));
    store.set(PromptTemplateCache::versionKey, PromptTemplateCache::minimumCompatibleVersion);
    profile.reset();
    dictate();
    EXPECT_EQ(omni->instructions, "Server prompt.\n\n" + PromptContext::contextBlock(focusedApp->context));
}

TEST_F(DiraPipelineTest, TheLanguageChosenWithShiftIsTheTurnsOverrideOnce)
{
    pressHotkey();
    speak(8000);
    keyboard->tap(PhysicalKey::leftShift);
    settle();
    releaseHotkey();
    waitForOutcome();
    EXPECT_EQ(overrideID(0), "zh-Hans");
    EXPECT_FALSE(driver->pendingLanguageOverride());

    // A language the configuration has no enabled option for: the turn has no override.
    pressHotkey();
    appState.setSessionOutputLanguage({QStringLiteral("xx-unknown")});
    speak(8000);
    releaseHotkey();
    waitForOutcome();
    ASSERT_EQ(omni->languageOverrides.size(), 2);
    EXPECT_EQ(overrideID(1), std::nullopt);
}

TEST_F(DiraPipelineTest, FailuresShowVoiceUnavailableAndPasteNothing)
{
    enum When { atOnce, whileHeld, afterRelease };
    struct Case {
        const char *name;
        When when;
        std::function<void()> arrange;
        std::function<bool()> hanging; // set for a wait that must hit its bound
        Clock::Duration bound{};
    };
    const std::vector<Case> cases{
        {"grant refused", atOnce,
         [&] { omni->prefetchFailure = std::make_exception_ptr(VelmoError::apiError("Server error (500)")); }},
        {"grant too slow", whileHeld, [&] { omni->prefetching.hold(); }, [&] { return omni->prefetching.hasWaiters(); },
         SessionPipeline::prefetchLimit},
        {"connect fails", atOnce, [&] { omni->connectFailure = std::make_exception_ptr(VelmoError::asrFailed("refused")); }},
        {"connect hangs", whileHeld, [&] { omni->connecting.hold(); }, [&] { return omni->connecting.hasWaiters(); },
         SessionPipeline::connectLimit},
        {"turn fails", afterRelease,
         [&] { omni->finishFailure = std::make_exception_ptr(VelmoError::asrFailed("Response timed out")); }},
        {"turn hangs", afterRelease, [&] { omni->answering.hold(); }, [&] { return omni->answering.hasWaiters(); },
         SessionPipeline::omniTurnLimit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        omni->prefetchFailure = omni->connectFailure = omni->finishFailure = nullptr;
        omni->prefetching.open();
        omni->connecting.open();
        omni->answering.open();
        c.arrange();
        pressHotkey();
        if (c.when != atOnce)
            speak(8000);
        if (c.when == afterRelease)
            releaseHotkey();
        if (c.hanging) {
            ASSERT_TRUE(waitUntil(c.hanging));
            settle();
            clock.advance(c.bound);
        }
        waitForOutcome();
        EXPECT_EQ(shownError(), qtTrId("error.voiceUnavailable"));
        releaseHotkey();
        advance(3);
        ASSERT_EQ(appState.currentMode(), VoiceMode::idle);
    }
    EXPECT_TRUE(inserter->pasted.isEmpty());
    settle();
    EXPECT_TRUE(reports().empty());
}

// The same failures in Rire Mode: the model's session is reset where the turn gives up.
TEST_F(DiraPipelineTest, MicrophoneAndAudioFailuresEndWithTheirMessage)
{
    struct Case {
        const char *name;
        std::function<void()> run;
        const char *messageID;
        bool modelReset;
    };
    const VelmoError socketGone = VelmoError::asrFailed("socket closed");
    const std::vector<Case> cases{
        {"the microphone cannot start",
         [&] {
             const int connectsBefore = omni->connects;
             setMicrophoneStarts(false);
             pressUntilOutcome();
             EXPECT_EQ(omni->connects, connectsBefore) << "nothing is connected";
         },
         "error.generic", false},
        {"the pump failed before it could be bound",
         [&] {
             omni->connecting.hold();
             pressHotkey();
             ASSERT_TRUE(waitUntil([&] { return omni->connecting.hasWaiters(); }));
             overflowThePump();
             waitForOutcome();
             releaseHotkey();
             omni->connecting.open(); // the bind fails: the model is reset
         },
         "error.voiceUnavailable", true},
        {"sending fails while the key is held",
         [&] {
             omni->sending.failWith(std::make_exception_ptr(socketGone));
             pressHotkey();
             speak(8000);
             waitForOutcome();
             releaseHotkey();
         },
         "error.voiceUnavailable", true},
        {"sending fails in the drain",
         [&] {
             pressHotkey();
             speak(8000);
             ASSERT_TRUE(waitUntil([&] { return omni->fed().size() == AudioUploadPump::packetSize; }));
             omni->sending.failWith(std::make_exception_ptr(socketGone));
             releaseHotkey();
             waitForOutcome();
         },
         "error.voiceUnavailable", true},
        {"the drain times out",
         [&] {
             omni->sending.stall();
             pressHotkey();
             speak(8000);
             releaseAndLetTheDrainTimeOut(omni->sending);
         },
         "error.voiceUnavailable", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int resetsBefore = omni->resets;
        const qsizetype turnsBefore = omni->languageOverrides.size();
        c.run();
        EXPECT_EQ(appState.currentMode(), VoiceMode::error);
        EXPECT_EQ(shownError(), qtTrId(c.messageID));
        if (c.modelReset)
            EXPECT_TRUE(waitUntil([&] { return omni->resets > resetsBefore; })) << "reset";
        else
            EXPECT_EQ(omni->resets, resetsBefore);
        EXPECT_EQ(omni->languageOverrides.size(), turnsBefore) << "no turn is finished";
        EXPECT_FALSE(audio.isCapturing());
        omni->sending.letGo();
        omni->sending.failWith(nullptr);
        setMicrophoneStarts(true);
        advance(3);
        ASSERT_EQ(appState.currentMode(), VoiceMode::idle);
    }
    EXPECT_TRUE(inserter->pasted.isEmpty());
    settle();
    EXPECT_TRUE(reports().empty());
}

TEST_F(DiraPipelineTest, ABlankAnswerOrATapEndsSilently)
{
    omni->answer = QStringLiteral(" \n");
    dictate();
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    // A tap: the key is up before the model's grant is in.
    omni->prefetching.hold();
    pressHotkey();
    releaseHotkey();
    omni->prefetching.open();
    waitForOutcome();
    EXPECT_EQ(omni->connects, 1) << "a tap connects to nothing";
    EXPECT_TRUE(inserter->pasted.isEmpty());
    EXPECT_FALSE(appState.errorMessage());
    settle();
    EXPECT_TRUE(reports().empty());
}

// The instructions ---------------------------------------------------------------------------

TEST(DiraInstructions, PlaceholdersAreFilledInOrderOverTheWholeText)
{
    const UserProfile profile{.id = "u1", .displayName = QStringLiteral("Ada {context} {app_prompt}")};
    const QMap<QString, QString> context{{"appName", "Mail"}};
    const QString profileBlock = PromptContext::profileBlock(profile);
    const QString contextBlock = PromptContext::contextBlock(context);
    ASSERT_TRUE(profileBlock.contains("{context}"));

    struct Case {
        QString promptTemplate;
        std::optional<UserProfile> profile;
        QString expected;
    };
    QString profileWithContext = profileBlock;
    profileWithContext.replace("{context}", contextBlock).replace("{app_prompt}", "");
    for (const Case &c : {Case{"A {profile} B {context} C {app_prompt} D {profile}", profile,
                               "A " + profileWithContext + " B " + contextBlock + " C  D " + profileWithContext},
                          Case{"{profile}\n\n{context}", std::nullopt, "\n\n" + contextBlock},
                          Case{"{Profile} {CONTEXT}", profile, "{Profile} {CONTEXT}"}}) {
        SCOPED_TRACE(c.promptTemplate.toStdString());
        EXPECT_EQ(DiraInstructions::fill(c.promptTemplate, c.profile, context), c.expected);
    }
}

TEST(DiraInstructions, TheBuiltInTemplateHasEachPlaceholderAsAParagraphAndTheLanguageHook)
{
    const QStringList paragraphs = DiraInstructions::builtInTemplate().split("\n\n");
    const QStringList placeholders{"{profile}", "{app_prompt}", "{context}"};
    QStringList standalone;
    for (const QString &paragraph : paragraphs)
        if (placeholders.contains(paragraph))
            standalone << paragraph;
    EXPECT_EQ(standalone, placeholders);
    EXPECT_TRUE(DiraInstructions::builtInTemplate().contains("TARGET_OUTPUT_LANGUAGE"));
    EXPECT_TRUE(DiraInstructions::builtInTemplate().contains("Output ONLY the cleaned draft text"));
}
