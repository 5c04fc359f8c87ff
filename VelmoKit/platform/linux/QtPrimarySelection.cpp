#include "platform/linux/QtPrimarySelection.h"

#include "foundation/AppLog.h"
#include "foundation/Executor.h"
#include "foundation/Waiter.h"
#include "platform/linux/QtClipboard.h"
#include "platform/linux/QtXcbConnection.h"
#include "platform/SelectionAge.h"
#include "platform/linux/X11SelectionReader.h"
#include "platform/linux/X11SelectionTakenTimes.h"
#include "platform/linux/X11TypingTimes.h"
#include "platform/linux/X11WindowProcess.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace Velmo {

namespace {

template<class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Our text as the selection: tells of each read by another program. Our own reads never
// come here (we answer them from the text we keep). The notice is posted: the clipboard is
// still using this object while it answers.
class TakenNoticingText final : public QMimeData {
public:
    TakenNoticingText(QtPrimarySelection *owner, const QString &text)
        : m_owner(owner)
    {
        setText(text);
    }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        if (m_owner)
            QMetaObject::invokeMethod(m_owner, &QtPrimarySelection::noticeTextTaken, Qt::QueuedConnection);
        return QMimeData::retrieveData(format, type);
    }

private:
    QPointer<QtPrimarySelection> m_owner;
};

} // namespace

QtPrimarySelection::QtPrimarySelection()
{
    if (qtXcbConnection()) {
        m_readThread = Executor::create(QStringLiteral("Velmo.PrimarySelection.Reads"));
        m_reader = std::make_shared<X11SelectionReader>(QByteArrayLiteral("PRIMARY"));
        m_typing = std::make_unique<X11TypingTimes>();
        m_takenTimes = std::make_unique<X11SelectionTakenTimes>(XCB_ATOM_PRIMARY);
    }
}

QtPrimarySelection::~QtPrimarySelection()
{
    m_taken = nullptr;
}

std::optional<xcb_window_t> QtPrimarySelection::focusedProgramsOwnerWindow() const
{
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection)
        return std::nullopt;
    const auto ownerCookie = xcb_get_selection_owner(connection, XCB_ATOM_PRIMARY);
    const auto focusCookie = xcb_get_input_focus(connection);
    Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(connection, ownerCookie, nullptr),
                                                 &std::free);
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(connection, focusCookie, nullptr), &std::free);
    // A focus of 0 or 1 (None, PointerRoot) is no program's.
    if (!owner || !focus || owner->owner == XCB_NONE || focus->focus <= 1)
        return std::nullopt;
    // A window's id is its X client's base with the window's own number in the low bits.
    const std::uint32_t clientMask = ~xcb_get_setup(connection)->resource_id_mask;
    if ((owner->owner & clientMask) == (focus->focus & clientMask))
        return owner->owner;
    // A program may hold it over another of its connections (alacritty does).
    const std::optional<qint64> holder = x11ClientProcess(connection, owner->owner);
    if (holder && holder == x11ClientProcess(connection, focus->focus))
        return owner->owner;
    return std::nullopt;
}

QCoro::Task<bool> QtPrimarySelection::focusedProgramsSelectionIsCurrent()
{
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection || !m_typing)
        co_return true;
    const std::optional<xcb_window_t> focus = x11FocusedWindow(connection);
    if (!focus)
        co_return true;
    const std::optional<std::uint32_t> lastTyped = co_await m_typing->lastTypedInto(*focus);
    // Nothing typed there since we watch: no need to ask the owner.
    if (!lastTyped)
        co_return true;
    // The time of a selection the program does not hold as PRIMARY is not known. The
    // server's announcements of new owners came in before the typing's answer, behind the
    // same mark: one made before the hotkey is known by now.
    std::optional<std::uint32_t> selectedAt;
    const std::optional<xcb_window_t> owner = focusedProgramsOwnerWindow();
    if (owner)
        selectedAt = m_takenTimes->takenBy(*owner);
    // Taken before we listened (or the server announces no owners): only the owner can say
    // when, and not every one does (alacritty does not).
    if (owner && !selectedAt) {
        const std::shared_ptr<X11SelectionReader> reader = m_reader;
        Waiter<std::optional<std::uint32_t>> done;
        m_readThread->post([done, reader] { done.resume(reader->timestamp(QtClipboard::ownerAnswerBound)); },
                           [done] { done.resume(std::nullopt); });
        selectedAt = co_await done;
    }
    if (selectionIsCurrent(selectedAt, lastTyped))
        co_return true;
    AppLog::info(LogCategory::Accessibility,
                 selectedAt ? QStringLiteral("The terminal's selection was made before the user last typed there; it is no selection")
                            : QStringLiteral("The terminal does not say when its selection was made, and the user typed there since; it is no selection"));
    co_return false;
}

