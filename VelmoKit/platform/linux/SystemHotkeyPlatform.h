// This desktop's keyboard seams: the X server through one shared connection, and our own
// windows through an application event filter. Without an X11 session (Wayland, no
// display) taps, hot keys and global monitors are refused, saying why.
#pragma once

#include "platform/HotkeyPlatform.h"

namespace Velmo {

HotkeyPlatform systemHotkeyPlatform();

} // namespace Velmo
