#pragma once

#include "corelib/export.h"
#include "corelib/math_boxes.h"
#include "corelib/math_vectors.h"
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

// The film's size, in the sensor's units, that the fit cuts from a sensor for an image of
// `resolution` pixels of `pixelAspect` (width over height): the sensor's width kept
// (horizontal), its height kept (vertical), the smaller of the two (fill) or the larger
// (overscan). Aspects at or below 0.001 count as 0.001.
QM_API math::Vec2d fitFilmToResolution(FilmFit fit, math::Vec2d sensorSize,
                                       math::Vec2d resolution, double pixelAspect);
// Whether fitFilmToResolution keeps the sensor's width for these arguments.
QM_API bool isFilmFitHorizontal(FilmFit fit, math::Vec2d sensorSize, math::Vec2d resolution,
                                double pixelAspect);

// A render region of `size` pixels at `offset` from the image's top-left corner, clipped to an
// image of `resolution`: (width, height, left, top), none negative; a region outside the image
// or without area is empty, at its offset pulled into the image.
QM_API math::RegionT<int> constrainRegion(math::Vec2u size, math::Vec2i offset,
                                          math::Vec2u resolution);
// The same for sizes and offsets in doubles, rounded half away from zero (negative sizes and
// resolutions count as 0) and saturated to 32 bits.
QM_API math::RegionT<int> constrainRegion(math::Vec2d size, math::Vec2d offset,
                                          math::Vec2d resolution);

// The resolution an image is rendered at: the asked resolution itself, whatever the flag.
QM_API math::Vec2u renderedResolution(math::Vec2u resolution, bool flag);

}  // namespace qm::vessa_sdk
