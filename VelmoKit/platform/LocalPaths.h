// File paths inside texts that describe the user's desktop (window titles, element names)
// before those texts leave the machine: a path says where the user keeps things and who
// they are there, while its base name is all a reader needs ("notes.txt - Mousepad").
#pragma once

#include <QString>

namespace Velmo {

// `text` with every absolute path ("/home/ana/notes.txt"), home-relative path ("~/project",
// "~bob/plans"), Windows path ("C:\Users\ana\x.txt", "\\server\share\x.txt") and
// address of a file here or on a server ("file:///home/ana/a%20b.pdf",
// "sftp://ana@host/home/ana/x.txt", "smb:", "ftp:", "dav:"...) replaced by its base name
// ("notes.txt", "project", "plans", "x.txt", "a b.pdf"): an address's server and user name
// go with its folders. Everything else stays as it is.
//
// A path starts at the beginning of the text or after any character that cannot end a
// word of a relative path or a web address: white space, any punctuation or symbol ("|",
// "—", "(", "«", ":", "*"...), but not a letter, digit, "_", "/", "+", "%" or the dots of
// "./" and "../". "and/or", "src/main.cpp", "12/05/2024", "+/-" and the path of a web
// address ("https://example.com/docs/a") stay.
//
// A folder's name may hold anything but a slash (a Windows folder's, nor a backslash), so
// where a path ends cannot be seen from its characters; what can be seen is where the text
// moves on to something else. A path therefore takes every later slash of the text, over
// spaces, quotes, brackets and dashes, until the text between two slashes holds
//   - a line break or tab;
//   - a dash, bar or bullet between white space (" — Page 1/3", " | and/or"), as titles
//     part their pieces; a hyphen does not count, for folders' names hold one
//     ("Artist - Album");
//   - a file's name with its extension before white space ("x.txt and/or", "out.log. See");
//   - the start of another path or address after white space, "," or ";" ("a.txt ~/b.txt",
//     "a.log;/var/b.log", "a.txt — https://...").
// What follows its last slash is its base name, kept as it stands with the rest of the text.
// So no folder's name is left, at the price of a relative path after a name with none of
// those on the same line ("~/project, see docs/b") being read as part of the path; a folder
// whose name holds one of them, or ends in white space, "," or ";" before a slash, is read
// as the end of one path (and the start of the next).
QString withLocalPathsAsBaseNames(const QString &text);

} // namespace Velmo
