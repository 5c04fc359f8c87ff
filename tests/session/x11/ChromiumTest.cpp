// Dictations into Chromium, as into every program built on it: a page served from this
// machine, with a textarea and a rich editor (contenteditable), reports each field's text
// to the test's server as it changes. The user's clipboard holds a text, its markup and an
// image, as after copying from a web page. A dictation counts only once the page has it,
// and the user's clipboard must come back whole afterwards.
//
// Chromium's browser reads the clipboard as the paste key arrives, and its page pastes,
// reading it again, only once the page's own key handlers are done, which on a busy page (a
// web-mail editor's) is seconds later: the page here spends 1.5 s on each key, so that the
// paste comes seconds after that first read. Meanwhile any other program reads the user's
// clipboard, and the user typing on changes nothing; once the user pastes, copies or moves
// the focus, the clipboard is the user's for Chromium too. The sessions here act as the
// user does: the hotkey held about a second, nothing waited for in the page.
#include "ProgramWindows.h"
#include "TargetProgram.h"

#include "fakes/FakeHttpServer.h"
#include "support/Printers.h"
#include "support/x11/ClipboardFixtures.h"
#include "support/x11/ScriptedClipboardOwner.h"
#include "support/x11/X11TestClient.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

const QString pageTitle = QStringLiteral("Velmo paste page");
// How long the page's handler keeps it busy on each key.
constexpr int busyMs = 1500;

// Reports every change of a field (its text), every key, copy and paste event it sees; busy for
// `busy` ms on each key. Ready once it shows its heading: a browser may hold a new page back,
// and drop the keys meanwhile, until it has painted some content.
const QByteArray page = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Velmo paste page</title></head>
<body>
<h1>Velmo paste page</h1>
<textarea id="plain" rows="6" cols="60"></textarea>
<div id="rich" contenteditable="true" style="min-height:6em;border:1px solid"></div>
<script>
const post = (what, body) => fetch('/report?what=' + what, {method: 'POST', body});
// The rich editor's text, each image in it as "[image]".
const richTextOf = field => {
  let text = '';
  const walker = document.createTreeWalker(field, NodeFilter.SHOW_ALL);
  while (walker.nextNode()) {
    const node = walker.currentNode;
    text += node.nodeType === Node.TEXT_NODE ? node.nodeValue
          : node.nodeName === 'IMG' ? '[image]' : node.nodeName === 'BR' ? '\n' : '';
  }
  return text;
};
const textOf = field => field.id === 'rich' ? richTextOf(field) : field.value;
for (const id of ['plain', 'rich']) {
  const field = document.getElementById(id);
  field.addEventListener('input', () => post(id, textOf(field)));
}
const busy = Number(new URLSearchParams(location.search).get('busy') || 0);
document.addEventListener('keydown', e => {
  post('keydown', (e.ctrlKey ? 'ctrl+' : '') + e.key);
  const until = performance.now() + busy;
  while (performance.now() < until) {}
});
document.addEventListener('copy', () => post('copy', String(document.getSelection())));
const readsText = new URLSearchParams(location.search).has('readsText');
document.addEventListener('paste', e => post('paste', Array.from(e.clipboardData.types).join(' ')
  + (readsText ? ': ' + e.clipboardData.getData('text/plain') : '')));
const focus = new URLSearchParams(location.search).get('focus');
document.getElementById(focus).focus();
new PerformanceObserver((paints, observer) => {
  if (paints.getEntriesByName('first-contentful-paint').length) {
    observer.disconnect();
    post('ready', focus);
  }
}).observe({type: 'paint', buffered: true});
</script></body></html>
)";

std::optional<QString> missingChromium()
{
    if (auto missing = missingDesktop())
        return missing;
    if (auto missing = missingX11Desktop())
        return missing;
    return missingProgram(QStringLiteral("chromium"));
}

