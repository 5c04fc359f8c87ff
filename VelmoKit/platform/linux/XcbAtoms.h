// The X server's atoms by name.
#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <vector>

namespace Velmo {

// The atoms of `names`, in their order, asked for together (one round trip); XCB_NONE for
// one the server did not give.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t *connection, const QList<QByteArray> &names);

// The atom of `name`, or XCB_NONE.
xcb_atom_t internAtom(xcb_connection_t *connection, const QByteArray &name);

} // namespace Velmo
