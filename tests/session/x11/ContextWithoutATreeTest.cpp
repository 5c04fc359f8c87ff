// The context of programs that build no accessibility tree, or do not answer for it in time,
// on the test display: what the X server says of their window names the program and the
// window, by the names their trees give where they have one, and with local paths cut to
// their base names.
#include "GtkFieldTarget.h"
#include "TargetProgram.h"

#include "support/Printers.h"
#include "support/x11/X11TestClient.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// The context's keys that name the program and its window.
FocusedContext namesIn(const FocusedContext &context)
{
    FocusedContext names;
    for (const char *key : {"appName", "bundleId", "windowTitle"}) {
        if (context.contains(key))
            names.insert(key, context.value(key));
    }
    return names;
}

// What a session's start reads of the focused program: the selection, and the context with it.
FocusedContext namesAtASessionStart(RealDesktop &desktop)
{
    desktop.selectedText();
    return namesIn(desktop.service.captureContext());
}

// A program started with its own window.
class WindowedProgram {
public:
    WindowedProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, arguments);
    }
    ~WindowedProgram()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Waits until its window shows and has a title with `titled` in it, then gives it the focus.
    bool focusOnceTitled(const QString &titled)
    {
        QString window;
        return waitUntil([&] {
            window = windowOf(m_process.processId());
            return !window.isEmpty() && nameOf(window).contains(titled);
        }) && waitUntil([&] { return xdotool({"windowfocus", "--sync", window}); });
    }

private:
    static QString nameOf(const QString &window)
    {
        QProcess name;
        name.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
        name.waitForFinished(10000);
        return QString::fromUtf8(name.readAllStandardOutput());
    }

    QProcess m_process;
};

} // namespace

// Programs people write in that build no tree here: terminals, and Chromium unless told to.
TEST(ContextWithoutATree, ProgramsAreNamedByTheirWindow)
{
    VELMO_REQUIRE_NONE_MISSING(missingDesktop());
    VELMO_REQUIRE_NONE_MISSING(missingX11Desktop());
    QTemporaryDir folder;
    const QString notes = folder.filePath(QStringLiteral("notes.txt"));
    QFile page(folder.filePath(QStringLiteral("notes.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<title>Notes</title><textarea>Dear Bob</textarea>");
    page.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // alacritty draws with OpenGL, which Xvfb has only in software.
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    // Titles given in UTF-8.
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    const QString report = folder.path() + QStringLiteral("/Ana's \u0444\u0430\u0439\u043b\u044b (old)/")
        + QStringLiteral("\u043e\u0442\u0447\u0451\u0442.txt");

    struct Case {
        QString program;
        QStringList arguments;
        QString title; // what its title shows once it is up
        FocusedContext expected;
    };
    const QStringList sleeping = {QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("300")};
    const Case cases[] = {
        // xterm's title is WM_NAME alone, in Latin-1.
        {"xterm", QStringList{"-title", notes + " - xterm"} + sleeping, "xterm",
         {{"appName", "XTerm"}, {"bundleId", "xterm"}, {"windowTitle", "notes.txt - xterm"}}},
        // In compound text where Latin-1 cannot hold it.
        {"xterm", QStringList{"-title", "\u00abReport\u00bb|" + report + " \u2014 xterm"} + sleeping, "xterm",
         {{"appName", "XTerm"},
          {"bundleId", "xterm"},
          {"windowTitle", "\u00abReport\u00bb|\u043e\u0442\u0447\u0451\u0442.txt \u2014 xterm"}}},
        {"alacritty", QStringList{"--title", notes + " \u2014 alacritty"} + sleeping, "alacritty",
         {{"appName", "Alacritty"}, {"bundleId", "alacritty"}, {"windowTitle", "notes.txt \u2014 alacritty"}}},
        // Its instance name holds the profile's path: the class names it.
        {"chromium",
         {"--no-sandbox", "--no-first-run", "--password-store=basic", "--user-data-dir=" + folder.filePath("profile"),
          QUrl::fromLocalFile(page.fileName()).toString()},
         "Notes - Chromium",
         {{"appName", "Chromium"}, {"bundleId", "chromium"}, {"windowTitle", "Notes - Chromium"}}},
    };
    // As the application reads the tree: on a worker.
    RealDesktop desktop(Executor::create(QStringLiteral("Velmo.Test.TreeReads")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        VELMO_REQUIRE_NONE_MISSING(missingProgram(c.program));
        WindowedProgram program(c.program, c.arguments, environment);
        ASSERT_TRUE(program.focusOnceTitled(c.title));
        EXPECT_EQ(namesAtASessionStart(desktop), c.expected);
    }
}

// The backend sees a program by one name whether its tree answered or not: a GTK program
// without its accessibility bridge, and a Qt program too busy to answer for its tree within
// a session start's bound, as the LibreOffice document often is.
TEST(ContextWithoutATree, AProgramIsNamedAlikeWithItsTreeAndWithout)
{
    VELMO_REQUIRE_NONE_MISSING(missingDesktop());
    VELMO_REQUIRE_NONE_MISSING(missingGtk());
    QTemporaryDir folder;
    const QString title = folder.filePath(QStringLiteral("notes.txt")) + QStringLiteral(" - Mousepad");
    RealDesktop desktop(Executor::create(QStringLiteral("Velmo.Test.TreeReads")));
    {
        FocusedContext withItsTree;
        {
            GtkFieldTarget editor({"--title", title});
            ASSERT_TRUE(editor.waitUntilFrontmost(desktop.tree, desktop.treeReads));
            withItsTree = namesAtASessionStart(desktop);
        }
        EXPECT_EQ(withItsTree.value("windowTitle"), QStringLiteral("notes.txt - Mousepad"));
        QProcessEnvironment withoutBridge = QProcessEnvironment::systemEnvironment();
        withoutBridge.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        GtkFieldTarget editor({"--title", title}, withoutBridge);
        ASSERT_TRUE(editor.waitUntilReady());
        EXPECT_EQ(namesAtASessionStart(desktop), withItsTree) << "GTK";
    }
    {
        TargetProgram composer({"--focus", "subject"});
        ASSERT_TRUE(composer.waitUntilFrontmost(desktop.tree)) << composer.lines().join('\n').toStdString();
        const FocusedContext withItsTree = namesAtASessionStart(desktop);
        EXPECT_EQ(withItsTree, (FocusedContext{{"appName", "Mail Composer"},
                                               {"bundleId", "velmo_test_target"},
                                               {"windowTitle", QStringLiteral("New Message \u2014 Mail")}}));
        ASSERT_TRUE(composer.hang(20));
        EXPECT_EQ(namesAtASessionStart(desktop), withItsTree) << "Qt, not answering";
    }
}
