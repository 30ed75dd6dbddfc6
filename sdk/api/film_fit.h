#pragma once

#include "corelib/export.h"
#include "corelib/string.h"

namespace qm::vessa_sdk {

// How a camera's film meets its sensor; the words are those of the sensor's "filmFit" input.
enum FilmFit : int {
    FilmFit_Horizontal = 0,
    FilmFit_Vertical = 1,
    FilmFit_Fill = 2,
    FilmFit_Overscan = 3,
};

// The mode of a word, read trimmed and ignoring case; any other word gives horizontal.
QM_API FilmFit filmFitFromString(const String& text);
// The word of a mode; a value outside the enumeration gives "horizontal".
QM_API String filmFitToString(FilmFit fit);

}  // namespace qm::vessa_sdk
