#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"

// Where things are: the running program, the current, home and temporary folders, and the user
// folder with its sub-folders. Nothing is cached: every call asks the environment and the disk.
//
// The get forms write a path into `out` and say whether the folder was found (or made); on
// false `out` holds the last candidate tried. The forms without get return the path, or the
// current folder when the get form fails. With `create`, a missing folder is made with its
// parents.
namespace qm::fs {

// The host program's executable (not this library), in canonical form.
QM_API String exePath();
// The folder of the executable; the three names are one function.
QM_API String exeDir();
QM_API String appDir();
QM_API String resDir();

QM_API bool getCurrentDir(String& out);
// The current folder, or "." when it cannot be found.
QM_API String currentDir();

// $HOME, else the user database's entry; the current folder stands in when neither is known.
QM_API bool getHomeDir(String& out);
QM_API String homeDir();

// The first existing folder among TMPDIR, TMP, TEMP and "/tmp", in canonical form.
QM_API bool getTempDir(String& out);
QM_API String tempDir();

// VESSA_USER_DIR when it names an existing folder (used exactly as read), else "vessa" in the
// home folder.
QM_API bool getVessaUserDir(String& out, bool create);
QM_API String vessaUserDir(bool create);
QM_API bool getVessaConfigDir(String& out, bool create);
QM_API String vessaConfigDir(bool create);
QM_API bool getVessaOutputDir(String& out, bool create);
QM_API String vessaOutputDir(bool create);
QM_API bool getVessaPreviewDir(String& out, bool create);
QM_API String vessaPreviewDir(bool create);
// VESSA_NODES_DIR when it names an existing folder (used exactly as read), else "nodes" in the
// user folder.
QM_API bool getVessaNodesDir(String& out, bool create);
// "nodehelp.html" in the user folder (made when missing); with `url` its "file://" address.
QM_API String vessaNodeHelpPath(bool url);

namespace impl {
// The canonical form of the first candidate that names an existing folder; false (with `out`
// holding the last candidate) when none does.
bool firstExistingDir(const StringVector& candidates, String& out);
}  // namespace impl

}  // namespace qm::fs
