// The names under which a program on the X11 clipboard offers its one text: X's own
// targets (UTF8_STRING, STRING, TEXT), MIME names, compound text. A large text offered
// under several of them is the same text each time, so it is read once; a name whose
// encoding could hold something else than that text is read as it is.
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace Velmo {

// The targets that hold the plain text, best first: whichever is read, its text is named
// "text/plain" (UTF-8), and Qt answers each of them from it when it is put back.
const QList<QByteArray> &x11TextTargets();

// The text's UTF-8 MIME name. Some toolkits (EFL's terminology) offer their text under it
// alone: then it is the text; otherwise a format of its own.
inline const QByteArray x11Utf8MimeTarget = QByteArrayLiteral("text/plain;charset=utf-8");

// Whether a program may give its text under `target` besides the text targets: the UTF-8
// MIME name and compound text.
bool isX11TextUnderAnotherName(const QByteArray &target);

// What a program that offers `utf8` as its text gives under `target`, where that name
// leaves it one way of writing it: the UTF-8 MIME name (the same bytes) and compound text
// (Latin-1, switching to no other set), shared with `utf8` where the bytes are the same.
// None for any other target, and where a program may write the text otherwise under
// that name: line breaks with CR (GTK gives "\n" there), characters compound text holds
// only after a switch (each program picks its own sets), or controls it has no room for.
std::optional<QByteArray> x11TextUnderAnotherName(const QByteArray &target, const QByteArray &utf8);

// STRING's Latin-1 as UTF-8; the same bytes (shared) when they are ASCII.
QByteArray utf8FromLatin1(const QByteArray &latin1);

} // namespace Velmo
