// When the owner of an X selection took it: the selection's TIMESTAMP target, which every
// owner must answer with the server time it passed when it became the owner. Asked on a
// connection of its own, so that it can run on a worker thread; an owner that does not
// answer costs the bound, never more. Blocking.
#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <optional>

namespace Velmo {

// The server time at which the owner of `selection` ("PRIMARY") took it. None when nobody
// owns it, the owner refuses or gives no time (0, "whenever"), does not answer within
// `answerBound`, or there is no X server.
std::optional<std::uint32_t> selectionTimestamp(const QByteArray &selection, std::chrono::milliseconds answerBound);

} // namespace Velmo
