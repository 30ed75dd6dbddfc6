#pragma once

#include "corelib/string.h"
#include "corelib/types.h"

namespace qm {

// `size` bytes in the base64 alphabet of RFC 4648, padded with "=".
String base64Encode(const void* data, uint64 size);

}  // namespace qm
