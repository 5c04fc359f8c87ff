// Editors people use, on the test display, each on a file of its own in a home of its own
// (their settings there too, so nothing another test left shows): Geany and Kate, with the
// terminal tab or panel they offer. What the editor in front holds is read by saving it.
#pragma once

#include "ProgramWindows.h"
#include "TargetProgram.h"

#include "platform/linux/QtXcbConnection.h"
#include "support/x11/X11TestClient.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <optional>

#include <signal.h>

namespace Velmo::Testing {

// The editor in front saves (Ctrl+S) `path`; its first line then.
inline QString firstLineSavedAs(const QString &path)
{
    EXPECT_TRUE(xdotool({"key", "ctrl+s"}));
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readLine()).chopped(1) : QString();
}

// Saves `path` until its first line is `expected`; the line it has.
inline QString firstLineOnceSavedAs(const QString &path, const QString &expected)
{
    QString line;
    waitUntil([&] { return (line = firstLineSavedAs(path)) == expected; }, 20000);
    return line;
}

// The same for the last line (the end of a file that ends in a line break is none).
inline QString lastLineOnceSavedAs(const QString &path, const QString &expected)
{
    QString line;
    waitUntil([&] {
        EXPECT_TRUE(xdotool({"key", "ctrl+s"}));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QString text = QString::fromUtf8(file.readAll());
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        line = text.section(QLatin1Char('\n'), -1);
        return line == expected;
    }, 20000);
    return line;
}

// The toolbar the user keeps: the one the editor comes with, or one with Cut, Copy and
// Paste, as a user adds them.
enum class Toolbar { asInstalled, withPaste };

// An editor's environment: `shell`'s, and its settings, data and cache under its home.
inline QProcessEnvironment editorEnvironment(const ShellRecord &shell)
{
    QProcessEnvironment environment = shell.environment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), shell.path(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), shell.path(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), shell.path(QStringLiteral(".cache")));
    return environment;
}

// Writes `text` to the file at `path`, making its folders.
inline void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
}

// Geany on a file whose first line is `firstLine`: an editor with a terminal tab, whose
// program holds a pseudo-terminal whatever has its focus.
class Geany {
public:
    explicit Geany(const QString &firstLine, Toolbar toolbar = Toolbar::asInstalled)
    {
        writeFile(file(), (firstLine + QLatin1Char('\n')).toUtf8());
        // Its toolbar as the user sets it in Geany's toolbar editor, which writes this file.
        if (toolbar == Toolbar::withPaste)
            writeFile(shell.path(QStringLiteral("config/ui_toolbar.xml")), R"(<ui>
  <toolbar name='GeanyToolbar'>
    <toolitem action='New'/>
    <toolitem action='Open'/>
    <toolitem action='Save'/>
    <separator/>
    <toolitem action='Cut'/>
    <toolitem action='Copy'/>
    <toolitem action='Paste'/>
  </toolbar>
</ui>
)");
        m_process.setProcessEnvironment(editorEnvironment(shell));
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("geany"), {QStringLiteral("--config"), shell.path(QStringLiteral("config")),
                                                  QStringLiteral("--new-instance"), this->file()});
    }
    ~Geany()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    qint64 pid() const { return m_process.processId(); }

    // Activates its window and waits until the tree shows it is the active program.
    bool activate(AtspiAccessibilityTree &tree)
    {
        QString window;
        if (!waitUntil([&] { return !(window = windowOf(m_process.processId())).isEmpty(); }))
            return false;
        if (!waitUntil([&] { return xdotool({"windowactivate", "--sync", window}); }))
            return false;
        return waitUntil([&] { return frontmostBundleId(tree) == QLatin1String("geany"); });
    }

    // Saves the file until its first line is `expected` (a paste Geany has asked for may
    // land after a save); the line it has.
    QString firstLineOnceSaved(const QString &expected) { return firstLineOnceSavedAs(file(), expected); }
    QString lastLineOnceSaved(const QString &expected) { return lastLineOnceSavedAs(file(), expected); }

    ShellRecord shell;

private:
    QString file() const { return shell.path(QStringLiteral("notes.txt")); }

    QProcess m_process;
};

// While it lives, the X root window does not name the accessibility bus (the AT_SPI_BUS
// property, which Qt 5 programs join whenever it is there): a program started meanwhile on
// a session bus of its own finds no accessibility bus, as on a desktop without one.
class AccessibilityBusHidden {
public:
    AccessibilityBusHidden()
        : m_connection(qtXcbConnection())
    {
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::strlen("AT_SPI_BUS"), "AT_SPI_BUS"), nullptr);
        if (!atom)
            return;
        m_atom = atom->atom;
        free(atom);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_property.reset(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, m_root, m_atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
        xcb_delete_property(m_connection, m_root, m_atom);
        xcb_flush(m_connection);
    }
    ~AccessibilityBusHidden()
    {
        if (!m_property || m_property->type == XCB_NONE)
            return;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_atom, m_property->type, m_property->format,
                            xcb_get_property_value_length(m_property.get()) / (m_property->format / 8),
                            xcb_get_property_value(m_property.get()));
        xcb_flush(m_connection);
    }
    AccessibilityBusHidden(const AccessibilityBusHidden &) = delete;
    AccessibilityBusHidden &operator=(const AccessibilityBusHidden &) = delete;

