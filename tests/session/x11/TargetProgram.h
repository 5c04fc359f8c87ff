// The test target program (tests/support/targetapp) running on the test display, and the
// real accessibility service pointed at it. Waits only for events (the program's lines,
// the accessibility bus seeing its window), each under a guard against hangs.
#pragma once

#include "foundation/Clock.h"
#include "platform/linux/AtspiAccessibilityTree.h"
#include "platform/linux/GnomeAccessibilitySettingsPane.h"
#include "platform/linux/QtClipboard.h"
#include "platform/linux/QtPrimarySelection.h"
#include "platform/linux/X11FocusedWindowClass.h"
#include "platform/linux/X11FocusedWindowFacts.h"
#include "platform/linux/XTestKeySynthesizer.h"
#include "session/AccessibilityService.h"
#include "support/EventLoop.h"
#include "support/MainThreadStalls.h"
#include "support/RequiredService.h"
#include "support/x11/X11TestClient.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QStringList>

#include <cstdlib>
#include <memory>

namespace Velmo::Testing {

// Why the real desktop is not there, or nothing.
inline std::optional<QString> missingDesktop()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no X server (DISPLAY is not set)");
    if (!QDBusConnection::sessionBus().isConnected()
        || !QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")))
        return QStringLiteral("no accessibility bus (org.a11y.Bus) on the session bus");
    return std::nullopt;
}

// The bundle id of the frontmost application, read on the tree's own thread while this
// thread's event loop runs; nothing when there is none or no answer came.
inline std::optional<QString> frontmostBundleId(AtspiAccessibilityTree &tree)
{
    const auto read = [&tree]() -> std::optional<QString> {
        const auto front = tree.frontmostApplication();
        return front ? front->bundleId : std::nullopt;
    };
    if (tree.owner()->isCurrent())
        return read();
    auto answer = std::make_shared<std::optional<std::optional<QString>>>();
    tree.owner()->post([read, answer] {
        Executor::main()->post([answer, bundleId = read()] { *answer = bundleId; });
    });
    waitUntil([&] { return answer->has_value(); });
    return answer->value_or(std::nullopt);
}

class TargetProgram {
public:
    explicit TargetProgram(QStringList arguments)
        : TargetProgram(QStringLiteral(VELMO_TEST_TARGET_APP), std::move(arguments))
    {
    }
    // Another program that speaks the same lines.
    TargetProgram(const QString &program, QStringList arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        });
        m_process.start();
    }
    ~TargetProgram()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The window is active with its field focused, and the accessibility bus shows it.
    bool waitUntilFrontmost(AtspiAccessibilityTree &tree, const QString &bundleId = QStringLiteral("velmo_test_target"))
    {
        if (!waitUntil([this] { return m_lines.contains(QStringLiteral("ready")); }))
            return false;
        return waitUntil([&] { return frontmostBundleId(tree) == bundleId; });
    }

    // The last text the program reported for `field`.
    std::optional<QString> text(const QString &field) const
    {
        const QString prefix = QStringLiteral("text ") + field + QLatin1Char(' ');
        for (auto it = m_lines.crbegin(); it != m_lines.crend(); ++it) {
            if (it->startsWith(prefix))
                return QString::fromUtf8(QByteArray::fromBase64(it->mid(prefix.size()).toLatin1()));
        }
        return std::nullopt;
    }

    // What the program reads from the clipboard: format to bytes.
    std::optional<QMap<QString, QByteArray>> clipboard()
    {
        const qsizetype before = m_lines.size();
        m_process.write("clipboard\n");
        const auto answered = [&] {
            for (qsizetype i = before; i < m_lines.size(); ++i)
                if (m_lines[i].startsWith(QLatin1String("clipboard")))
                    return i;
            return qsizetype(-1);
        };
        if (!waitUntil([&] { return answered() >= 0; }))
            return std::nullopt;
        QMap<QString, QByteArray> formats;
        for (const QString &entry : m_lines[answered()].mid(10).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            formats.insert(entry.left(equals), QByteArray::fromBase64(entry.mid(equals + 1).toLatin1()));
        }
        return formats;
    }

    // Stops the program's event loop for `seconds`, once it has said so.
    bool hang(int seconds)
    {
        m_process.write(QByteArray("hang ") + QByteArray::number(seconds) + '\n');
        return waitUntil([this] { return m_lines.contains(QStringLiteral("hanging")); });
    }

    // Asks the program to close its window and end (the GTK target's "quit"), and waits
    // until it has.
    bool quit()
    {
        m_process.write("quit\n");
        return waitUntil([this] { return m_process.state() == QProcess::NotRunning; });
    }

    const QStringList &lines() const { return m_lines; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QStringList m_lines;
};

// The real backends behind one service; the tree read on `treeReads` when given, as the
// application does.
struct RealDesktop {
    RealDesktop() = default;
    explicit RealDesktop(std::shared_ptr<Executor> reads)
        : treeReads(std::move(reads))
    {
    }
    // `keys`: the synthesiser on the hotkey's connection, where a test holds the hotkey.
    explicit RealDesktop(Clock::Duration copyProbeWait,
                         std::unique_ptr<KeySynthesizer> keys = std::make_unique<XTestKeySynthesizer>(),
                         std::shared_ptr<Executor> reads = {})
        : treeReads(std::move(reads))
        , copyProbeWait(copyProbeWait)
        , keys(std::move(keys))
    {
    }

    std::shared_ptr<Executor> treeReads;
    Clock::Duration copyProbeWait = AccessibilityService::copyWait;
    // Without a worker the tree is read on this thread, as the service then does.
    AtspiAccessibilityTree tree{treeReads ? treeReads : Executor::main()};
    QtClipboard clipboard;
    std::unique_ptr<KeySynthesizer> keys = std::make_unique<XTestKeySynthesizer>();
    GnomeAccessibilitySettingsPane settingsPane;
    X11FocusedWindowClass windowClass;
    QtPrimarySelection primarySelection;
    X11FocusedWindowFacts windowFacts;
    AccessibilityService service{{tree, clipboard, *keys, settingsPane, Clock::system(), treeReads, copyProbeWait,
                                  &windowClass, &primarySelection, &windowFacts}};

    std::optional<QString> selectedText()
    {
        auto task = start([this](CancellationToken token) { return service.getSelectedText(token); });
        return finish(task).take();
    }

    // Runs a paste until the keys are sent (or it failed); the main loop runs meanwhile.
    bool paste(const QString &text)
    {
        auto task = start([this, text](CancellationToken token) { return service.insertText(text, token); });
        return finish(task).get();
    }

    // As paste, for a command's result, which replaces the selection.
    bool replaceSelection(const QString &text)
    {
        auto task = start([this, text](CancellationToken token) { return service.replaceSelection(text, token); });
        return finish(task).get();
    }

    // The user moves the focus to another window and back, which changes no text (typing
    // on would not do): a paste its program has read is done, and the user's clipboard is
    // back. True once it is.
    bool userActsAgain()
    {
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                    &xcb_disconnect);
        xcb_connection_t *c = connection.get();
        const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> before(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
        bool done = false;
        {
            const X11TestClient elsewhere;
            done = waitUntil([this] { return !service.isRestorePending(); }, 10000);
        }
        // 0 and 1 are None and PointerRoot: no window had it.
        if (before && before->focus > 1) {
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, before->focus, XCB_CURRENT_TIME);
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
        return done;
    }
};

} // namespace Velmo::Testing
