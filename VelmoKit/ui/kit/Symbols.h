// The kit's own drawings of the symbols that views name ("checkmark.circle.fill",
// "globe", "mic.fill"): one SVG file per symbol, drawn in black on clear so a view can
// tint it in any colour.
#pragma once

#include <QStringList>
#include <QUrl>

namespace Velmo::Symbols {

// The file of a symbol, or an empty URL for a name the set does not have.
QUrl source(const QString &name);
// Every name the set has.
QStringList names();

} // namespace Velmo::Symbols