QCoro::Task<std::optional<QString>> QtPrimarySelection::focusedProgramsText()
{
    if (!m_takenTimes)
        co_return co_await currentTextOfTheFocusedProgram();
    // Asked for before the first look: a new owner announced while it looks is not missed.
    const std::uint64_t announcedBefore = m_takenTimes->announced();
    const Waiter<void> newOwner = m_takenTimes->nextOwner();
    if (std::optional<QString> text = co_await currentTextOfTheFocusedProgram())
        co_return text;
    // The program may not have made the user's newest selection its PRIMARY yet: one it
    // takes within the bound is the selection it holds now, however it was made.
    QTimer::singleShot(lateSelectionBound, [newOwner] { newOwner.resume(); });
    co_await Waiter<void>(newOwner);
    if (m_takenTimes->announced() == announcedBefore)
        co_return std::nullopt;
    co_return co_await currentTextOfTheFocusedProgram();
}

QCoro::Task<std::optional<QString>> QtPrimarySelection::currentTextOfTheFocusedProgram()
{
    if (!focusedProgramsOwnerWindow())
        co_return std::nullopt;
    const bool current = co_await focusedProgramsSelectionIsCurrent();
    if (!current)
        co_return std::nullopt;
    co_return co_await readText();
}

QCoro::Task<std::optional<QString>> QtPrimarySelection::readText()
{
    if (holdsOurText())
        co_return m_ourText;
    if (!m_reader)
        co_return std::nullopt;
    // Named first: GCC 12 destroys temporaries in an awaited call's arguments twice.
    const std::shared_ptr<X11SelectionReader> reader = m_reader;
    Waiter<std::optional<ClipboardContents>> done;
    m_readThread->post(
        [done, reader] {
            done.resume(reader->read(X11SelectionReader::Formats::text,
                                     {QtClipboard::ownerAnswerBound, QtClipboard::readStallBound,
                                      QtClipboard::readSizeLimit}));
        },
        [done] { done.resume(std::nullopt); });
    const std::optional<ClipboardContents> read = co_await done;
    if (!read) {
        AppLog::error(LogCategory::Accessibility,
                      QStringLiteral("The program that holds the selection does not answer; it is not read"));
        co_return std::nullopt;
    }
    for (const auto &[format, bytes] : read->formats) {
        if (format == QLatin1String("text/plain"))
            co_return QString::fromUtf8(bytes);
    }
    co_return std::nullopt;
}

void QtPrimarySelection::setText(const std::optional<QString> &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    if (!text) {
        m_ours = nullptr;
        m_ourText.clear();
        clipboard->clear(QClipboard::Selection);
        return;
    }
    auto *data = new TakenNoticingText(this, *text);
    m_ours = data;
    m_ourText = *text;
    clipboard->setMimeData(data, QClipboard::Selection);
}

bool QtPrimarySelection::holdsOurText() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return m_ours && clipboard->ownsSelection() && clipboard->mimeData(QClipboard::Selection) == m_ours;
}

void QtPrimarySelection::noticeTextTaken()
{
    if (m_taken && holdsOurText())
        m_taken();
}

} // namespace Velmo
