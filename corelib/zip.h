#pragma once

#include <functional>

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"

namespace qm::fs {

// What the progress callbacks of the zip functions receive: the current step ("Unzipping %s",
// "Zipping %s" or an entry's name) and the fraction of entries or files done before it.
struct QM_API ZipProgress {
    String info;
    double progress = 0.0;
};

struct QM_API VszProgress {
    String info;
    double progress = 0.0;
};

using ZipProgressCallback = std::function<void(ZipProgress)>;
using VszProgressCallback = std::function<void(VszProgress)>;

// Unpacks `archive` into `folder` (empty: the archive's own folder) and returns the full paths
// of the extracted files in entry order. Entry names are outside input: names that are absolute,
// carry a drive or a ".." part are skipped, nothing is written through a link inside the folder,
// and the total unpacked size is capped. A scene entry (".vsx" outside "res") lands at the
// folder's root under the archive's own name.
QM_API StringVector readZip(String archive, String folder, ZipProgressCallback callback = {});

// Packs `files` into `archive`: a file named like the archive (ignoring extension and ASCII case)
// at the root, every other one as "res/" and its file name. The archive is replaced only when
// the whole new archive was written; a file that is missing or cannot be added fails the write.
QM_API bool writeZip(String archive, StringVector files, ZipProgressCallback callback = {});

// The folder a zipped scene unpacks into: beside the archive, named after it without extension
// (scenes/shot.vsz unpacks into scenes/shot/), so that the user's files beside the archive are
// never overwritten.
QM_API String vszFolder(String archive);

// Where the scene of a zipped scene lands when unpacked: in vszFolder(archive), under the
// archive's own name with the extension ".vsx".
QM_API String vszScenePath(String archive);

// Unpacks a zipped scene into vszFolder(archive); true when at least one file was extracted.
QM_API bool readVsz(String archive, VszProgressCallback callback = {});
QM_API bool writeVsz(String archive, StringVector files, VszProgressCallback callback = {});

}  // namespace qm::fs
