// What the tests of programs on the test display share, beside X11TestClient's finding a
// program and its window: selecting in it as a user does, asking who holds PRIMARY, and the
// record a shell running in a terminal under test writes.
#pragma once

#include "platform/linux/QtXcbConnection.h"
#include "support/EventLoop.h"
#include "support/x11/X11DesktopPieces.h"
#include "support/x11/X11TestClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace Velmo::Testing {

// Double-clicks the first row's first word in the terminal `window`, as a user selects it.
inline bool doubleClickFirstWordIn(const QString &window)
{
    return xdotool({"mousemove", "--window", window, "24", "8", "click", "--repeat", "2", "--delay", "100", "1"});
}

// Gives the keyboard focus to the visible window titled `title`, once there is one; its id,
// or empty when none came.
inline QString focusVisibleWindowNamed(const QString &title)
{
    QString window;
    const bool focused = waitUntil([&] {
        window = visibleWindowTitled(title);
        return !window.isEmpty() && xdotool({"windowfocus", "--sync", window});
    });
    return focused ? window : QString();
}

// Ends a browser and removes its profile. Asked to end, it ends its helper processes too;
// until they have, they write to the profile.
inline void endBrowser(QProcess &browser, const QTemporaryDir &profile)
{
    browser.terminate();
    if (!browser.waitForFinished(5000)) {
        browser.kill();
        browser.waitForFinished(5000);
    }
    waitUntil([&] { return QDir(profile.path()).removeRecursively(); }, 5000);
}

// What the shell in a terminal under test tells: a script writes what happens to the file
// named by $LOG; an interactive bash logs "prompt <window id>" at each prompt, appends each
// command it runs to the history file, and logs "line <text>" with the line being edited
// when Ctrl+] is pressed.
class ShellRecord {
public:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LOG"), path(QStringLiteral("log")));
        environment.insert(QStringLiteral("HISTFILE"), path(QStringLiteral("history")));
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("PS1"), QStringLiteral("$ "));
        environment.insert(QStringLiteral("PROMPT_COMMAND"),
                           QStringLiteral("history -a; bind -x '\"\\C-]\": echo \"line $READLINE_LINE\" >> \"$LOG\"'; "
                                          "echo \"prompt $WINDOWID\" >> \"$LOG\""));
        return environment;
    }
    QString path(const QString &name) const { return m_home.filePath(name); }
    // Writes `script` for bash to run and returns its path.
    QString writeScript(const QString &script) const
    {
        QFile file(path(QStringLiteral("script.sh")));
        file.open(QIODevice::WriteOnly);
        file.write(script.toUtf8());
        return file.fileName();
    }

    QStringList log() const { return linesOf(path(QStringLiteral("log"))); }
    QStringList history() const { return linesOf(path(QStringLiteral("history"))); }

    // The first line of the log that starts with `prefix`, once there is one.
    std::optional<QString> waitForLog(const QString &prefix) const
    {
        std::optional<QString> found;
        waitUntil([&] {
            for (const QString &line : log()) {
                if (line.startsWith(prefix)) {
                    found = line;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // Waits until the line at the prompt ends with `text`, as the user sees it before
    // pressing Return: a terminal may show what it was given a while after it read it (GTK 4
    // ones finish a paste's read in a later turn of their loop), and a key pressed meanwhile
    // would come first. Asks with Ctrl+] again while the line is not there yet.
    bool waitUntilTheLineEndsWith(const QString &text) const
    {
        qsizetype asked = -1;
        QElapsedTimer sinceAsked;
        return waitUntil([&] {
            const QStringList lines = log();
            if (asked >= 0) {
                for (qsizetype i = asked; i < lines.size(); ++i) {
                    if (lines[i].startsWith(QStringLiteral("line ")))
                        return lines[i].endsWith(text) || (asked = -1, false);
                }
                if (asked >= 0 && sinceAsked.elapsed() < 2000)
                    return false;
            }
            asked = lines.size();
            sinceAsked.start();
            xdotool({"key", "ctrl+bracketright"});
            return false;
        });
    }

private:
    static QStringList linesOf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_home;
};

inline xcb_window_t primarySelectionOwner()
{
    xcb_connection_t *connection = qtXcbConnection();
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, XCB_ATOM_PRIMARY), nullptr),
        &free);
    return owner ? owner->owner : xcb_window_t(XCB_NONE);
}

} // namespace Velmo::Testing
