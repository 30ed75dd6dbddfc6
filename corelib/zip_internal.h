#pragma once

#include <vector>

#include "corelib/string.h"
#include "corelib/types.h"
#include "corelib/zip.h"

namespace qm::fs::impl {

// Total bytes one archive may unpack to; a larger archive is refused before anything is written
// and an extraction that runs past it (sizes in the archive can lie) is stopped.
inline constexpr uint64 kMaxUnpackedBytes = uint64(16) << 30;

// The work of the public functions of the same names, which add the exception barrier.
StringVector readZip(const String& archive, const String& folder,
                     const ZipProgressCallback& callback, uint64 maxUnpackedBytes);
bool writeZip(const String& archive, const StringVector& files,
              const ZipProgressCallback& callback);

// Splits an entry name at "/" and "\\" into the parts of its place below the output folder,
// dropping empty and "." parts. False for a name that must not be extracted: an absolute name,
// a drive prefix, a ".." part, or nothing left. `isFolder` tells a folder entry (trailing
// separator).
bool splitEntryName(const String& name, std::vector<String>& parts, bool& isFolder);

}  // namespace qm::fs::impl
