// Where the single-instance socket lives when the desktop gives this user no runtime folder
// (XDG_RUNTIME_DIR unset, or one Qt refuses): a folder in the shared temporary folder that
// only this user can write. Anyone may make a folder there first, under the name we would
// pick, and listen in it for our callback URLs; such a folder is never used. A fresh private
// one is made beside it instead, and later starts find that one again.
#pragma once

#include <QString>

namespace Velmo {

// A folder under `tempFolder` owned by this user and writable by nobody else:
// "velmo-<uid>" when it is such a folder (made when missing), else the first private
// "velmo-<uid>-XXXXXX" made earlier, else a new one. Empty when none can be made.
QString privateRuntimeFolder(const QString &tempFolder);

// A real folder (no link) of this user that no other user can write into.
bool isPrivateFolder(const QString &path);

} // namespace Velmo
