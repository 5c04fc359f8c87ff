#include "platform/linux/X11SyntheticKeyEcho.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <deque>
#include <mutex>

namespace Velmo::X11SyntheticKeyEcho {

namespace {

struct Expected {
    xcb_keycode_t keycode;
    Edge edge;
    QDeadlineTimer expiry;
};

std::vector<Expected> &expected()
{
    static std::vector<Expected> edges;
    return edges;
}

// The raw presses of ours not yet seen, oldest first; at most a few keys' worth.
constexpr std::size_t ownPressesKept = 32;

struct OwnPresses {
    std::deque<xcb_keycode_t> expected;
    // The presses last found to be ours, by keycode and server time.
    std::deque<std::pair<xcb_keycode_t, std::uint32_t>> seen;
    int listeners = 0;
    // A listener may hear the presses on a thread of its own.
    std::mutex mutex;
};

OwnPresses &ownPresses()
{
    static OwnPresses presses;
    return presses;
}

} // namespace

void expectLiftAndPress(const std::vector<xcb_keycode_t> &keycodes)
{
    // The server turns the synthetic input into events within a moment; a second is generous.
    for (xcb_keycode_t keycode : keycodes) {
        for (Edge edge : {Edge::rawRelease, Edge::rawPress, Edge::corePress})
            expected().push_back({keycode, edge, QDeadlineTimer(1000)});
    }
}

bool absorb(xcb_keycode_t keycode, Edge edge)
{
    auto &edges = expected();
    std::erase_if(edges, [](const Expected &e) { return e.expiry.hasExpired(); });
    const auto match = std::find_if(edges.begin(), edges.end(),
                                    [&](const Expected &e) { return e.keycode == keycode && e.edge == edge; });
    if (match == edges.end())
        return false;
    edges.erase(match);
    return true;
}

void expectOwnPresses(const std::vector<xcb_keycode_t> &keycodes)
{
    OwnPresses &own = ownPresses();
    const std::lock_guard lock(own.mutex);
    if (own.listeners == 0)
        return;
    own.expected.insert(own.expected.end(), keycodes.begin(), keycodes.end());
    while (own.expected.size() > ownPressesKept)
        own.expected.pop_front();
}

bool absorbOwnPress(xcb_keycode_t keycode, std::uint32_t time)
{
    OwnPresses &own = ownPresses();
    const std::lock_guard lock(own.mutex);
    if (std::find(own.seen.begin(), own.seen.end(), std::pair(keycode, time)) != own.seen.end())
        return true;
    const auto match = std::find(own.expected.begin(), own.expected.end(), keycode);
    if (match == own.expected.end())
        return false;
    own.expected.erase(match);
    own.seen.emplace_back(keycode, time);
    while (own.seen.size() > ownPressesKept)
        own.seen.pop_front();
    return true;
}

void addOwnPressListener()
{
    OwnPresses &own = ownPresses();
    const std::lock_guard lock(own.mutex);
    ++own.listeners;
}

void removeOwnPressListener()
{
    OwnPresses &own = ownPresses();
    const std::lock_guard lock(own.mutex);
    if (--own.listeners == 0) {
        own.expected.clear();
        own.seen.clear();
    }
}

} // namespace Velmo::X11SyntheticKeyEcho
