#pragma once

#include <vector>

#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "sdk/handles/pbr_channels.h"

namespace qm::vessa_sdk::impl {

// Unpacks the zip archive of a texture set and picks the file to resolve the set from: the first
// entry, in archive order, that has one of `exts` and whose path inside the archive holds a match
// word (channels in table order). Empty when no entry qualifies; problems are logged.
//
// The archive unpacks into <temp>/vessa-<uid>/pbr/<SHA-256 of its bytes>/, a folder of the user's
// own, so no other user can plant or read files there, and two archives of one name never meet.
// A list of the unpacked entries, written last beside the folder, marks it complete: a later call
// for the same bytes reuses the folder and unpacks nothing. Archives unpack one at a time in the
// process.
String unpackTextureArchive(const String& archive, const std::vector<PbrChannelWords>& table,
                            const StringVector& exts);

}  // namespace qm::vessa_sdk::impl
