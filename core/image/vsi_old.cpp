/*
 * Hands the caller a new VsiOldImage, owned through its VsiOld interface.
 */
#include "core/image/vsi_old.h"

#include "core/image/vsi_old_image.h"

namespace qm::vessa {

std::unique_ptr<VsiOld> makeVsiOld() {
    return std::make_unique<VsiOldImage>();
}

}  // namespace qm::vessa
