// A busy program's answer to the copy probe that comes after the probe gave up (LibreOffice
// Writer on its own X11 back end): the session started as a dictation, and the late copy
// shows the user's selection after all. The whole path on the in-process models: the
// accessibility service on the model clipboard, keys and PRIMARY selection, the real driver
// and pipeline on the scripted recogniser and the fake backend; virtual time moves only
// while the probe waits.
#include "ModelledDesktop.h"
#include "SessionDriverFixture.h"

#include "core/PromptTemplateCache.h"
#include "session/SessionPipeline.h"
#include "support/CapturedLog.h"

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

constexpr Clipboard::ProgramId writer = 7;
constexpr Clipboard::ProgramId elsewhere = 9;
const QString word = QStringLiteral("alpha");
const QString spokenWords = QStringLiteral("Make it upper case.");

QJsonObject bodyOf(const HttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

class LateSelectionTest : public ::testing::Test, public SessionDriverRig {
public:
    InMemoryAccessibilityTree tree;
    InMemoryClipboard clipboard;
    ScriptedKeySynthesizer keys;
    RecordingAccessibilitySettingsPane settingsPane;
    FixedWindowClass windowClass;
    InMemoryPrimarySelection primary;
    FixedWindowFacts windowFacts;
    std::shared_ptr<AccessibilityService> service = std::make_shared<AccessibilityService>(
        AccessibilityService::Dependencies{tree, clipboard, keys, settingsPane, clock, {}, AccessibilityService::copyWait,
                                           &windowClass, &primary, &windowFacts});
    PromptTemplateCache templates{store, tokens,
                                  PromptTemplateCacheSettings{.baseURL = [this] { return backend.baseUrl(); }, .clock = &clock}};
    std::shared_ptr<SessionPipeline> pipeline = SessionPipeline::create(
        {service, api, templates, [] { return std::optional<UserProfile>(); }, languages, &clock});
    // What Writer took from each paste key.
    QStringList pastedIntoWriter;
    // The backend keeps its answer to the text request until releaseHeld().
    bool textAnswerHeld = false;

    void SetUp() override
    {
        // Writer's document: its tree does not give the selection; it holds it as PRIMARY.
        const auto application = tree.setFrontmost(QStringLiteral("LibreOffice"), QStringLiteral("soffice"));
        const auto window = InMemoryAccessibilityElement::create(AccessibilityRole::window);
        const auto document = InMemoryAccessibilityElement::create(AccessibilityRole::textArea);
        application->setFocusedWindow(window).setFocusedElement(document);
        window->add(document);
        selectInWriter(word);
        // The user copied a text, its markup and an image before.
        clipboard.copyFromOtherApp(imageAndText, elsewhere);
        clipboard.focused = writer;
        clipboard.tellsReadersApart = true;
        // Busy: it copies only when the test says so.
        keys.onSend = [this](EditShortcut key) {
            if (key == EditShortcut::paste)
                pastedIntoWriter << clipboard.pasteIntoOtherApp().value_or(QString());
        };
        recognizer->transcript = QStringLiteral("make it upper case");
        omni->answer = spokenWords;
        // A command gets its selection in upper case, a dictation the words as said.
        backend.route("POST", "/api/text/process", [this](const HttpRequest &request) {
            const QJsonObject body = bodyOf(request);
            const QString text = body["task"] == "command" ? body["selectedText"].toString().toUpper() : spokenWords;
            HttpResponse response =
                HttpResponse::json(200, QJsonDocument(QJsonObject{{"text", text}, {"action", "edit"}}).toJson());
            response.hold = textAnswerHeld;
            return response;
        });
        backend.route("POST", "/api/usage/report",
                      [](const HttpRequest &) { return HttpResponse::json(200, R"({"wordsUsed": 2})"); });
        driver = std::make_unique<Orchestrator>(OrchestratorServices{
            .appState = appState,
            .preferences = store,
            .languages = languages,
            .keyboard = keyboard->platform(),
            .audioService = audio,
            .audioInputManager = audioInputs,
            .providerManager = providers,
            .focusedApp = service,
            .bubble = bubble,
            .pointerLocation = [] { return QPoint(100, 200); },
            .runSession = pipeline->runner(),
            .clock = &clock,
        });
        driver->start();
    }
    void TearDown() override
    {
        EXPECT_TRUE(waitUntil([&] { return !pipeline->isReporting(); }));
        driver.reset();
        settle();
    }

    void selectInWriter(const QString &text)
    {
        primary.focused = int(writer);
        primary.selectInOtherApp(text, int(writer));
    }
    // The hotkey at once after selecting: Writer has not copied when the probe gives up.
    void pressWhileWriterIsBusy()
    {
        pressHotkey();
        advance(std::chrono::duration<double>(AccessibilityService::copyWait).count());
        ASSERT_TRUE(driver->hasSessionTask());
        ASSERT_EQ(appState.interactionType(), InteractionType::dictation);
    }
    void copies(const QString &text, std::optional<Clipboard::ProgramId> by)
    {
        clipboard.copyFromOtherApp(ClipboardContents::plainText(text), by);
        settle();
    }
    // Virtual time runs while a paste key waits for Writer to ask about the offer.
    bool waitForOutcome()
    {
        return waitUntil([&] {
            if (service->isPasteKeyWaitingForTheTarget())
                clock.advance(AccessibilityService::copyPollInterval);
            const VoiceMode mode = appState.currentMode();
            return (mode == VoiceMode::idle && !driver->hasSessionTask()) || mode == VoiceMode::error
                || mode == VoiceMode::info;
        });
    }
    std::vector<HttpRequest> textRequests() const { return backend.requestsTo("/api/text/process"); }
    // Once nothing is on its way over the sockets: messages go, watches end.
    void letTimePass()
    {
        ASSERT_TRUE(waitUntil([&] { return !pipeline->isReporting(); }));
        advance(std::chrono::duration<double>(AccessibilityService::lateCopyWatch).count() + 1);
        ASSERT_EQ(appState.currentMode(), VoiceMode::idle);
    }
    QStringList decisions() const
    {
        return CapturedLog::texts(QtInfoMsg).filter(QStringLiteral("[mode-detect] decision"));
    }
};

} // namespace

