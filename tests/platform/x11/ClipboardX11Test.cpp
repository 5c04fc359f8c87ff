// The X11 clipboard reading another program's data: whole, in every format, large data in
// increments, a text listed under several names once and into about its own size of
// memory; an owner that stops answering costs the read its bounds while the main
// thread runs on; a large clipboard is read whole and served back to other programs
// without stalling the main thread; a paste offered to the focused program reaches it
// over any of its connections, and never another program, not even one the X server gave
// that program's client id once it closed; a change of the clipboard is a program's over
// any of its connections; and while the offer is on, and only then, the user's keys and
// clicks and the focus leaving are heard, our own keys not.
#include "platform/linux/QtClipboard.h"
#include "platform/linux/QtXcbConnection.h"
#include "platform/linux/XTestKeySynthesizer.h"
#include "platform/linux/X11SelectionReader.h"
#include "platform/linux/X11TypingTimes.h"
#include "platform/linux/X11WindowProcess.h"
#include "support/CapturedLog.h"
#include "support/EventLoop.h"
#include "support/MainThreadStalls.h"
#include "support/Printers.h"
#include "support/ProcessFigures.h"
#include "support/RequiredService.h"
#include "support/x11/ClipboardFixtures.h"
#include "support/x11/ScriptedClipboardOwner.h"
#include "support/x11/QtConnectionRawInput.h"
#include "support/x11/X11TestClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <gtest/gtest.h>

#include <xcb/res.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <set>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

using Owner = ScriptedClipboardOwner;
using Formats = QList<std::pair<QByteArray, QByteArray>>;

class ClipboardX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELMO_REQUIRE_NONE_MISSING(missingX11Desktop());
    }

    ClipboardContents readContents()
    {
        auto task = start([this](CancellationToken) { return clipboard.readContents(); });
        return finish(task).take();
    }
    std::optional<QString> readText()
    {
        auto task = start([this](CancellationToken) { return clipboard.readText(); });
        return finish(task).take();
    }
    std::optional<QString> readCopiedText()
    {
        auto task = start([this](CancellationToken) { return clipboard.readCopiedText(); });
        return finish(task).take();
    }
    // Once Qt has heard of what earlier tests left on the clipboard: our data goes there
    // with the time Qt last heard of, and the server takes no owner older than the last
    // change.
    void putOnTheClipboard(const ClipboardContents &contents)
    {
        settle();
        clipboard.setContents(contents);
    }

    QtClipboard clipboard;
};

// Reads `target` of the clipboard as another program, its bytes as they come; none when
// the owner refuses. On a busy desktop (`busy`): once the owner has announced data in
// increments, the X server is held (grabbed) for `busy` while the owner sends the first
// increment, as a busy server keeps it from taking the data in; then none too when the
// data did not come in increments.
std::optional<QByteArray> readAsAnotherProgram(const QByteArray &target, std::chrono::milliseconds busy = {})
{
    xcb_connection_t *xcb = xcb_connect(nullptr, nullptr);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb, &xcb_disconnect);
    const auto atom = [xcb](const QByteArray &name) {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(xcb, 0, uint16_t(name.size()), name.constData());
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(xcb_intern_atom_reply(xcb, cookie, nullptr),
                                                                        &free);
        return reply ? reply->atom : xcb_atom_t(XCB_NONE);
    };
    const xcb_atom_t clipboard = atom("CLIPBOARD"), wanted = atom(target), incr = atom("INCR"),
                     property = atom("VELMO_TEST_BUSY_READ");
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data;
    const xcb_window_t window = xcb_generate_id(xcb);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, XCB_CW_EVENT_MASK, &events);
    const auto takeProperty = [&](bool remove) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> value(
            xcb_get_property_reply(xcb, xcb_get_property(xcb, remove, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                         UINT32_MAX / 4),
                                   nullptr),
            &free);
        return value;
    };
    // Each wait for the owner ends with the connection or at the next event of the kind.
    const auto waitFor = [xcb](uint8_t type) {
        while (xcb_generic_event_t *event = xcb_wait_for_event(xcb)) {
            const bool found = (event->response_type & 0x7f) == type
                               && (type != XCB_PROPERTY_NOTIFY
                                   || reinterpret_cast<xcb_property_notify_event_t *>(event)->state
                                          == XCB_PROPERTY_NEW_VALUE);
            free(event);
            if (found)
                return true;
        }
        return false;
    };

    xcb_convert_selection(xcb, window, clipboard, wanted, property, XCB_CURRENT_TIME);
    xcb_flush(xcb);
    if (!waitFor(XCB_SELECTION_NOTIFY))
        return std::nullopt;
    const auto announcement = takeProperty(false);
    if (!announcement || announcement->type == XCB_NONE)
        return std::nullopt;
    if (announcement->type != incr && busy.count() > 0)
        return std::nullopt;
    if (announcement->type != incr)
        return QByteArray(static_cast<const char *>(xcb_get_property_value(announcement.get())),
                          xcb_get_property_value_length(announcement.get()));
    // Taking the announcement asks for the first increment, while nobody else is heard.
    xcb_grab_server(xcb);
    xcb_delete_property(xcb, window, property);
    xcb_flush(xcb);
    std::this_thread::sleep_for(busy);
    xcb_ungrab_server(xcb);
    xcb_flush(xcb);
    QByteArray data;
    for (;;) {
        if (!waitFor(XCB_PROPERTY_NOTIFY))
            return std::nullopt;
        const auto increment = takeProperty(true);
        if (!increment)
            return std::nullopt;
        const int length = xcb_get_property_value_length(increment.get());
        if (length == 0)
            return data;
        data.append(static_cast<const char *>(xcb_get_property_value(increment.get())), length);
    }
}

} // namespace

