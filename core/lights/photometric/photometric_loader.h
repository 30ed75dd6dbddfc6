#pragma once

#include "core/lights/photometric/photometric_table.h"
#include "corelib/string.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The file of a photometric light node, resolved by its scene: the empty string unless it
// ends with ".ies" or ".ldt" (case ignored).
String photometricFilePath(const vessa_sdk::Node& node);

// Reads IES LM-63 and EULUMDAT files into a light's table and reports each file's first
// problem once per process.
class PhotometricLoader {
public:
    // Fills `table` from the file at `path` (EULUMDAT when it ends with "ldt", else IES). True
    // when the table holds a usable distribution; on a failed read the table is unchanged.
    static bool load(PhotometricTable& table, const String& path);
    // Logs `message` (as a warning or an error) unless a message was logged for `path` before.
    static void reportOnce(const String& path, const String& message, bool isWarning);
};

}  // namespace qm::vessa
