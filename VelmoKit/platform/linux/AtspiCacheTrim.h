// libatspi keeps a record of every application it meets on the accessibility bus, and in
// each of them of every object a read went through, until it hears that they are gone. It
// would hear that through the bus's signals, which this program does not take (see
// AtspiBus.h): left so, every application ever read stays in memory, with each object read
// in it, for as long as the program runs. Trimming drops the records of the applications
// that have left the bus, and in the others those of the objects nothing else holds.
#pragma once

#include <chrono>

typedef struct _AtspiAccessible AtspiAccessible;

namespace Velmo::AtspiCacheTrim {

// On the tree's thread, from within a GLib dispatch (see AtspiBus.h), while no element of
// an earlier read is in use. The bus is asked once for the names on it, waiting at most
// `timeout`; without an answer nothing is dropped.
void trim(AtspiAccessible *desktop, std::chrono::milliseconds timeout);

} // namespace Velmo::AtspiCacheTrim
