/*
 * Turns atom names into the X server's atoms over XCB: every intern request is sent before any
 * reply is read, so a batch of names costs one round trip.
 */
#include "platform/linux/XcbAtoms.h"

#include <cstdlib>
#include <memory>

namespace Velmo {

std::vector<xcb_atom_t> internAtoms(xcb_connection_t *connection, const QList<QByteArray> &names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(size_t(names.size()));
    for (const QByteArray &name : names)
        cookies.push_back(xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.constData()));
    std::vector<xcb_atom_t> atoms;
    atoms.reserve(cookies.size());
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
        // A failed request yields a null reply, which becomes XCB_NONE so that each atom stays at
        // the index of its name.
        atoms.push_back(reply ? reply->atom : xcb_atom_t(XCB_NONE));
    }
    return atoms;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const QByteArray &name)
{
    return internAtoms(connection, {name}).front();
}

} // namespace Velmo
