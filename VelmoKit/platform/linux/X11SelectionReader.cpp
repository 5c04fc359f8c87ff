#include "platform/linux/X11SelectionReader.h"

#include "foundation/AppLog.h"
#include "platform/linux/X11TextTargets.h"
#include "platform/linux/XcbAtoms.h"

#include <QSet>
#include <QStringList>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace Velmo {

namespace {

struct FreeSelectionReply {
    void operator()(void *pointer) const { free(pointer); }
};
template<class T>
using SelectionReply = std::unique_ptr<T, FreeSelectionReply>;
using SelectionEvent = SelectionReply<xcb_generic_event_t>;

// A property is read this much at a time (in 32-bit units: 1 MiB).
constexpr std::uint32_t selectionPropertyChunk = 256 * 1024;

using Deadline = std::chrono::steady_clock::time_point;

Deadline after(std::chrono::milliseconds bound)
{
    return std::chrono::steady_clock::now() + bound;
}

// What an owner lists besides its data: the selection protocol's own targets, and server
// resources (a pixmap's id) that mean nothing once the owner lets the clipboard go.
bool isNotSelectionData(const QByteArray &target)
{
    static const QSet<QByteArray> notData = {"TARGETS",       "MULTIPLE",         "TIMESTAMP", "SAVE_TARGETS",
                                             "DELETE",        "INCR",             "PIXMAP",    "BITMAP",
                                             "DRAWABLE",      "COLORMAP",         "INSERT_SELECTION",
                                             "INSERT_PROPERTY"};
    return notData.contains(target);
}

} // namespace

struct X11SelectionReader::Connection {
    ~Connection() { xcb_disconnect(xcb); }

    xcb_connection_t *xcb = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t targets = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    xcb_atom_t property = XCB_NONE;

    // The next event that `wanted` accepts (others are dropped); null once `deadline` has
    // passed or the connection broke.
    SelectionEvent waitFor(const std::function<bool(const xcb_generic_event_t *)> &wanted, Deadline deadline) const
    {
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(xcb)) {
                if (wanted(event))
                    return SelectionEvent(event);
                free(event);
            }
            if (xcb_connection_has_error(xcb))
                return nullptr;
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return nullptr;
            pollfd socket{xcb_get_file_descriptor(xcb), POLLIN, 0};
            poll(&socket, 1, int(std::min<long long>(left, INT_MAX)));
        }
    }
};

X11SelectionReader::X11SelectionReader(QByteArray selection)
    : m_selection(std::move(selection))
{
}
X11SelectionReader::~X11SelectionReader() = default;

bool X11SelectionReader::connect()
{
    if (m_connection && !xcb_connection_has_error(m_connection->xcb))
        return true;
    m_connection.reset();
    auto connection = std::make_unique<Connection>();
    connection->xcb = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection->xcb))
        return false;
    xcb_connection_t *xcb = connection->xcb;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data;
    connection->window = xcb_generate_id(xcb);
    // Increments of large data are announced as changes of the window's property.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, connection->window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    const std::vector<xcb_atom_t> atoms =
        internAtoms(xcb, {m_selection, QByteArrayLiteral("TARGETS"), QByteArrayLiteral("INCR"),
                          QByteArrayLiteral("VELMO_CLIPBOARD_READ")});
    if (std::find(atoms.begin(), atoms.end(), xcb_atom_t(XCB_NONE)) != atoms.end())
        return false;
    connection->clipboard = atoms[0];
    connection->targets = atoms[1];
    connection->incr = atoms[2];
    connection->property = atoms[3];
    m_connection = std::move(connection);
    return true;
}

void X11SelectionReader::disconnect()
{
    m_connection.reset();
}

