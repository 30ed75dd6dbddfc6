#pragma once

#include "core/image/image_float.h"

namespace qm::vessa {

// A height map: one height per texel, read by the height-field grid through the image's reads.
// Loading one from an image file or generating one from noise belongs to the image pipeline.
class HeightMap : public ImageFloat {};

}  // namespace qm::vessa
