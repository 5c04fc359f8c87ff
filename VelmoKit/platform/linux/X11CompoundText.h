// Text in the X server's COMPOUND_TEXT: Latin-1 until an escape sequence switches a half of
// the byte range to another character set (the right half of an ISO 8859 part, a Japanese,
// Chinese or Korean set) or to UTF-8. Programs such as xterm set their window's title in
// it when Latin-1 cannot hold the title.
#pragma once

#include <QByteArray>
#include <QString>

namespace Velmo {

// `bytes` decoded; a character of a set this machine has no table for, or a byte no set
// allows there, becomes U+FFFD. Direction marks and other controls are left out.
QString fromCompoundText(const QByteArray &bytes);

} // namespace Velmo