std::optional<ClipboardContents> X11SelectionReader::read(Formats formats, const Bounds &bounds)
{
    if (!connect())
        return std::nullopt;
    xcb_connection_t *xcb = m_connection->xcb;
    SelectionReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(xcb, xcb_get_selection_owner(xcb, m_connection->clipboard), nullptr));
    if (!owner) {
        disconnect();
        return std::nullopt;
    }
    if (owner->owner == XCB_NONE)
        return ClipboardContents();

    const Transfer list = convert(m_connection->targets, std::min(bounds.answer, bounds.stall), bounds.size);
    if (list.outcome == Outcome::late || list.outcome == Outcome::tooLarge) {
        disconnect();
        return std::nullopt;
    }
    if (list.outcome == Outcome::refused)
        return ClipboardContents();

    std::vector<xcb_atom_t> targets(size_t(list.data.size()) / sizeof(xcb_atom_t));
    std::memcpy(targets.data(), list.data.constData(), targets.size() * sizeof(xcb_atom_t));
    std::vector<xcb_get_atom_name_cookie_t> nameCookies;
    for (xcb_atom_t target : targets)
        nameCookies.push_back(xcb_get_atom_name(xcb, target));
    QList<QByteArray> names;
    for (xcb_get_atom_name_cookie_t cookie : nameCookies) {
        SelectionReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(xcb, cookie, nullptr));
        names.append(name ? QByteArray(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()))
                          : QByteArray());
    }

    // The best of the text targets the owner lists. Its UTF-8 MIME name is the text only
    // where nothing else is (see x11Utf8MimeTarget).
    std::optional<size_t> text;
    for (const QByteArray &candidate : x11TextTargets() + QList<QByteArray>{x11Utf8MimeTarget}) {
        if (const qsizetype at = names.indexOf(candidate); at >= 0) {
            text = size_t(at);
            break;
        }
    }

    ClipboardContents contents;
    qsizetype kept = 0;
    const auto leaveOut = [&](const QString &format) {
        AppLog::error(LogCategory::Accessibility,
                      QStringLiteral("The clipboard's %1 is larger than %2 MiB with what came before; it is left out")
                          .arg(format)
                          .arg(bounds.size / (1024 * 1024)));
    };
    // False once the owner has stopped sending.
    const auto fetch = [&](size_t index, const QString &format) {
        Transfer transfer = convert(targets[index], bounds.stall, bounds.size - kept);
        if (transfer.outcome == Outcome::late)
            return false;
        if (transfer.outcome == Outcome::tooLarge) {
            leaveOut(format);
            // The owner may still be sending it: the next format is read on a new window.
            disconnect();
            return connect();
        }
        if (transfer.outcome == Outcome::received) {
            if (format == QLatin1String("text/plain") && transfer.type == XCB_ATOM_STRING)
                transfer.data = utf8FromLatin1(transfer.data);
            kept += transfer.data.size();
            contents.formats.append({format, transfer.data});
        }
        return true;
    };
    bool answering = true;
    if (formats == Formats::text) {
        if (text)
            answering = fetch(*text, QStringLiteral("text/plain"));
    } else {
        // The text as read under its best name, once any name of it has come up. The other
        // names are taken from it only where it came whole: STRING holds Latin-1 alone,
        // TEXT and text/plain what their owner makes of it (GTK: ASCII).
        const QByteArray best = text ? names[qsizetype(*text)] : QByteArray();
        // Else the text's MIME name alone holds it, a format of its own.
        const bool hasTextTarget = x11TextTargets().contains(best);
        const bool otherNamesFromTheText = best == "UTF8_STRING";
        std::optional<QByteArray> textRead;
        bool textTried = false;
        QSet<QByteArray> seen;
        for (size_t i = 0; i < targets.size() && answering; ++i) {
            const QByteArray &name = names[qsizetype(i)];
            if (name.isEmpty() || isNotSelectionData(name) || seen.contains(name))
                continue;
            seen.insert(name);
            const bool textTarget = x11TextTargets().contains(name);
            if (hasTextTarget && !textTried && (textTarget || isX11TextUnderAnotherName(name))) {
                textTried = true;
                const qsizetype before = contents.formats.size();
                answering = fetch(*text, QStringLiteral("text/plain"));
                if (otherNamesFromTheText && contents.formats.size() > before)
                    textRead = contents.formats.last().second;
            }
            if (textTarget)
                continue;
            // Shared with the text where the bytes are the same: the text once in memory.
            const std::optional<QByteArray> same = textRead ? x11TextUnderAnotherName(name, *textRead) : std::nullopt;
            if (!same) {
                answering = answering && fetch(i, QString::fromLatin1(name));
                continue;
            }
            const qsizetype added = same->constData() == textRead->constData() ? 0 : same->size();
            if (added > bounds.size - kept) {
                leaveOut(QString::fromLatin1(name));
                continue;
            }
            kept += added;
            contents.formats.append({QString::fromLatin1(name), *same});
        }
    }
    if (!answering) {
        AppLog::error(LogCategory::Accessibility,
                      QStringLiteral("The program that holds the clipboard stopped answering; only part of its data "
                                     "is read"));
        disconnect();
    }
    return contents;
}

