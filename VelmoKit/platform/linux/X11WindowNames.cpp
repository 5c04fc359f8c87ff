#include "platform/linux/X11WindowNames.h"

#include "platform/linux/X11CompoundText.h"
#include "platform/linux/XcbAtoms.h"

#include <cstdlib>
#include <memory>

namespace Velmo {

namespace {

using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// A title longer than this (in bytes) is cut: no window shows that much.
constexpr std::uint32_t titleBytes = 4096;

PropertyReply textProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                           std::uint32_t bytes)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, name, type, 0, bytes / 4);
    return {xcb_get_property_reply(connection, cookie, nullptr), &std::free};
}

QByteArray bytesOf(const PropertyReply &reply)
{
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

} // namespace

QStringList x11WindowClass(xcb_connection_t *connection, xcb_window_t window)
{
    const QByteArray value = bytesOf(textProperty(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 1024));
    QStringList names;
    for (const QByteArray &name : value.split('\0')) {
        if (!name.isEmpty())
            names.append(QString::fromLatin1(name));
    }
    return names;
}

WindowTitleAtoms WindowTitleAtoms::intern(xcb_connection_t *connection)
{
    const std::vector<xcb_atom_t> atoms = internAtoms(connection, {QByteArrayLiteral("_NET_WM_NAME"),
                                                                   QByteArrayLiteral("UTF8_STRING"),
                                                                   QByteArrayLiteral("COMPOUND_TEXT")});
    return {atoms[0], atoms[1], atoms[2]};
}

std::optional<QString> x11WindowTitle(xcb_connection_t *connection, xcb_window_t window,
                                      const WindowTitleAtoms &atoms)
{
    for (const xcb_atom_t name : {atoms.netWmName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        if (name == XCB_NONE)
            continue;
        // Any type: WM_NAME comes as STRING, UTF8_STRING or COMPOUND_TEXT.
        const PropertyReply reply = textProperty(connection, window, name, XCB_GET_PROPERTY_TYPE_ANY, titleBytes);
        const QByteArray bytes = bytesOf(reply);
        if (bytes.isEmpty() || reply->type == XCB_NONE)
            continue;
        QString title;
        if (reply->type == atoms.utf8String)
            title = QString::fromUtf8(bytes);
        else if (reply->type == XCB_ATOM_STRING)
            title = QString::fromLatin1(bytes);
        else if (reply->type == atoms.compoundText) // xterm's, for a title Latin-1 cannot hold
            title = fromCompoundText(bytes);
        else
            continue;
        // A character cut in two at the end of a cut title.
        if (reply->bytes_after > 0 && title.endsWith(QChar::ReplacementCharacter))
            title.chop(1);
        return title;
    }
    return std::nullopt;
}

} // namespace Velmo
