// Installs the embedded text catalogue (id-based, English defaults) into the application,
// so qtTrId("status.listening") yields the user-facing text. Call once after the
// QCoreApplication exists; calling again is harmless.
#pragma once

namespace Velmo {
bool installLocalization();
}
