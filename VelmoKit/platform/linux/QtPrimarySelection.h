// The X11 PRIMARY selection through QClipboard's selection mode. Another program's text is
// read on a worker with a connection of its own (X11SelectionReader), within the same
// bounds as the clipboard's reads, so that a program that does not answer never stalls the
// main thread. Whether the focused program holds the selection is told by the X clients
// behind the owner's window and the focused window, or their processes; whether it is still
// the user's, by when the server saw the owner take it (or else the selection's TIMESTAMP)
// against the last text typed there (see SelectionAge). Off X11 there is no PRIMARY to
// read: reads give none. Main thread; needs a QGuiApplication.
#pragma once

#include "platform/PrimarySelection.h"

#include <QObject>
#include <QPointer>

#include <xcb/xcb.h>

#include <chrono>
#include <memory>

class QMimeData;

namespace Velmo {

class Executor;
class X11SelectionReader;
class X11SelectionTakenTimes;
class X11TypingTimes;

class QtPrimarySelection final : public QObject, public PrimarySelection {
    Q_OBJECT
public:
    QtPrimarySelection();
    ~QtPrimarySelection() override;

    QCoro::Task<std::optional<QString>> focusedProgramsText() override;
    QCoro::Task<bool> focusedProgramsSelectionIsCurrent() override;
    QCoro::Task<std::optional<QString>> readText() override;
    void setText(const std::optional<QString> &text) override;
    bool holdsOurText() const override;
    void setTextTakenHandler(std::function<void()> handler) override { m_taken = std::move(handler); }

    // Called by our data when another program reads it.
    void noticeTextTaken();

    // How long a program may take to make the selection the user just made its PRIMARY:
    // Firefox does so up to a few tenths of a second after the key or click that made it,
    // and a user may press the hotkey at once.
    static constexpr std::chrono::milliseconds lateSelectionBound{600};

private:
    // The focused program's PRIMARY text, when it holds one that is still the user's.
    QCoro::Task<std::optional<QString>> currentTextOfTheFocusedProgram();
    // The window that owns PRIMARY when the focused program holds it; none otherwise.
    std::optional<xcb_window_t> focusedProgramsOwnerWindow() const;

    QPointer<QMimeData> m_ours;
    QString m_ourText;
    // The worker and its reader (used only there) outlive us while a read is running.
    std::shared_ptr<Executor> m_readThread;
    std::shared_ptr<X11SelectionReader> m_reader;
    std::unique_ptr<X11TypingTimes> m_typing;
    std::unique_ptr<X11SelectionTakenTimes> m_takenTimes;
    std::function<void()> m_taken;
};

} // namespace Velmo
