// Our own synthetic input, as the hotkey's connection sees it come back. To send a clean
// Ctrl+C or Ctrl+V, the key synthesiser lifts the modifiers the user holds and presses
// them again afterwards. Those edges reach the hotkey's grabs and raw-key listeners like
// the user's own, and must not read as the user letting go of the hotkey and pressing it
// again (or pressing Shift). Nor must any of our keys read as the user pressing a key in
// the program we paste into (see X11UserActions). Process-wide, main thread only, but for
// the own presses' calls, which any thread may make.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace Velmo::X11SyntheticKeyEcho {

enum class Edge { rawRelease, rawPress, corePress };

// Each of `keycodes` will be released once and then pressed once, synthetically, now:
// seen as a raw release and a raw press, and as a core press where a grab of ours takes it
// (a release under that grab comes as a core event instead of the raw one).
void expectLiftAndPress(const std::vector<xcb_keycode_t> &keycodes);
// True when this edge of `keycode` is one of those expected (it is consumed). An
// expectation not met within a second is forgotten: no grab of ours saw that key.
bool absorb(xcb_keycode_t keycode, Edge edge);

// Each of `keycodes` is pressed once, synthetically, now: the raw presses that listeners
// of user input on the Qt connection see of them are ours. Kept until seen, however busy
// the main thread is, while a listener is there (`addOwnPressListener`); the newest few.
void expectOwnPresses(const std::vector<xcb_keycode_t> &keycodes);
// True when the raw press of `keycode` at server time `time` is one of ours (it is
// consumed; another listener asking of the same press is told the same).
bool absorbOwnPress(xcb_keycode_t keycode, std::uint32_t time);
void addOwnPressListener();
void removeOwnPressListener();

} // namespace Velmo::X11SyntheticKeyEcho