TEST_F(LateSelectionTest, ASelectionWhoseCopyCameLateMakesTheSessionACommandUntilTheWordsAreSent)
{
    enum class Moment { whileSpeaking, afterLettingGo, afterTheWordsWereSent, afterEsc };
    enum class Outcome { command, dictation, wordsKeptOffTheSelection, tooLong, nothing };
    struct Copy {
        QString text;
        std::optional<Clipboard::ProgramId> by;
    };
    struct Case {
        const char *name;
        Moment moment;
        std::vector<Copy> copies;
        Outcome outcome;
        QString selection = word;
        // Where the clipboard cannot tell programs apart.
        bool programsTold = true;
    };
    const QString tooLong(Orchestrator::longestSelection + 1, QLatin1Char('a'));
    const Case cases[] = {
        {"while the user speaks", Moment::whileSpeaking, {{word, writer}}, Outcome::command},
        {"after letting go, before the transcript is sent", Moment::afterLettingGo, {{word, writer}}, Outcome::command},
        {"after the transcript was sent", Moment::afterTheWordsWereSent, {{word, writer}},
         Outcome::wordsKeptOffTheSelection},
        {"after Esc", Moment::afterEsc, {{word, writer}}, Outcome::nothing},
        {"a selection too long", Moment::whileSpeaking, {{tooLong, writer}}, Outcome::tooLong, tooLong},
        {"another program's copy is the user's", Moment::whileSpeaking, {{word, elsewhere}}, Outcome::dictation},
        {"another program's copy, then Writer's", Moment::whileSpeaking,
         {{"copied elsewhere", elsewhere}, {word, writer}}, Outcome::command},
        {"a copied line is not the selection", Moment::whileSpeaking, {{word + "\n", writer}}, Outcome::dictation},
        {"programs not told apart", Moment::whileSpeaking, {{word, std::nullopt}}, Outcome::command, word, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedLog log;
        backend.clearRequests();
        pastedIntoWriter.clear();
        keys.sent.clear();
        selectInWriter(c.selection);
        clipboard.copyFromOtherApp(imageAndText, elsewhere);
        clipboard.focused = c.programsTold ? std::optional(writer) : std::nullopt;
        clipboard.tellsReadersApart = c.programsTold;
        const auto lateCopies = [&] {
            for (const Copy &copy : c.copies)
                copies(copy.text, copy.by);
        };

        pressWhileWriterIsBusy();
        const QString languageBefore = appState.sessionOutputLanguage().rawValue;
        speak(8000);
        if (c.moment == Moment::whileSpeaking) {
            lateCopies();
            // Shift steps the language of a dictation only.
            keyboard->tap(PhysicalKey::leftShift);
            settle();
            EXPECT_EQ(appState.sessionOutputLanguage().rawValue == languageBefore, c.outcome != Outcome::dictation);
        }
        if (c.moment == Moment::afterEsc) {
            tapEscape();
            lateCopies();
        }
        recognizer->stopping.hold();
        textAnswerHeld = c.moment == Moment::afterTheWordsWereSent;
        releaseHotkey();
        if (c.moment == Moment::afterLettingGo) {
            ASSERT_TRUE(waitUntil([&] { return recognizer->stopping.hasWaiters(); }));
            lateCopies();
        }
        recognizer->stopping.open();
        if (c.moment == Moment::afterTheWordsWereSent) {
            ASSERT_TRUE(waitUntil([&] { return textRequests().size() == 1; }));
            lateCopies();
            backend.releaseHeld();
        }
        ASSERT_TRUE(waitForOutcome());

        const std::vector<HttpRequest> requests = textRequests();
        switch (c.outcome) {
        case Outcome::command:
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(bodyOf(requests[0])["task"], "command");
            EXPECT_EQ(bodyOf(requests[0])["selectedText"], word);
            EXPECT_EQ(pastedIntoWriter, QStringList{word.toUpper()});
            EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
            EXPECT_TRUE(decisions().last().contains("interactionType=command selectedText_isNil=false selectedText_len=5"));
            break;
        case Outcome::dictation:
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(bodyOf(requests[0])["task"], "polish");
            EXPECT_EQ(pastedIntoWriter, QStringList{spokenWords});
            EXPECT_EQ(decisions().size(), 1);
            break;
        case Outcome::wordsKeptOffTheSelection:
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(bodyOf(requests[0])["task"], "polish");
            EXPECT_TRUE(pastedIntoWriter.isEmpty()) << "the selection is not replaced";
            EXPECT_EQ(appState.errorMessage(), qtTrId("error.keptFromSelection"));
            EXPECT_EQ(clipboard.pasteIntoOtherApp(), spokenWords) << "the user's own paste gives the words";
            break;
        case Outcome::tooLong:
            EXPECT_TRUE(requests.empty());
            EXPECT_TRUE(pastedIntoWriter.isEmpty());
            EXPECT_EQ(appState.infoMessage(), qtTrId("command.selectionTooLong"));
            EXPECT_FALSE(audio.isCapturing());
            break;
        case Outcome::nothing:
            EXPECT_TRUE(requests.empty());
            EXPECT_TRUE(pastedIntoWriter.isEmpty());
            EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
            break;
        }
        // The user moves on: their clipboard is whole, or their newest copy where they copied
        // elsewhere meanwhile.
        clipboard.focusLeaves();
        letTimePass();
        const bool copiedElsewhere = std::any_of(c.copies.begin(), c.copies.end(),
                                                 [](const Copy &copy) { return copy.by == elsewhere; });
        EXPECT_EQ(clipboard.readFromAnotherProgram(), copiedElsewhere ? c.copies.front().text : QStringLiteral("caption"));
        if (!copiedElsewhere)
            EXPECT_EQ(clipboard.contents(), imageAndText);
        appState.setOutputLanguage(OutputLanguage{languageBefore});
    }
}

// Rire Mode: a command never takes it. Before the model hears the words, the session goes the
// classic way as a command, with all the audio; once it hears them, the words are kept off
// the selection.
TEST_F(LateSelectionTest, InRireModeTheCopyCountsUntilTheModelHearsTheWords)
{
    appState.setDiraModeEnabled(true);
    for (const bool modelHearsFirst : {false, true}) {
        SCOPED_TRACE(modelHearsFirst ? "the model hears the words first" : "the copy comes first");
        backend.clearRequests();
        pastedIntoWriter.clear();
        clipboard.copyFromOtherApp(imageAndText, elsewhere);
        // Whole packets: the pump sends the last short one only at the release.
        const QByteArray spoken(2 * AudioUploadPump::packetSize, '\x01');
        const QByteArray fedBefore = omni->fed();
        const QByteArray receivedBefore = recognizer->received();
        omni->connecting.hold();

        pressWhileWriterIsBusy();
        speak(spoken);
        if (modelHearsFirst) {
            omni->connecting.open();
            ASSERT_TRUE(waitUntil([&] { return omni->fed().size() == fedBefore.size() + spoken.size(); }));
        }
        copies(word, writer);
        omni->connecting.open();
        releaseHotkey();
        ASSERT_TRUE(waitForOutcome());

        if (modelHearsFirst) {
            EXPECT_TRUE(textRequests().empty());
            EXPECT_TRUE(pastedIntoWriter.isEmpty()) << "the selection is not replaced";
            EXPECT_EQ(appState.errorMessage(), qtTrId("error.keptFromSelection"));
            EXPECT_EQ(clipboard.pasteIntoOtherApp(), spokenWords);
        } else {
            ASSERT_EQ(textRequests().size(), 1u);
            EXPECT_EQ(bodyOf(textRequests()[0])["task"], "command");
            EXPECT_EQ(recognizer->received().mid(receivedBefore.size()), spoken) << "every byte, in order";
            EXPECT_EQ(omni->fed(), fedBefore);
            EXPECT_EQ(pastedIntoWriter, QStringList{word.toUpper()});
        }
        clipboard.focusLeaves();
        letTimePass();
        EXPECT_EQ(clipboard.contents(), imageAndText);
    }
}

// Writer copies in time, but is too busy to list what it copied when the probe reads it:
// the session starts as a dictation, and the copy is read on as a late answer. Read while
// the user speaks, it makes the session a command on the selection; never read, the session
// stays a dictation. Either way the user's clipboard comes back whole.
TEST_F(LateSelectionTest, ACopyWhoseDataIsReadLateStillMakesTheSessionACommand)
{
    for (const bool readLate : {true, false}) {
        SCOPED_TRACE(readLate ? "read late" : "never read");
        backend.clearRequests();
        pastedIntoWriter.clear();
        keys.onSend = [this, readLate](EditShortcut key) {
            if (key == EditShortcut::copy) {
                clipboard.copyFromOtherApp(ClipboardContents::plainText(word), writer);
                clipboard.unansweredReads = readLate ? 1 : 2;
                clipboard.answersLater = readLate;
            }
            if (key == EditShortcut::paste)
                pastedIntoWriter << clipboard.pasteIntoOtherApp().value_or(QString());
        };

        pressWhileWriterIsBusy();
        speak(8000);
        clipboard.answerReads();
        settle();
        releaseHotkey();
        ASSERT_TRUE(waitForOutcome());

        ASSERT_EQ(textRequests().size(), 1u);
        EXPECT_EQ(bodyOf(textRequests()[0])["task"], readLate ? "command" : "polish");
        EXPECT_EQ(pastedIntoWriter, QStringList{readLate ? word.toUpper() : spokenWords});
        clipboard.focusLeaves();
        letTimePass();
        EXPECT_EQ(clipboard.contents(), imageAndText);
    }
}
