// What a screen reader should say for a text the views draw: the words without their
// markup, and nothing for a lone symbol (a quotation mark, a plus between keycaps) that
// only decorates. A key is said by its name: "Shift" for the ⇧ drawn on it, "Right Ctrl"
// for a Ctrl key marked "R".
#pragma once

#include <QString>

namespace Velmo {

// `text` as plain words: Markdown emphasis taken off when `markdown`; empty when no
// letter or digit is left.
QString spokenText(const QString &text, bool markdown = false);

QString keycapSpokenName(const QString &label, const QString &caption, const QString &cornerLabel);

} // namespace Velmo
