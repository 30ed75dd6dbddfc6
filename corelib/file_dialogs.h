#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"

// Native dialogs that ask the user for a folder, files to open or a file name to save to. Each
// blocks until the dialog closes; a cancelled dialog, or one that cannot be shown (no display),
// gives the empty result.
//
// Filter patterns may be written "png", ".png" or "*.png"; the description shows them as
// written, the dialog filters by "*.png".
namespace qm::fs {

QM_API String browseDir(const String& title, const String& defaultPath);
QM_API String browseFile(const String& title, const String& defaultPath,
                         const String& filterDescription, const StringVector& filterPatterns);
QM_API StringVector browseFiles(const String& title, const String& defaultPath,
                                const String& filterDescription,
                                const StringVector& filterPatterns);
QM_API String saveFile(const String& title, const String& defaultPath,
                       const String& filterDescription, const StringVector& filterPatterns);

}  // namespace qm::fs
