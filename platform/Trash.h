#pragma once

#include <QString>

namespace moravel {

// The desktop's Trash as the freedesktop.org Trash standard lays it out, so that file
// managers list, restore and empty what the program puts there: each item lies in the "files"
// folder of a trash, with a "<name>.trashinfo" in "info" giving its old place and the time.
namespace Trash {

// The home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash. Not created here.
QString homeTrashPath();

// Moves a file or folder (a symbolic link as itself) into the trash of its volume: the home
// trash when it lies on the home trash's volume, else the volume's own ($top/.Trash/$uid when
// the administrator prepared $top/.Trash, else $top/.Trash-$uid). The item keeps its name when
// that is free there, else it takes "x (2).mp3", "x (3).mp3" … ("Album (2)" for a folder). A
// name too long to take ".trashinfo" for its record is shortened before its extension; the
// record keeps the full original path, by which it is put back.
// Returns where it now lies. Throws SystemError; nothing has changed then.
QString moveToTrash(const QString &path);

// Puts a trashed item at `target`, never replacing anything (EEXIST), copying it over when the
// target lies on another volume, and drops the item's .trashinfo. An item that is not in a
// trash is simply moved. Throws SystemError; the item is still where it was then.
void putBack(const QString &trashedPath, const QString &target);

} // namespace Trash
} // namespace moravel
