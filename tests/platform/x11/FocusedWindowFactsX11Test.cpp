// The focused window's facts on the test display, as the X server holds them for another
// program's window: its class, its program, and its title in the encodings programs set it
// in (xterm: Latin-1 where that holds the title, else compound text; the UTF-8 of most
// others is read by the session's tests of alacritty and Chromium). Our own windows are
// not described.
#include "platform/linux/X11FocusedWindowFacts.h"
#include "support/EventLoop.h"
#include "support/Printers.h"
#include "support/RequiredService.h"
#include "support/x11/X11TestClient.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

TEST(FocusedWindowFactsX11, AnotherProgramsWindowIsNamedInItsOwnEncoding)
{
    VELMO_REQUIRE_NONE_MISSING(missingX11Desktop());
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("xterm")));
    X11FocusedWindowFacts facts;
    {
        X11TestClient ours;
        EXPECT_EQ(facts.focusedWindowFacts(), std::nullopt) << "a window of this process is not described";
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    const QString titles[] = {
        "notes - plain",
        "Caf\u00e9 \u00f1 - Latin-1",
        // Compound text, switching to the sets that hold what Latin-1 cannot.
        "\u65e5\u672c \u2014 compound text",
        "\u00ab\u041e\u0442\u0447\u0451\u0442\u00bb \u2014 \u20ac 5",
    };
    for (const QString &title : titles) {
        SCOPED_TRACE(title.toStdString());
        QProcess xterm;
        xterm.setProcessEnvironment(environment);
        xterm.setStandardErrorFile(QProcess::nullDevice());
        xterm.start(QStringLiteral("xterm"),
                    {QStringLiteral("-title"), title, QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("60")});
        QString window;
        ASSERT_TRUE(waitUntil([&] { return !(window = windowOf(xterm.processId())).isEmpty(); }));
        ASSERT_TRUE(waitUntil([&] { return xdotool({"windowfocus", "--sync", window}); }));
        EXPECT_EQ(facts.focusedWindowFacts(), (WindowFacts{{"xterm", "XTerm"}, "xterm", title}));
    }
}