// Chromium showing the page in an application window of its own, with `field` focused.
class ChromiumPage {
public:
    // `readsThePaste`: the page's paste handler reads the paste's text, as web-mail editors do.
    ChromiumPage(const QString &field, bool accessibility, int busy = busyMs, bool readsThePaste = false)
    {
        m_server.route("GET", QStringLiteral("/"), [](const HttpRequest &) {
            return HttpResponse{200, page, {{"Content-Type", "text/html; charset=utf-8"}}};
        });
        m_server.route("POST", QStringLiteral("/report"), [this](const HttpRequest &request) {
            const QString what = QUrlQuery(request.url()).queryItemValue(QStringLiteral("what"));
            m_reports.append({what, QString::fromUtf8(request.body)});
            return HttpResponse{204, {}, {}};
        });
        QStringList arguments = {
            QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
            QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
            QStringLiteral("--user-data-dir=") + m_profile.path(), QStringLiteral("--window-position=0,0"),
            QStringLiteral("--window-size=800,600"),
            QStringLiteral("--app=%1/?focus=%2&busy=%3%4")
                .arg(m_server.baseUrl(), field)
                .arg(busy)
                .arg(readsThePaste ? QStringLiteral("&readsText") : QString())};
        if (accessibility)
            arguments << QStringLiteral("--force-renderer-accessibility");
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("chromium"), arguments);
    }
    ~ChromiumPage() { endBrowser(m_process, m_profile); }

    // The page shows its content, and its window has the keyboard focus.
    bool waitUntilFocused()
    {
        return waitUntil([&] { return last(QStringLiteral("ready")).has_value(); })
               && !focusVisibleWindowNamed(pageTitle).isEmpty();
    }

    // What the page last reported of `what`.
    std::optional<QString> last(const QString &what) const
    {
        for (auto it = m_reports.crbegin(); it != m_reports.crend(); ++it) {
            if (it->first == what)
                return it->second;
        }
        return std::nullopt;
    }
    // Everything the page reported of `what`, in order.
    QStringList all(const QString &what) const
    {
        QStringList found;
        for (const auto &[reported, body] : m_reports) {
            if (reported == what)
                found.append(body);
        }
        return found;
    }
    QString reports() const
    {
        QStringList lines;
        for (const auto &[what, body] : m_reports)
            lines.append(what + QStringLiteral(": ") + body);
        return lines.join(QLatin1Char('\n'));
    }

private:
    FakeHttpServer m_server;
    QTemporaryDir m_profile;
    QProcess m_process;
    QList<std::pair<QString, QString>> m_reports;
};

struct PageCase {
    const char *name;
    const char *field;
    bool accessibility;
};

class Chromium : public ::testing::TestWithParam<PageCase> {};
class ChromiumWithoutItsTree : public ::testing::TestWithParam<PageCase> {};
class ChromiumTypingOn : public ::testing::TestWithParam<PageCase> {};

// A page busy `busyMs` on each key, and the user's own paste key `userPastesAfterMs` after
// the session's paste began; `accessibility`: Chromium shows its tree.
struct UsersPasteCase {
    const char *name;
    const char *field;
    int busyMs;
    int userPastesAfterMs;
    bool accessibility = false;
};
class ChromiumUsersOwnPaste : public ::testing::TestWithParam<UsersPasteCase> {};
class ChromiumRichEditorReadingThePaste : public ::testing::TestWithParam<UsersPasteCase> {};

// The user holds the hotkey while speaking.
void holdTheHotkey()
{
    QElapsedTimer held;
    held.start();
    waitUntil([&] { return held.elapsed() >= 1000; });
}

} // namespace

