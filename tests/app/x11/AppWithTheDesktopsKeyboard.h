// The composition root over in-process models and local fakes (see AppModels), but with
// this desktop's keyboard, clipboard and selections: the X server's hotkey grab, key
// synthesis, the user's acts on a paste offered, the typing times, what the X server says
// of the focused window. For the tests and the benchmark of what other programs' input
// costs the idle app.
#pragma once

#include "../AppModels.h"

#include "platform/linux/QtClipboard.h"
#include "platform/linux/QtPrimarySelection.h"
#include "platform/linux/SystemHotkeyPlatform.h"
#include "platform/linux/X11FocusedWindowClass.h"
#include "platform/linux/X11FocusedWindowFacts.h"
#include "support/EventLoop.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

namespace Velmo::Testing {

inline PlatformServices withTheDesktopsKeyboard(PlatformServices platform)
{
    SystemKeyboard keyboard = systemKeyboard();
    platform.hotkeys = std::move(keyboard.hotkeys);
    platform.keySynthesizer = std::move(keyboard.keySynthesizer);
    platform.clipboard = std::make_unique<QtClipboard>();
    platform.primarySelection = std::make_unique<QtPrimarySelection>();
    platform.focusedWindowClass = std::make_unique<X11FocusedWindowClass>();
    platform.focusedWindowFacts = std::make_unique<X11FocusedWindowFacts>();
    return platform;
}

// Counts the frames every window of ours draws from now on (windows opened later too).
class FramesDrawn final : public QObject {
public:
    FramesDrawn()
    {
        m_sinceLastFrame.start();
        QGuiApplication::instance()->installEventFilter(this);
    }
    ~FramesDrawn() override { QGuiApplication::instance()->removeEventFilter(this); }

    int count()
    {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            auto *quick = qobject_cast<QQuickWindow *>(window);
            if (quick && !m_watched.contains(quick)) {
                m_watched.append(quick);
                connect(quick, &QQuickWindow::afterRendering, this, [this] {
                    ++m_frames;
                    m_sinceLastFrame.restart();
                }, Qt::DirectConnection);
            }
        }
        return m_frames;
    }

    // Until the windows have drawn nothing for a while: what a change on screen (a window
    // losing the focus, a page fading in) draws is over.
    bool waitUntilStill()
    {
        count();
        return waitUntil([this] { return m_sinceLastFrame.elapsed() > 300; });
    }

protected:
    // A window shown later is counted from its first frame on.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QQuickWindow *>(object))
            count();
        return false;
    }

private:
    QList<QPointer<QQuickWindow>> m_watched;
    int m_frames = 0;
    QElapsedTimer m_sinceLastFrame;
};

} // namespace Velmo::Testing
