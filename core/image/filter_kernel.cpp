/*
 * Copies a kernel's image and transforms it on request; setImage leaves the old spectrum standing
 * until transform runs again.
 */
#include "core/image/filter_kernel.h"

namespace qm::vessa {

bool FilterKernel::setImage(const ImageFloat& source, bool normalize) {
    if (!image.assign(source)) return false;
    if (normalize) image.normalizeFloat();
    return true;
}

bool FilterKernel::transform(math::Vec2u size, uint32 threads) {
    return image.toSpectrumPadded(spectrum, size, threads);
}

}  // namespace qm::vessa
