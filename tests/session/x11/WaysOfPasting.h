// What the tests of the ways a user pastes share: the ways, what came before the user's
// paste, and a window where a paste is never read.
#pragma once

#include "ProgramWindows.h"

#include <QProcess>

namespace Velmo::Testing {

enum class Way { toolbarButton, menuByKeyboard, tapInAMenu, contextMenu, menuKey, shiftF10, middleClick };
// A dictation the program read, or a paste nobody read (its words go to the user's next paste).
enum class After { aRead, anUnreadPaste };

// A window that takes no text (xev): a paste there is never read.
class WindowTakingNoText {
public:
    WindowTakingNoText()
    {
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("xev"), {QStringLiteral("-name"), QStringLiteral("velmo-takes-no-text")});
    }
    ~WindowTakingNoText()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool focus() { return !focusVisibleWindowNamed(QStringLiteral("velmo-takes-no-text")).isEmpty(); }

private:
    QProcess m_process;
};

} // namespace Velmo::Testing