TEST_F(ClipboardX11Test, ReadsAnotherProgramsDataWholeInEveryFormat)
{
    const QByteArray image = numbered(5 * Owner::incrementSize + 123);
    struct Case {
        const char *name;
        Formats offered;
        ClipboardContents expected;
    };
    const Case cases[] = {
        {"text, a large image in increments and markup",
         {{"UTF8_STRING", "caption \xc3\xbc"}, {"image/png", image}, {"text/html", "<b>caption</b>"}},
         {{{"text/plain", "caption \xc3\xbc"}, {"image/png", image}, {"text/html", "<b>caption</b>"}}}},
        {"the best of several text targets, once",
         {{"STRING", "latin"}, {"TEXT", "text"}, {"UTF8_STRING", "utf-8"}, {"text/plain;charset=utf-8", "utf-8"}},
         {{{"text/plain", "utf-8"}, {"text/plain;charset=utf-8", "utf-8"}}}},
        {"Latin-1 text only", {{"STRING", "caf\xe9"}}, {{{"text/plain", "caf\xc3\xa9"}}}},
        {"an empty list", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner(c.offered, Owner::Answers::everything);
        ASSERT_TRUE(owner.ownsTheClipboard());
        EXPECT_EQ(readContents(), c.expected);
        std::optional<QString> text;
        for (const auto &[format, bytes] : c.expected.formats)
            if (format == QLatin1String("text/plain"))
                text = QString::fromUtf8(bytes);
        EXPECT_EQ(readText(), text);
    }
}

// EFL programs (terminology) offer text under its charset-qualified MIME name alone: that
// is still the text, and the contents keep it under its own name.
TEST_F(ClipboardX11Test, TextOfferedOnlyUnderItsMimeNameIsReadAsText)
{
    const Formats offered = {{"text/plain;charset=utf-8", "caf\xc3\xa9"}, {"application/x-elementary-markup", "<b>x</b>"}};
    Owner owner(offered, Owner::Answers::everything);
    ASSERT_TRUE(owner.ownsTheClipboard());
    EXPECT_EQ(readText(), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(readContents(), (ClipboardContents{{{"text/plain;charset=utf-8", "caf\xc3\xa9"},
                                                  {"application/x-elementary-markup", "<b>x</b>"}}}));
}

// Programs list their one text under several names (GTK: UTF8_STRING, COMPOUND_TEXT, TEXT,
// STRING, text/plain;charset=utf-8, text/plain). It is read once where the other names'
// bytes are the text's; a name that may hold it written otherwise is read as it is. Put
// back, every name gives another program what the owner gave.
TEST_F(ClipboardX11Test, ATextListedUnderSeveralNamesIsReadOnceAndEachNameComesBackAsItWas)
{
    const QByteArray ascii = numbered(3 * Owner::incrementSize).toBase64();
    struct Case {
        const char *name;
        Formats offered;
        // The names read as they are, beside UTF8_STRING and text/html.
        QList<QByteArray> readAsTheyAre;
    };
    const Case cases[] = {
        {"ASCII text, large, as GTK lists it",
         {{"UTF8_STRING", ascii}, {"COMPOUND_TEXT", ascii}, {"TEXT", ascii}, {"STRING", ascii},
          {"text/plain;charset=utf-8", ascii}, {"text/plain", ascii}, {"text/html", "<p>" + ascii}},
         {}},
        {"the MIME name listed first, as Chromium does",
         {{"text/plain;charset=utf-8", ascii}, {"UTF8_STRING", ascii}, {"text/html", "<p>" + ascii}},
         {}},
        {"Latin-1 text: compound text without a switch of sets",
         {{"UTF8_STRING", "caf\xc3\xa9 \xc2\xa0x"}, {"COMPOUND_TEXT", "caf\xe9 \xa0x"},
          {"text/plain;charset=utf-8", "caf\xc3\xa9 \xc2\xa0x"}, {"text/html", "<p>caf&eacute;"}},
         {}},
        {"CR line breaks, which GTK writes otherwise under the other names",
         {{"UTF8_STRING", "one\r\ntwo"}, {"COMPOUND_TEXT", "one\ntwo"}, {"text/plain;charset=utf-8", "one\ntwo"},
          {"text/html", "<p>one"}},
         {"COMPOUND_TEXT", "text/plain;charset=utf-8"}},
        {"no UTF8_STRING: text/plain may be GTK's ASCII, not the text",
         {{"text/plain;charset=utf-8", "caf\xc3\xa9"}, {"COMPOUND_TEXT", "caf\xe9"}, {"text/plain", "caf?"}},
         {"text/plain;charset=utf-8", "COMPOUND_TEXT", "text/plain"}},
        {"Japanese: compound text switches to a set of the owner's choice",
         {{"UTF8_STRING", "\xe6\x97\xa5\xe6\x9c\xac"}, {"COMPOUND_TEXT", "\x1b$(BF|K\\\x1b(B"},
          {"text/plain;charset=utf-8", "\xe6\x97\xa5\xe6\x9c\xac"}, {"text/html", "<p>ja"}},
         {"COMPOUND_TEXT"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardContents read;
        {
            Owner owner(c.offered, Owner::Answers::everything);
            ASSERT_TRUE(owner.ownsTheClipboard());
            read = readContents();
            for (const auto &[name, bytes] : c.offered) {
                const bool wholeRead = name == "UTF8_STRING" || name == "text/html" || c.readAsTheyAre.contains(name);
                EXPECT_EQ(owner.requestsFor(name), wholeRead ? 1 : 0) << name.toStdString();
            }
        }
        putOnTheClipboard(read);
        for (const auto &[name, bytes] : c.offered) {
            // Qt writes these from the text in its own way where it is not ASCII.
            if (QList<QByteArray>{"TEXT", "STRING", "text/plain"}.contains(name) && bytes != ascii)
                continue;
            std::optional<QByteArray> served;
            ASSERT_TRUE(runAsAnotherProgram([&] { served = readAsAnotherProgram(name); }));
            EXPECT_TRUE(served == bytes) << name.toStdString() << ": " << (served ? served->size() : -1) << " bytes, not "
                                         << bytes.size();
        }
    }
}

// A program that copied on a copy key may be too busy to list what it copied as soon as an
// owner should: its copy is waited for longer than any other read waits for an owner.
TEST_F(ClipboardX11Test, ACopyWhoseBusyOwnerListsItsFormatsLateIsStillRead)
{
    static_assert(Owner::busyFor > QtClipboard::ownerAnswerBound && Owner::busyFor < QtClipboard::copyOwnerAnswerBound);
    {
        Owner busy({{"UTF8_STRING", "other"}}, Owner::Answers::everythingOnceIdle);
        ASSERT_TRUE(busy.ownsTheClipboard());
        EXPECT_EQ(readText(), std::nullopt) << "any other read gives up";
    }
    Owner busy({{"UTF8_STRING", "selected"}, {"text/html", "<b>selected</b>"}}, Owner::Answers::everythingOnceIdle);
    ASSERT_TRUE(busy.ownsTheClipboard());
    EXPECT_EQ(readCopiedText(), QStringLiteral("selected"));
}

TEST_F(ClipboardX11Test, AnOwnerThatStopsAnsweringCostsTheReadItsBoundsAndNeverTheMainThread)
{
    struct Case {
        const char *name;
        Owner::Answers answers;
        std::chrono::milliseconds bound;
    };
    const Case cases[] = {
        {"lists its formats, then never sends them", Owner::Answers::formatsOnly, QtClipboard::readStallBound},
        {"never answers", Owner::Answers::nothing, QtClipboard::ownerAnswerBound},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            Owner owner({{"UTF8_STRING", "caption"}, {"image/png", "png"}, {"text/html", "<b>caption</b>"}}, c.answers);
            ASSERT_TRUE(owner.ownsTheClipboard());
            MainThreadStalls stalls;
            QElapsedTimer elapsed;
            elapsed.start();
            EXPECT_TRUE(readContents().isEmpty());
            const qint64 tookContents = elapsed.restart();
            EXPECT_EQ(readText(), std::nullopt);
            const qint64 tookText = elapsed.elapsed();
            const qint64 longestStall = stalls.longestMilliseconds();
            std::cout << "an owner that " << c.name << ": contents read in " << tookContents << " ms, text in "
                      << tookText << " ms; main thread's longest stall " << longestStall << " ms\n";

            // Each read ends at its bound (Qt alone waits 5 s per format, on the main thread);
            // the rest is slack for a loaded machine. The main loop runs on all the while.
            for (const qint64 took : {tookContents, tookText}) {
                EXPECT_GE(took, c.bound.count() - 10);
                EXPECT_LT(took, c.bound.count() + 1500);
            }
            EXPECT_LT(longestStall, 400);
            if (c.answers == Owner::Answers::formatsOnly)
                EXPECT_EQ(owner.dataRequests(), 2) << "one format asked for by each read, none after it hung";
        }
        // Its late answers cannot reach the next read.
        Owner next({{"UTF8_STRING", "next"}}, Owner::Answers::everything);
        ASSERT_TRUE(next.ownsTheClipboard());
        EXPECT_EQ(readText(), QStringLiteral("next"));
    }
}

TEST_F(ClipboardX11Test, DataBeyondTheSizeLimitIsLeftOutLoggedAndTheRestRead)
{
    struct Case {
        const char *name;
        QByteArray large;
        qsizetype limit;
    };
    const Case cases[] = {
        {"announced in increments", numbered(2 * 1024 * 1024), 1024 * 1024},
        {"sent at once", numbered(20 * 1024), 10 * 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // First, so that the formats after it are read after it was left out.
        Owner owner({{"image/png", c.large}, {"UTF8_STRING", "caption"}, {"text/html", "<b>caption</b>"}},
                    Owner::Answers::everything);
        ASSERT_TRUE(owner.ownsTheClipboard());
        CapturedLog log;
        X11SelectionReader reader;
        const std::optional<ClipboardContents> read =
            reader.read(X11SelectionReader::Formats::all, {std::chrono::seconds(5), std::chrono::seconds(5), c.limit});
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, (ClipboardContents{{{"text/plain", "caption"}, {"text/html", "<b>caption</b>"}}}));
        EXPECT_TRUE(CapturedLog::texts(QtCriticalMsg).join('\n').contains("image/png"))
            << CapturedLog::texts(QtCriticalMsg).join('\n').toStdString();
    }
}

// When the owner took the selection, in its own word: Qt's owner answers the TIMESTAMP
// target with the server time it took the clipboard at; an owner that refuses it gives no
// time, and the refusal costs no bound.
TEST_F(ClipboardX11Test, TheOwnersWordForWhenItTookTheSelectionIsReadAndARefusalGivesNone)
{
    putOnTheClipboard(ClipboardContents::plainText("mine"));
    std::optional<std::uint32_t> qtOwnersTime;
    ASSERT_TRUE(runAsAnotherProgram([&] { qtOwnersTime = X11SelectionReader().timestamp(QtClipboard::ownerAnswerBound); }));
    ASSERT_TRUE(qtOwnersTime.has_value());
    EXPECT_NE(*qtOwnersTime, std::uint32_t(XCB_CURRENT_TIME));

    Owner refusing({{"UTF8_STRING", "caption"}}, Owner::Answers::everything);
    ASSERT_TRUE(refusing.ownsTheClipboard());
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(X11SelectionReader().timestamp(QtClipboard::ownerAnswerBound), std::nullopt);
    EXPECT_LT(elapsed.elapsed(), QtClipboard::ownerAnswerBound.count());
}

TEST_F(ClipboardX11Test, OurOwnDataIsReadWithoutAskingTheServer)
{
    const ClipboardContents ours{{{"text/plain", "dictation"}, {"text/html", "<i>dictation</i>"}}};
    int taken = 0;
    clipboard.setDataTakenHandler([&taken](Clipboard::Reader) { ++taken; });
    putOnTheClipboard(ours);
    EXPECT_EQ(readContents(), ours);
    EXPECT_EQ(readText(), QStringLiteral("dictation"));
    settle();
    EXPECT_EQ(taken, 0) << "our own reads are not another program taking our data";
}

TEST_F(ClipboardX11Test, ALargeClipboardThatKeepsComingIsReadWholeWhileTheMainThreadRunsOn)
{
    // Sent steadily, but slower than a read bounded by its total time would wait.
    const LargeClipboard large;
    const std::uint64_t changesBefore = clipboard.changeCount();
    Owner owner(large.offered, Owner::Answers::everything, std::chrono::milliseconds(4));
    ASSERT_TRUE(owner.ownsTheClipboard());
    // Qt has heard that the clipboard is no longer ours (an earlier test's data).
    ASSERT_TRUE(waitUntil([&] { return clipboard.changeCount() != changesBefore; }));

    MainThreadStalls stalls;
    QElapsedTimer elapsed;
    elapsed.start();
    const ClipboardContents read = readContents();
    const qint64 took = elapsed.elapsed();
    const qint64 longestStall = stalls.longestMilliseconds();
    std::cout << "62 formats and a 32 MiB image sent steadily: read in " << took << " ms, main thread's longest stall "
              << longestStall << " ms\n";
    EXPECT_EQ(read.formats.size(), large.contents.formats.size());
    EXPECT_EQ(differenceBetween(large.contents, read), std::nullopt);
    // Read here, the main thread would wait out the whole transfer (seconds); the bound
    // leaves room for a loaded machine, as the other stall checks do.
    EXPECT_LT(longestStall, 400);
}

// A 32 MiB text listed under all its names costs about its own size in memory while it is
// read and held, not a copy for each name or for each step of its growth.
TEST_F(ClipboardX11Test, ALargeTextIsReadIntoAboutItsOwnSizeOfMemory)
{
    const QByteArray text = numbered(24 * 1024 * 1024).toBase64();
    Owner owner({{"UTF8_STRING", text}, {"COMPOUND_TEXT", text}, {"TEXT", text}, {"STRING", text},
                 {"text/plain;charset=utf-8", text}, {"text/plain", text}},
                Owner::Answers::everything);
    ASSERT_TRUE(owner.ownsTheClipboard());
    settle();
    // Where the kernel does not let the peak start afresh, what is held is still counted.
    const bool peakCounted = resetPeakResident();
    const double before = residentMegabytes();
    ClipboardContents read = readContents();
    const double peak = peakResidentMegabytes() - before;
    const double held = residentMegabytes() - before;
    const double size = double(text.size()) / (1024 * 1024);
    std::cout << "A " << size << " MiB text under six names: " << peak << " MB more at the peak of its read, " << held
              << " MB more once read\n";
    EXPECT_EQ(owner.dataRequests(), 1);
    EXPECT_EQ(differenceBetween({{{"text/plain", text}, {"COMPOUND_TEXT", text}, {"text/plain;charset=utf-8", text}}},
                                read),
              std::nullopt);
    // The text, and room for the parts on their way.
    if (residentMemoryIsOurs) {
        EXPECT_TRUE(!peakCounted || peak < size * 1.25 + 8) << peak << " MB";
        EXPECT_LT(held, size * 1.25 + 8);
    }
}

TEST_F(ClipboardX11Test, ALargeClipboardPutBackIsSentWholeWithoutStallingTheMainThread)
{
    const LargeClipboard large;
    putOnTheClipboard(large.contents);

    // Read whole by another program.
    std::optional<ClipboardContents> served;
    MainThreadStalls stalls;
    QElapsedTimer elapsed;
    elapsed.start();
    const bool finished = runAsAnotherProgram([&] { served = readWholeClipboard(); });
    const qint64 took = elapsed.elapsed();
    const qint64 longestStall = stalls.longestMilliseconds();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(differenceBetween(large.contents, *served), std::nullopt);

    // And by one on a desktop whose X server is busy while the image is sent.
    const std::chrono::milliseconds busy(800);
    std::optional<QByteArray> servedBusy;
    MainThreadStalls busyStalls;
    const bool finishedBusy = runAsAnotherProgram([&] { servedBusy = readAsAnotherProgram("image/png", busy); });
    const qint64 busyStall = busyStalls.longestMilliseconds();
    ASSERT_TRUE(finishedBusy);
    EXPECT_TRUE(servedBusy == large.image) << (servedBusy ? servedBusy->size() : -1) << " bytes";

    std::cout << "62 formats and a 32 MiB image of ours: sent in " << took << " ms, main thread's longest stall "
              << longestStall << " ms; with the X server busy for " << busy.count() << " ms: " << busyStall << " ms\n";
    // The main thread runs on all the while; it would wait out the busy server if it sent
    // the data itself.
    EXPECT_LT(longestStall, 400);
    EXPECT_LT(busyStall, busy.count() / 2);
}

// A program may read the clipboard over another X connection than its window's (alacritty
// does): a paste offered to the focused program reaches it over that one too, never the
// data left there for the others.
TEST_F(ClipboardX11Test, AnOfferReachesTheFocusedProgramOverAnyOfItsConnections)
{
    // A window on a connection of its own, in this process; the read comes over a third.
    X11TestClient focusedProgram;
    focusedProgram.focus();
    settle();
    ASSERT_TRUE(clipboard.offerToFocusedProgram(QStringLiteral("dictation"),
                                                ClipboardContents::plainText(QStringLiteral("USERCLIP"))));
    EXPECT_FALSE(clipboard.offeredProgramAsked());
    int told = 0;
    clipboard.setOfferAskedHandler([&told] { ++told; });

    std::optional<ClipboardContents> read;
    ASSERT_TRUE(runAsAnotherProgram([&] { read = readWholeClipboard(); }));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, ClipboardContents::plainText(QStringLiteral("dictation")));
    EXPECT_TRUE(clipboard.offeredProgramAsked());
    // Told once, for the first of the read's requests (its list of formats, then the text).
    EXPECT_TRUE(waitUntil([&told] { return told > 0; }));
    settle();
    EXPECT_EQ(told, 1);
    clipboard.setOfferAskedHandler({});
}

namespace {

// The base ids of the X server's clients now (each client's ids share it).
std::set<std::uint32_t> clientBases(xcb_connection_t *connection)
{
    std::set<std::uint32_t> bases;
    std::unique_ptr<xcb_res_query_clients_reply_t, decltype(&free)> clients(
        xcb_res_query_clients_reply(connection, xcb_res_query_clients(connection), nullptr), &free);
    if (!clients)
        return bases;
    for (auto it = xcb_res_query_clients_clients_iterator(clients.get()); it.rem > 0; xcb_res_client_next(&it))
        bases.insert(it.data->resource_base);
    return bases;
}

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// Connections that take every free client slot of the server: the server gives a new
// program the lowest free one, so the next program takes the slot after all those in use,
// and once it has closed, the program after it takes that same slot.
std::vector<Connection> takeTheFreeClientSlots()
{
    std::vector<Connection> taken;
    for (int i = 0; i < 256; ++i) {
        taken.emplace_back(xcb_connect(nullptr, nullptr), &xcb_disconnect);
        const std::uint32_t base = xcb_get_setup(taken.back().get())->resource_id_base;
        const std::set<std::uint32_t> bases = clientBases(taken.back().get());
        if (bases.empty() || base >= *bases.rbegin())
            break;
    }
    return taken;
}

// The test's target program (tests/support/targetapp), another process with a window of
// its own that says when it has the focus and reads the clipboard when asked.
class OtherProgram {
public:
    explicit OtherProgram(QStringList arguments = {})
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VELMO_TEST_TARGET_APP), arguments);
    }
    ~OtherProgram() { close(); }

    bool waitUntilFocused()
    {
        return waitUntil([this] { return m_lines.contains(QStringLiteral("ready")); });
    }
    // The plain text it reads from the clipboard.
    std::optional<QString> clipboardText()
    {
        const qsizetype before = m_lines.size();
        m_process.write("clipboard\n");
        std::optional<QString> answer;
        waitUntil([&] {
            for (qsizetype i = before; i < m_lines.size(); ++i) {
                if (m_lines[i].startsWith(QLatin1String("clipboard")))
                    answer = m_lines[i];
            }
            return answer.has_value();
        });
        if (!answer)
            return std::nullopt;
        for (const QString &entry : answer->mid(10).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (entry.startsWith(QLatin1String("text/plain=")))
                return QString::fromUtf8(QByteArray::fromBase64(entry.mid(11).toLatin1()));
        }
        return QString();
    }
    void close()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Asked to end (SIGTERM), as the desktop asks a program at logout.
    void terminate()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    // Whether its body came to hold `text`.
    bool waitUntilPasted(const QString &text)
    {
        return waitUntil([&] {
            return std::any_of(m_lines.begin(), m_lines.end(), [&](const QString &each) {
                return each.startsWith(QLatin1String("text body "))
                       && QByteArray::fromBase64(each.toUtf8().mid(10)).contains(text.toUtf8());
            });
        });
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace

// A client id outlives its program: once the program a paste is offered to has closed, the
// X server gives its id to the next program that connects. That program reads the user's
// clipboard, never the dictation.
TEST_F(ClipboardX11Test, AClosedProgramsClientIdGivenToAnotherProgramNeverGetsTheOffer)
{
    xcb_connection_t *qt = qtXcbConnection();
    const std::uint32_t clientMask = ~xcb_get_setup(qt)->resource_id_mask;
    const std::vector<Connection> slotsTaken = takeTheFreeClientSlots();
    auto focused = std::make_unique<OtherProgram>();
    ASSERT_TRUE(focused->waitUntilFocused());
    settle();
    const std::optional<xcb_window_t> focusedWindow = x11FocusedWindow(qt);
    ASSERT_TRUE(focusedWindow);
    const std::optional<std::uint32_t> client = *focusedWindow & clientMask;
    ASSERT_TRUE(clipboard.offerToFocusedProgram(QStringLiteral("dictation"),
                                                ClipboardContents::plainText(QStringLiteral("USERCLIP"))));
    // It may answer from what it read before until it hears of the new owner.
    EXPECT_TRUE(waitUntil([&] { return focused->clipboardText() == QStringLiteral("dictation"); }));

    focused.reset();
    ASSERT_TRUE(waitUntil([&] { return !clientBases(qt).contains(*client); })) << "the server saw it close";
    OtherProgram next;
    ASSERT_TRUE(next.waitUntilFocused());
    const QString window = windowOf(next.pid());
    ASSERT_FALSE(window.isEmpty());
    ASSERT_EQ(window.toUInt() & clientMask, *client) << "the next program has the closed one's client id";
    std::optional<QString> read;
    EXPECT_TRUE(waitUntil([&] { return !(read = next.clipboardText()).value_or(QString()).isEmpty(); }));
    EXPECT_EQ(read, QStringLiteral("USERCLIP"));
}

// A program is its process: one that copies over another X connection than its window's
// (LibreOffice does) made the change; another process did not.
TEST_F(ClipboardX11Test, AChangeIsTheFocusedProgramsOverAnyOfItsConnectionsNotAnotherProcesses)
{
    X11TestClient focusedProgram;
    focusedProgram.focus();
    settle();
    const std::optional<Clipboard::ProgramId> asked = clipboard.focusedProgram();
    ASSERT_TRUE(asked);
    // Whether each change heard was the focused program's.
    auto changes = std::make_shared<std::vector<std::optional<bool>>>();
    clipboard.setChangedHandler([this, changes, asked] { changes->push_back(clipboard.changedBy(*asked)); });

    // This process's copy, over a connection of its own.
    ScriptedClipboardOwner sameProgram({{"UTF8_STRING", "selected word"}}, ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(waitUntil([&] { return changes->size() == 1; }));
    EXPECT_EQ(changes->at(0), true);

    OtherProgram another({QStringLiteral("--own-clipboard")});
    ASSERT_TRUE(waitUntil([&] { return changes->size() == 2; }));
    EXPECT_EQ(changes->at(1), false);
}

// While a paste is offered, the clipboard hears the user paste (a paste key, a middle click,
// a click in a menu, which is an override-redirect window like the test client's) or move
// the focus away from the window that had it, each as it comes. Typing on, other shortcuts
// and clicks, and our own paste keys are not heard, nor is anything once the offer has ended.
TEST_F(ClipboardX11Test, AnOfferHearsTheUsersPastesAndFocusChangesButNotTypingNorOurKeys)
{
    using Action = Clipboard::UserAction;
    std::vector<Action> heard;
    clipboard.setUserActedHandler([&](Action action) { heard.push_back(action); });
    X11TestClient another;
    X11TestClient focusedProgram;
    focusedProgram.focus();
    settle();
    ASSERT_TRUE(clipboard.offerToFocusedProgram(QStringLiteral("dictation"),
                                                ClipboardContents::plainText(QStringLiteral("USERCLIP"))));

    XTestKeySynthesizer ours;
    for (const EditShortcut key : {EditShortcut::paste, EditShortcut::terminalPaste, EditShortcut::selectionPaste})
        ASSERT_TRUE(ours.send(key));
    ASSERT_TRUE(waitUntil([&] { return focusedProgram.received().contains(QLatin1String("-ff63")); }, 5000)) // Insert
        << focusedProgram.received().toStdString();

    struct Step {
        const char *name;
        QStringList xdotool;
        std::optional<Action> heard;
    };
    // The client's window spans (0, 0) to (200, 100); nothing is at (900, 600) but the root.
    const Step steps[] = {
        {"typing", {"type", "--delay", "10", "ab V"}, std::nullopt},
        {"Return", {"key", "Return"}, std::nullopt},
        {"Shift", {"key", "shift"}, std::nullopt},
        {"Ctrl+A", {"key", "ctrl+a"}, std::nullopt},
        {"Ctrl+Alt+V", {"key", "ctrl+alt+v"}, std::nullopt},
        {"Insert", {"key", "Insert"}, std::nullopt},
        {"a click", {"mousemove", "--sync", "900", "600", "click", "1"}, std::nullopt},
        {"a right click", {"click", "3"}, std::nullopt},
        {"Ctrl+V", {"key", "ctrl+v"}, Action::pasted},
        {"Ctrl+Shift+V", {"key", "ctrl+shift+v"}, Action::pasted},
        {"Shift+Insert", {"key", "shift+Insert"}, Action::pasted},
        {"a middle click", {"click", "2"}, Action::pasted},
        {"a click in a menu", {"mousemove", "--sync", "50", "50", "click", "1"}, Action::pasted},
    };
    std::vector<Action> expected;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(xdotool(step.xdotool));
        if (!step.heard)
            continue;
        // Heard in order: anything the steps before it made heard comes first.
        expected.push_back(*step.heard);
        EXPECT_TRUE(waitUntil([&] { return heard.size() >= expected.size(); }));
        EXPECT_EQ(heard, expected);
    }
    another.focus();
    expected.push_back(Action::focusLeft);
    EXPECT_TRUE(waitUntil([&] { return heard.size() >= expected.size(); }));
    EXPECT_EQ(heard, expected);

    clipboard.setText(QStringLiteral("after"));
    xdotool({"key", "ctrl+v"});
    xdotool({"click", "2"});
    settle();
    EXPECT_EQ(heard, expected) << "nothing once the offer has ended";
    clipboard.setUserActedHandler({});
}

// What the user's typing in another program wakes of ours, while `keys` keys go in at 40 a
// second: the main thread's wake-ups, all our threads', and those of the thread that reads
// the user's input (none when there is none), the main thread running its event loop alone
// meanwhile.
struct TypingCost {
    double mainThread = 0;
    double all = 0;
    double reader = 0;
};
TypingCost typingElsewhere(X11TestClient &elsewhere, int keys)
{
    elsewhere.focus();
    settle();
    const double mainBefore = callingThreadWakeUps();
    const double allBefore = processWakeUps();
    const double readerBefore = threadWakeUps("Velmo.UserInput");
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("25"), QString(keys, QLatin1Char('k'))});
    QEventLoop running;
    QObject::connect(&xdotool, &QProcess::finished, &running, &QEventLoop::quit);
    if (xdotool.state() != QProcess::NotRunning)
        running.exec();
    const double readerAfter = threadWakeUps("Velmo.UserInput");
    const TypingCost cost{callingThreadWakeUps() - mainBefore, processWakeUps() - allBefore,
                          readerBefore < 0 || readerAfter < 0 ? 0 : readerAfter - readerBefore};
    EXPECT_EQ(xdotool.exitCode(), 0);
    settle();
    return cost;
}

