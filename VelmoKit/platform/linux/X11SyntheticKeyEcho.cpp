#include "platform/linux/X11SyntheticKeyEcho.h"

#include <QDeadlineTimer>

#include <algorithm>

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

} // namespace Velmo::X11SyntheticKeyEcho