std::optional<std::uint32_t> X11SelectionReader::timestamp(std::chrono::milliseconds answer)
{
    if (!connect())
        return std::nullopt;
    const xcb_atom_t target = internAtom(m_connection->xcb, QByteArrayLiteral("TIMESTAMP"));
    if (target == XCB_NONE)
        return std::nullopt;
    const Transfer time = convert(target, answer, std::numeric_limits<qsizetype>::max());
    if (time.outcome == Outcome::late) {
        disconnect();
        return std::nullopt;
    }
    // An INTEGER of 32 bits; xterm and a few others say TIMESTAMP for its type.
    if (time.outcome != Outcome::received || time.format != 32 || time.data.size() < qsizetype(sizeof(std::uint32_t)))
        return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, time.data.constData(), sizeof value);
    if (value == XCB_CURRENT_TIME)
        return std::nullopt;
    return value;
}

X11SelectionReader::Transfer X11SelectionReader::convert(std::uint32_t target, std::chrono::milliseconds stall,
                                                         qsizetype room)
{
    const Connection &connection = *m_connection;
    xcb_convert_selection(connection.xcb, connection.window, connection.clipboard, target, connection.property,
                          XCB_CURRENT_TIME);
    xcb_flush(connection.xcb);
    const SelectionEvent answer = connection.waitFor(
        [&connection, target](const xcb_generic_event_t *event) {
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
            return notify->requestor == connection.window && notify->target == target;
        },
        after(stall));
    if (!answer)
        return {Outcome::late};
    if (reinterpret_cast<const xcb_selection_notify_event_t *>(answer.get())->property == XCB_NONE)
        return {Outcome::refused};
    std::optional<Transfer> value = takeProperty();
    if (!value)
        return {Outcome::refused};
    if (value->type == connection.incr) {
        // Announced with (at least) its size.
        std::uint32_t size = 0;
        if (value->data.size() >= qsizetype(sizeof(std::uint32_t))) {
            std::memcpy(&size, value->data.constData(), sizeof size);
            if (qsizetype(size) > room)
                return {Outcome::tooLarge};
        }
        return receiveIncrements(stall, room, size);
    }
    if (value->data.size() > room)
        return {Outcome::tooLarge};
    return *value;
}

X11SelectionReader::Transfer X11SelectionReader::receiveIncrements(std::chrono::milliseconds stall, qsizetype room,
                                                                   qsizetype announced)
{
    // Taking the announcement deleted it, which asks the owner for the first increment;
    // each one taken asks for the next, until an empty one ends the data.
    const Connection &connection = *m_connection;
    Transfer whole{Outcome::received};
    // Room for it all at once: grown increment by increment, the data would be copied
    // into ever larger blocks, and the memory held at the peak be several times its size.
    whole.data.reserve(announced);
    for (;;) {
        const SelectionEvent written = connection.waitFor(
            [&connection](const xcb_generic_event_t *event) {
                if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                return change->window == connection.window && change->atom == connection.property
                       && change->state == XCB_PROPERTY_NEW_VALUE;
            },
            after(stall));
        if (!written)
            return {Outcome::late};
        std::optional<Transfer> increment = takeProperty();
        if (!increment)
            continue;
        whole.type = increment->type;
        if (increment->data.isEmpty())
            return whole;
        if (whole.data.size() + increment->data.size() > room)
            return {Outcome::tooLarge};
        whole.data += increment->data;
    }
}

std::optional<X11SelectionReader::Transfer> X11SelectionReader::takeProperty()
{
    const Connection &connection = *m_connection;
    Transfer transfer{Outcome::received};
    std::uint32_t offset = 0;
    for (;;) {
        // Deleted by the server once its last part is read.
        SelectionReply<xcb_get_property_reply_t> part(xcb_get_property_reply(
            connection.xcb,
            xcb_get_property(connection.xcb, 1, connection.window, connection.property, XCB_GET_PROPERTY_TYPE_ANY,
                             offset, selectionPropertyChunk),
            nullptr));
        if (!part || part->type == XCB_NONE)
            return std::nullopt;
        const int length = xcb_get_property_value_length(part.get());
        transfer.type = part->type;
        transfer.format = part->format;
        // Data put whole in the property comes in parts: room for them all at once.
        if (offset == 0 && part->bytes_after > 0)
            transfer.data.reserve(qsizetype(length) + qsizetype(part->bytes_after));
        transfer.data.append(static_cast<const char *>(xcb_get_property_value(part.get())), length);
        if (part->bytes_after == 0 || length == 0)
            return transfer;
        offset += std::uint32_t(length) / 4;
    }
}

} // namespace Velmo