// While an offer watches the user, their typing in another program wakes one thread of
// ours once a key, never the main thread, and none of it reaches the Qt connection: with
// the typing times the app always keeps, the same thread as with no offer, no more often; a
// modifier the user held before the offer began still makes the next V a paste. Whatever
// ends the offer ends the watch, and the typing wakes nothing of ours again: our own write,
// another program's copy, the program it was made to closed or killed once its paste took
// the words. Each figure is set against the same typing with no offer, in the same run.
TEST_F(ClipboardX11Test, AnOffersWatchOnTheUsersTypingWakesOneThreadOfOursAndEndsWithTheOffer)
{
    using Action = Clipboard::UserAction;
    std::vector<Action> heard;
    clipboard.setUserActedHandler([&](Action action) { heard.push_back(action); });
    QtConnectionRawInput rawInput;
    X11TestClient elsewhere;
    constexpr int keys = 40;
    typingElsewhere(elsewhere, keys); // the first xdotool of the run costs more
    const TypingCost none = typingElsewhere(elsewhere, keys);
    std::cout << "no offer: main thread " << none.mainThread << ", all threads " << none.all << " wake-ups for "
              << keys << " keys" << std::endl;
    // Below a quarter of a wake-up a key: nothing of ours hears the keys.
    const auto hearsNothing = [&](const TypingCost &cost) {
        return cost.mainThread <= none.mainThread + keys / 4 && cost.all <= none.all + keys / 4;
    };
    auto typingTimes = std::make_unique<X11TypingTimes>();
    const TypingCost typed = typingElsewhere(elsewhere, keys);
    std::cout << "no offer, typing times: main thread " << typed.mainThread << ", all threads " << typed.all
              << ", the reader " << typed.reader << std::endl;
    EXPECT_GE(typed.reader, keys / 2) << "the typing times heard no keys";

    X11TestClient focusedProgram;
    focusedProgram.focus();
    settle();
    focusedProgram.fakeKey(0xffe3, true); // Control_L, held from before the offer
    ASSERT_TRUE(clipboard.offerToFocusedProgram(QStringLiteral("dictation"),
                                                ClipboardContents::plainText(QStringLiteral("USERCLIP"))));
    focusedProgram.fakeKey('v', true);
    focusedProgram.fakeKey('v', false);
    focusedProgram.fakeKey(0xffe3, false);
    EXPECT_TRUE(waitUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<Action>{Action::pasted});

    const TypingCost watched = typingElsewhere(elsewhere, keys);
    std::cout << "offer on, typing times: main thread " << watched.mainThread << ", all threads " << watched.all
              << ", the reader " << watched.reader << std::endl;
    EXPECT_LE(watched.mainThread, typed.mainThread + keys / 4) << "the main thread woke for the keys";
    EXPECT_GE(watched.reader, keys / 2) << "the keys were not heard";
    EXPECT_LE(watched.all, typed.all + keys / 4) << "the offer's watch woke a thread of ours for the keys";

    // The watch alone goes on hearing the keys once the typing times are gone.
    typingTimes.reset();
    const TypingCost alone = typingElsewhere(elsewhere, keys);
    std::cout << "offer on alone: main thread " << alone.mainThread << ", all threads " << alone.all << std::endl;
    EXPECT_LE(alone.mainThread, none.mainThread + keys / 4) << "the main thread woke for the keys";
    EXPECT_GE(alone.all, none.all + keys / 2) << "the watch heard the keys";
    EXPECT_LE(alone.all, none.all + keys * 3 / 2) << "more than one thread woke for each key";
    EXPECT_EQ(rawInput.heard(), 0) << "raw input reached the Qt connection";

    clipboard.setText(QStringLiteral("after"));
    EXPECT_TRUE(hearsNothing(typingElsewhere(elsewhere, keys))) << "after our own write";

    // The offer made to another process, whose paste (our paste key) takes the words.
    struct Ending {
        const char *name;
        std::function<void(OtherProgram &)> end;
    };
    const Ending endings[] = {
        {"another program copies",
         [this](OtherProgram &) {
             const std::uint64_t changes = clipboard.changeCount();
             Owner copy({{"UTF8_STRING", "copied elsewhere"}}, Owner::Answers::everything);
             ASSERT_TRUE(waitUntil([&] { return clipboard.changeCount() != changes; }));
         }},
        {"its program closed", [](OtherProgram &program) { program.terminate(); }},
        {"its program killed", [](OtherProgram &program) { program.close(); }},
    };
    XTestKeySynthesizer ours;
    for (const Ending &ending : endings) {
        SCOPED_TRACE(ending.name);
        OtherProgram program;
        ASSERT_TRUE(program.waitUntilFocused());
        settle();
        ASSERT_TRUE(clipboard.offerToFocusedProgram(QStringLiteral("dictation"),
                                                    ClipboardContents::plainText(QStringLiteral("USERCLIP"))));
        ASSERT_TRUE(ours.send(EditShortcut::paste));
        ASSERT_TRUE(program.waitUntilPasted(QStringLiteral("dictation")));
        ending.end(program);
        settle();
        const TypingCost after = typingElsewhere(elsewhere, keys);
        EXPECT_TRUE(hearsNothing(after)) << "main thread " << after.mainThread << ", all threads " << after.all;
    }
    clipboard.setUserActedHandler({});
}

