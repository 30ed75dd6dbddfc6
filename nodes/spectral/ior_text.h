#pragma once

#include "corelib/path.h"
#include "corelib/string.h"
#include "nodes/framework/spectral_records.h"

// Refractive-index and extinction curves from the text that optical-constant databases export:
// sections headed "wl n" and "wl k" of two-column rows, or a "tabulated nk" document whose rows
// of wavelength, n and k follow its "DATA:" line. Wavelengths are read in micrometres and kept in
// nanometres; pairs stay in the order of the text. Nothing is logged: a caller that finds no
// curves tries its next reader.
namespace qm::vessa_sdk::nodes {

// Resets the record and fills its n and k curves from `text`; true when either holds a pair.
bool parseIorText(String text, ComplexIorInfo& record);

// Resets the record and parses the whole text of the regular file at `path`; false when the path
// names no regular file, or one that cannot be opened or is too large to be such a text.
bool loadIorTextFile(qm::Path path, ComplexIorInfo& record);

}  // namespace qm::vessa_sdk::nodes
