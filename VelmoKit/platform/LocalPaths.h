// Local file paths inside texts that describe the user's desktop (window titles, element
// names) before those texts leave the machine: a path says where the user keeps things,
// while its base name is all a reader needs ("notes.txt - Mousepad").
#pragma once

#include <QString>

namespace Velmo {

// `text` with every absolute path ("/home/ana/notes.txt"), home-relative path ("~/project",
// "~bob/plans") and file URL ("file:///home/ana/a%20b.pdf") replaced by its base name
// ("notes.txt", "project", "plans", "a b.pdf"). A path starts at the beginning of the text
// or after a space, a bracket, a quote (typographic ones too: “ „ « ‘ ‹), "=", ":", ",",
// ";" or "*" (an unsaved file's mark); it ends at white space or a closing bracket or
// quote, and goes on over following words up to the last one with a slash in it (a
// folder's name with spaces), unless a sentence or the title's part ends first. The path
// of a web address ("https://example.com/docs/a") is not local and stays; so do relative
// paths and a lone "~".
QString withLocalPathsAsBaseNames(const QString &text);

} // namespace Velmo
