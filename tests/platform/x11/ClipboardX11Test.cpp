// The X11 clipboard reading another program's data: whole, in every format, large data in
// increments; and an owner that stops answering costs the read its bounds while the main
// thread runs on.
#include "platform/linux/QtClipboard.h"
#include "support/EventLoop.h"
#include "support/MainThreadStalls.h"
#include "support/Printers.h"
#include "support/RequiredService.h"
#include "support/x11/ScriptedClipboardOwner.h"
#include "support/x11/X11TestClient.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <iostream>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

using Owner = ScriptedClipboardOwner;
using Formats = QList<std::pair<QByteArray, QByteArray>>;

class ClipboardX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto missing = missingX11Desktop())
            VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE(missing->toStdString());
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

    QtClipboard clipboard;
};

// Bytes that show their order and any part lost or repeated.
QByteArray numbered(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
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

TEST_F(ClipboardX11Test, AnOwnerThatStopsAnsweringCostsTheReadItsBoundsAndNeverTheMainThread)
{
    struct Case {
        const char *name;
        Owner::Answers answers;
        std::chrono::milliseconds bound;
    };
    const Case cases[] = {
        {"lists its formats, then never sends them", Owner::Answers::formatsOnly, QtClipboard::readBound},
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

TEST_F(ClipboardX11Test, OurOwnDataIsReadWithoutAskingTheServer)
{
    const ClipboardContents ours{{{"text/plain", "dictation"}, {"text/html", "<i>dictation</i>"}}};
    int taken = 0;
    clipboard.setDataTakenHandler([&taken] { ++taken; });
    clipboard.setContents(ours);
    EXPECT_EQ(readContents(), ours);
    EXPECT_EQ(readText(), QStringLiteral("dictation"));
    settle();
    EXPECT_EQ(taken, 0) << "our own reads are not another program taking our data";
}
