#include "core/image/vsi_old_untiled.h"

#include "core/image/tonemapping.h"
#include "core/image/vsi_old_image.h"
#include "core/image/vsi_old_tiles.h"
#include "core/sampling/colour_spaces.h"

namespace qm::vessa {

void ThreadPoolGenerateImage1x1::processPixel(uint32 x, uint32 y) {
    // The working image's border columns and rows are not read: it is read where the output is.
    const math::Vec3f& c = image->workingImage.at(x, y);
    const float3 xyz(c.x * exposure, c.y * exposure, c.z * exposure);
    image->floatOutput.at(x, y) = vsi_old::liftAndLimit(xyzToRgb(tonemapper->apply(xyz)));
}

bool ThreadPoolGenerateImage1x1::stopping() const {
    return image->isAborting();
}

}  // namespace qm::vessa
