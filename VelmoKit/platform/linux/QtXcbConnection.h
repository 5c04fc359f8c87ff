// The X connection of the Qt xcb platform; null on any other (offscreen, Wayland).
#pragma once

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace Velmo {

inline xcb_connection_t *qtXcbConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace Velmo