TEST_P(Chromium, TakesEveryDictation)
{
    VELMO_REQUIRE_NONE_MISSING(missingChromium());
    const PageCase c = GetParam();
    const QString field = QString::fromLatin1(c.field);
    const QByteArray png = smallPng();
    ScriptedClipboardOwner user({{"UTF8_STRING", "caption"}, {"text/html", "<b>caption</b>"}, {"image/png", png}},
                                ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(waitUntil([&] { return user.ownsTheClipboard(); }));
    RealDesktop desktop;
    ChromiumPage chromium(field, c.accessibility);
    ASSERT_TRUE(chromium.waitUntilFocused()) << chromium.reports().toStdString();

    const ClipboardContents users{{{"text/plain", "caption"}, {"text/html", "<b>caption</b>"}, {"image/png", png}}};
    const auto anotherProgramReadsTheUsersClipboard = [&] {
        std::optional<ClipboardContents> read;
        return runAsAnotherProgram([&] { read = readWholeClipboard(); }) && read
               && differenceBetween(users, *read) == std::nullopt;
    };
    constexpr int rounds = 5;
    QString expected;
    int taken = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int round = 1; round <= rounds; ++round) {
        const QString text = QStringLiteral("Round %1 grüße.").arg(round);
        // Nothing is selected in the page, so no copy key is sent: a Chromium that handles a
        // copy of nothing after the paste's offer pastes nothing.
        EXPECT_EQ(desktop.selectedText(), std::nullopt);
        holdTheHotkey();
        EXPECT_TRUE(desktop.paste(text)) << chromium.reports().toStdString();
        if (waitUntil([&] { return chromium.last(field) == expected + text; }, 4 * busyMs + 5000)) {
            ++taken;
            expected += text;
        } else {
            ADD_FAILURE() << "round " << round << " not taken:\n" << chromium.reports().toStdString();
            expected = chromium.last(field).value_or(QString());
        }
        EXPECT_TRUE(anotherProgramReadsTheUsersClipboard()) << "round " << round;
    }
    EXPECT_EQ(taken, rounds);
    EXPECT_EQ(chromium.last(QStringLiteral("copy")), std::nullopt) << chromium.reports().toStdString();
    RecordProperty("dictationsMs", int(elapsed.elapsed()));

    // The user moves the focus away and back: the clipboard is the user's again, whole.
    EXPECT_TRUE(desktop.service.isRestorePending()) << "read, the dictation waits for the user";
    ASSERT_TRUE(desktop.userActsAgain());
    EXPECT_TRUE(anotherProgramReadsTheUsersClipboard());
}

// A page busy 0.3 s on each key, and the user types on 0.2 s after the words are offered:
// Chromium has read them as the paste key came, and the page pastes only after its key
// handler, behind the user's key or not. The words arrive, before the key, and the user's
// old clipboard is never pasted.
TEST_P(ChromiumTypingOn, TheWordsArriveAndNeverTheUsersOldClipboard)
{
    VELMO_REQUIRE_NONE_MISSING(missingChromium());
    const QString field = QString::fromLatin1(GetParam().field);
    ScriptedClipboardOwner user({{"UTF8_STRING", "USERCLIP"}}, ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(waitUntil([&] { return user.ownsTheClipboard(); }));
    RealDesktop desktop;
    ChromiumPage chromium(field, false, 300);
    ASSERT_TRUE(chromium.waitUntilFocused()) << chromium.reports().toStdString();

    QString expected;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const QString text = QStringLiteral("Round %1.").arg(round);
        EXPECT_EQ(desktop.selectedText(), std::nullopt);
        QElapsedTimer sinceTheOffer;
        sinceTheOffer.start();
        auto paste = start([&desktop, text](CancellationToken token) { return desktop.service.insertText(text, token); });
        waitUntil([&] { return sinceTheOffer.elapsed() >= 200; });
        ASSERT_TRUE(xdotool({"type", "x"}));
        EXPECT_TRUE(finish(paste).get());
        expected += text + QStringLiteral("x");
        EXPECT_TRUE(waitUntil([&] { return chromium.last(field) == expected; }, 10000))
            << chromium.reports().toStdString();
        EXPECT_FALSE(chromium.reports().contains(QStringLiteral("USERCLIP"))) << chromium.reports().toStdString();
        expected = chromium.last(field).value_or(QString());
    }
}

