// The lifecycle every recogniser client shares: idle until a connect passes its
// generation check, connecting until the handshake is done, streaming while audio flows,
// stopping while the final result is awaited; any disconnect or reset returns to idle.
#pragma once

namespace Velmo {

enum class RecognizerState {
    idle,
    connecting,
    streaming,
    stopping,
};

} // namespace Velmo
