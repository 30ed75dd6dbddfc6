#pragma once

#include "corelib/path.h"
#include "corelib/string.h"
#include "nodes/framework/spectral_records.h"

// A lamp's spectral power distribution from text: one wavelength (nm, as it stands) and value
// per line, blanks, commas or semicolons between them, and optionally a "wl <quantity>" header
// naming what the values measure (the last header wins). Nothing is logged: the caller reports
// a text that gave no pairs.
namespace qm::vessa_sdk::nodes {

// Empties `out` (freeing its storage), sets `quantity` to "radiance" unless a header names
// another, and appends the pairs in text order; true when there is at least one.
bool parseSpdText(String text, Spectrum& out, String& quantity);

// As parseSpdText on the whole text of the regular file at `path`; false, with no pairs and
// "radiance", when the path names no regular file, or one that cannot be opened or is too large
// to be such a text.
bool loadSpdFile(qm::Path path, Spectrum& out, String& quantity);

}  // namespace qm::vessa_sdk::nodes