// Once an offer follows the focus, the program that has the keyboard focus as it reads gets
// the dictation, and the program it was made to still does; any other program reads the
// user's clipboard. Each read is told, with whose it was.
TEST_F(ClipboardX11Test, AnOfferThatFollowsTheFocusReachesTheProgramThatHasItAsItReads)
{
    std::vector<Clipboard::Reader> taken;
    clipboard.setDataTakenHandler([&](Clipboard::Reader reader) { taken.push_back(reader); });
    OtherProgram first;
    OtherProgram second;
    ASSERT_TRUE(first.waitUntilFocused());
    ASSERT_TRUE(second.waitUntilFocused());
    const auto focus = [](const OtherProgram &program) {
        const QString window = windowOf(program.pid());
        return !window.isEmpty() && xdotool({"windowfocus", "--sync", window});
    };
    ASSERT_TRUE(focus(first));
    settle();
    const QString users = QStringLiteral("USERCLIP");
    ASSERT_TRUE(clipboard.offerToFocusedProgram(QStringLiteral("dictation"), ClipboardContents::plainText(users)));
    // It may answer from what it read before until it hears of the new owner.
    EXPECT_TRUE(waitUntil([&] { return first.clipboardText() == QStringLiteral("dictation"); }));
    ASSERT_TRUE(focus(second));
    EXPECT_EQ(second.clipboardText(), users) << "before the offer follows the focus";

    clipboard.offerFollowsTheFocus();
    // What each read was told as: the reads before are told by now.
    const auto toldAs = [&](Clipboard::Reader reader) {
        const bool told = waitUntil([&] { return !taken.empty(); })
                          && std::all_of(taken.begin(), taken.end(), [&](auto each) { return each == reader; });
        taken.clear();
        return told;
    };
    settle();
    taken.clear();
    EXPECT_EQ(second.clipboardText(), QStringLiteral("dictation"));
    EXPECT_TRUE(toldAs(Clipboard::Reader::focusedProgram));
    EXPECT_EQ(first.clipboardText(), QStringLiteral("dictation")) << "the program it was made to";
    EXPECT_TRUE(toldAs(Clipboard::Reader::offeredProgram));
    std::optional<ClipboardContents> read;
    ASSERT_TRUE(runAsAnotherProgram([&] { read = readWholeClipboard(); }));
    EXPECT_EQ(read, ClipboardContents::plainText(users));
    settle();
    EXPECT_TRUE(taken.empty()) << "another program's read is not the offer's";
    clipboard.setDataTakenHandler({});
}
