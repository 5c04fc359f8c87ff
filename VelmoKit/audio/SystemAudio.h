// The audio service's dependencies on this desktop: the real microphones, device snapshots
// and silent outputs, real sleeps and the system clock. A library of its own
// (VelmoAudioSystem) so that only the app and the tests of the real capture path link
// the platform's audio implementation.
#pragma once

#include "audio/AudioService.h"

namespace Velmo {

AudioService::Dependencies systemAudioDependencies();

} // namespace Velmo
