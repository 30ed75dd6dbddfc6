#pragma once

#include "corelib/string.h"
#include "sdk/colour/image_io.h"

namespace qm::vessa::vsi {

// The text an output file's failure is reported with: the image output's pending error (taken
// from it when the write failed), "<unspecified>" when that is empty, and "OIIO returned a null
// pointer." when the image library made no output at all.
String oiioErrorText(const vessa_sdk::impl::ImageWriteFailure& failure);

}  // namespace qm::vessa::vsi
