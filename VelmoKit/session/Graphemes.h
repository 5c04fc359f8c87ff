// User-perceived characters (extended grapheme clusters): the unit of the lengths the
// accessibility service logs and of the limits it applies to what it reads.
#pragma once

#include <QString>

namespace Velmo::Graphemes {

qsizetype count(const QString &text);
// The first `limit` characters followed by "…" when the text has more, else the text.
QString truncated(const QString &text, qsizetype limit);

} // namespace Velmo::Graphemes