// The user pastes what they copied before while the page is still busy with the session's
// paste key: each paste gets what it asked for, the words and then the user's clipboard,
// however late the page reads them.
TEST_P(ChromiumUsersOwnPaste, TheWordsAndThenTheUsersClipboard)
{
    VELMO_REQUIRE_NONE_MISSING(missingChromium());
    const UsersPasteCase c = GetParam();
    const QString field = QString::fromLatin1(c.field);
    ScriptedClipboardOwner user({{"UTF8_STRING", "USERCLIP"}}, ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(waitUntil([&] { return user.ownsTheClipboard(); }));
    RealDesktop desktop;
    ChromiumPage chromium(field, c.accessibility, c.busyMs);
    ASSERT_TRUE(chromium.waitUntilFocused()) << chromium.reports().toStdString();

    QString expected;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QString text = QStringLiteral("Round %1.").arg(round);
        holdTheHotkey();
        QElapsedTimer sinceLettingGo;
        sinceLettingGo.start();
        auto paste = start([&desktop, text](CancellationToken token) { return desktop.service.insertText(text, token); });
        waitUntil([&] { return sinceLettingGo.elapsed() >= c.userPastesAfterMs; });
        ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
        finish(paste);
        expected += text + QStringLiteral("USERCLIP");
        EXPECT_TRUE(waitUntil([&] { return chromium.last(field) == expected; }, 4 * 2 * c.busyMs + 10000))
            << chromium.reports().toStdString();
        expected = chromium.last(field).value_or(QString());
    }
}

// A web-mail style editor whose paste handler reads the paste's text, the user's clipboard a
// text and an image: Chromium's one paste reads the list of formats, the text for the page's
// handler, and then, for the editor's own paste, the list again and the image or the text.
// Every read of the session's paste gets the words alone, and the user's paste what they
// copied whole, as it gives with no dictation at all, whichever key the page reaches first.
// Chromium itself pastes nothing for a key it reaches 5 s late (a paste event with no data),
// which it does with no dictation too.
TEST_P(ChromiumRichEditorReadingThePaste, EachPasteGetsOneClipboardWhole)
{
    VELMO_REQUIRE_NONE_MISSING(missingChromium());
    const UsersPasteCase c = GetParam();
    const QString field = QString::fromLatin1(c.field);
    ScriptedClipboardOwner user({{"UTF8_STRING", "USERCLIP"}, {"image/png", smallPng()}},
                                ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(waitUntil([&] { return user.ownsTheClipboard(); }));
    RealDesktop desktop;
    ChromiumPage chromium(field, c.accessibility, c.busyMs, true);
    ASSERT_TRUE(chromium.waitUntilFocused()) << chromium.reports().toStdString();

    const QString pasteEvent = QStringLiteral("paste");
    const auto pastesSeen = [&] { return chromium.all(pasteEvent).size(); };
    const int pageTakes = 4 * 2 * c.busyMs + 10000;
    // What the user's paste gives here with no dictation.
    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    ASSERT_TRUE(waitUntil([&] { return !chromium.last(field).value_or(QString()).isEmpty(); }, pageTakes))
        << chromium.reports().toStdString();
    const QString usersPaste = *chromium.last(field);
    EXPECT_TRUE(usersPaste.contains(QStringLiteral("[image]")) || usersPaste == QStringLiteral("USERCLIP"));

    QString expected = usersPaste;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QString text = QStringLiteral("Round %1.").arg(round);
        const qsizetype pastesBefore = pastesSeen();
        holdTheHotkey();
        QElapsedTimer sinceLettingGo;
        sinceLettingGo.start();
        auto paste = start([&desktop, text](CancellationToken token) { return desktop.service.insertText(text, token); });
        waitUntil([&] { return sinceLettingGo.elapsed() >= c.userPastesAfterMs; });
        ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
        finish(paste);
        ASSERT_TRUE(waitUntil([&] { return pastesSeen() >= pastesBefore + 2; }, pageTakes))
            << chromium.reports().toStdString();
        // Each paste event in turn: the session's hands the page the words alone.
        for (const QString &event : chromium.all(pasteEvent).mid(pastesBefore)) {
            if (event == QStringLiteral("text/plain: ") + text)
                expected += text;
            else if (event != QStringLiteral(": "))
                expected += usersPaste;
        }
        EXPECT_EQ(chromium.all(pasteEvent).mid(pastesBefore).filter(text).size(), 1)
            << chromium.reports().toStdString();
        // The page tells the field's text right after the paste event.
        EXPECT_TRUE(waitUntil([&] { return chromium.last(field) == expected; }, 5000))
            << "expected " << expected.toStdString() << "\n"
            << chromium.reports().toStdString();
        expected = chromium.last(field).value_or(QString());
    }
}