private:
    xcb_connection_t *m_connection;
    xcb_atom_t m_atom = XCB_NONE;
    xcb_window_t m_root = XCB_NONE;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> m_property{nullptr, &free};
};

// Kate on a file whose first line is `firstLine`, with or without its accessibility tree:
// an editor whose terminal panel (Konsole's part) holds a pseudo-terminal whatever has the
// focus, and which keeps a selection the user dropped as its PRIMARY selection.
class Kate {
public:
    enum Tree { withItsTree, withoutATree };

    Kate(const QString &firstLine, Tree tree, Toolbar toolbar = Toolbar::asInstalled)
        : m_tree(tree)
    {
        writeFile(file(), (firstLine + QLatin1Char('\n')).toUtf8());
        // The editor's part of the toolbar as the user sets it in Kate's toolbar dialog: a
        // file of an older version than the installed one keeps its toolbars, and takes the
        // rest (the menus) from the installed one.
        if (toolbar == Toolbar::withPaste)
            writeFile(shell.path(QStringLiteral(".local/share/kxmlgui5/katepart/katepart5ui.rc")),
                      R"(<!DOCTYPE gui SYSTEM "kpartgui.dtd">
<gui name="katepart" version="1">
  <ToolBar name="mainToolBar" noMerge="1">
    <text>Main Toolbar</text>
    <Action name="edit_cut"/>
    <Action name="edit_copy"/>
    <Action name="edit_paste"/>
  </ToolBar>
</gui>
)");
        // Saving, which reads it back, leaves the text as it was: Kate's default adds a line
        // at the end, where a right click below the text would put the cursor.
        writeFile(shell.path(QStringLiteral(".config/katerc")),
                  "[KTextEditor Document]\nNewline at End of File=false\n");
        m_process.setProcessEnvironment(editorEnvironment(shell));
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        const QStringList kate{QStringLiteral("kate"), QStringLiteral("-n"), this->file()};
        if (tree == withItsTree) {
            m_process.start(kate.first(), kate.mid(1));
            return;
        }
        // Without the root window's address, it looks for the bus on its session bus.
        m_hidden.emplace();
        m_process.start(QStringLiteral("dbus-run-session"), QStringList{QStringLiteral("--")} + kate);
    }
    ~Kate()
    {
        // dbus-run-session ends its bus once Kate has ended, and only then.
        if (const qint64 kate = kateProcess(); kate > 0 && kate != m_process.processId())
            ::kill(pid_t(kate), SIGKILL);
        else
            m_process.kill();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Activates its window, once there is one; without a tree, shows the bus to programs
    // started from then on again.
    bool activate()
    {
        const bool shown =
            waitUntil([&] { return !(m_window = windowOf(kateProcess())).isEmpty(); }, 30000)
            && waitUntil([&] { return xdotool({"windowactivate", "--sync", m_window}); });
        m_hidden.reset();
        return shown;
    }

    // Clicks in the editor, below its text, `y` pixels down its window: the user puts the
    // cursor there. (A busy server may not have moved the pointer in time: it is moved again.)
    bool clickInTheEditor(int y = 200)
    {
        const QString down = QString::number(y);
        return waitUntil([&] { return xdotool({"mousemove", "--window", m_window, "400", down}); })
               && xdotool({"click", "1"});
    }

    // Opens the terminal panel, which takes the focus, and waits for its shell's prompt. A
    // key pressed while Kate still sets up its actions is lost: it is pressed again until
    // the panel's shell has started.
    bool openTheTerminalPanel()
    {
        const auto shellStarted = [&] { return childNamed(kateProcess(), "bash") > 0; };
        return waitUntil([&] { return xdotool({"key", "F4"}) && waitUntil(shellStarted, 5000); }, 60000)
               && shell.waitForLog(QStringLiteral("prompt")).has_value();
    }

    QString firstLineSaved() { return firstLineSavedAs(file()); }
    QString firstLineOnceSaved(const QString &expected) { return firstLineOnceSavedAs(file(), expected); }
    QString lastLineOnceSaved(const QString &expected) { return lastLineOnceSavedAs(file(), expected); }
    qint64 pid() const { return kateProcess(); }

    ShellRecord shell;

private:
    QString file() const { return shell.path(QStringLiteral("notes.txt")); }

    // Kate's own process: without a tree, the child dbus-run-session started beside its bus.
    qint64 kateProcess() const
    {
        const qint64 started = m_process.processId();
        if (m_tree == withItsTree || started <= 0)
            return started;
        return childNamed(started, "kate");
    }

    // The child of `parent` that runs `name`; 0 when there is none.
    static qint64 childNamed(qint64 parent, const QByteArray &name)
    {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(parent));
        if (parent <= 0 || !children.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &child : children.readAll().split(' ')) {
            QFile command(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child)));
            if (!child.isEmpty() && command.open(QIODevice::ReadOnly) && command.readAll().trimmed() == name)
                return child.toLongLong();
        }
        return 0;
    }

    Tree m_tree;
    std::optional<AccessibilityBusHidden> m_hidden;
    QProcess m_process;
    QString m_window;
};


} // namespace Velmo::Testing