// Without its tree, a selection in the page can only be copied; Chromium also makes it its
// PRIMARY selection, which is what tells it from a copy of nothing: selected, it is the
// session's selection, and once the user moves on, the session is a dictation.
TEST_P(ChromiumWithoutItsTree, ASelectionMadeInThePageIsTheSessionsSelection)
{
    VELMO_REQUIRE_NONE_MISSING(missingChromium());
    const QString field = QString::fromLatin1(GetParam().field);
    RealDesktop desktop;
    // A page at rest: what is checked here is what the selection is, not how long a page
    // takes to make it.
    ChromiumPage chromium(field, false, 0);
    ASSERT_TRUE(chromium.waitUntilFocused()) << chromium.reports().toStdString();
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "Bob"}));
    ASSERT_TRUE(waitUntil([&] { return chromium.last(field) == QStringLiteral("Bob"); }))
        << chromium.reports().toStdString();

    ASSERT_TRUE(xdotool({"key", "ctrl+a"}));
    EXPECT_EQ(desktop.selectedText(), QStringLiteral("Bob"));
    ASSERT_TRUE(xdotool({"key", "End"}));
    EXPECT_EQ(desktop.selectedText(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Fields, ChromiumTypingOn,
                         ::testing::Values(PageCase{"Textarea", "plain", false}, PageCase{"RichEditor", "rich", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Not the page busy 1.5 s with the user's key at 0.5 s: the page reaches that paste 5.5 s after
// its key (3 s go to the session's Control and V first), and Chromium pastes nothing for a key
// that old, without asking the clipboard's owner, as it does with no dictation at all.
INSTANTIATE_TEST_SUITE_P(Pages, ChromiumUsersOwnPaste,
                         ::testing::Values(UsersPasteCase{"Busy300PastedAt500", "plain", 300, 500},
                                           UsersPasteCase{"Busy300PastedAt2000", "plain", 300, 2000},
                                           UsersPasteCase{"Busy1500PastedAt2000", "plain", 1500, 2000},
                                           UsersPasteCase{"RichEditorBusy1500PastedAt2000", "rich", 1500, 2000},
                                           UsersPasteCase{"WithItsTreeBusy1500PastedAt2000", "plain", 1500, 2000, true}),
                         [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Pages, ChromiumRichEditorReadingThePaste,
                         ::testing::Values(UsersPasteCase{"Busy300PastedAt500", "rich", 300, 500},
                                           UsersPasteCase{"Busy300PastedAt2000", "rich", 300, 2000},
                                           UsersPasteCase{"Busy1500PastedAt500", "rich", 1500, 500},
                                           UsersPasteCase{"Busy1500PastedAt2000", "rich", 1500, 2000},
                                           UsersPasteCase{"WithItsTreeBusy1500PastedAt2000", "rich", 1500, 2000, true}),
                         [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Fields, ChromiumWithoutItsTree,
                         ::testing::Values(PageCase{"Textarea", "plain", false}, PageCase{"RichEditor", "rich", false}),
                         [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Fields, Chromium,
                         ::testing::Values(PageCase{"Textarea", "plain", false}, PageCase{"RichEditor", "rich", false},
                                           PageCase{"TextareaWithAccessibility", "plain", true},
                                           PageCase{"RichEditorWithAccessibility", "rich", true}),
                         [](const auto &info) { return std::string(info.param.name); });
