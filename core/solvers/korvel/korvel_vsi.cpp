/*
 * Builds the denoiser's guide images at either resolution, passing each result through one shared
 * check that logs a failure and hands the answer on.
 */
#include "core/solvers/korvel/korvel_vsi.h"

#include "core/image/denoise_aux.h"
#include "corelib/log.h"

namespace qm::vessa::korvel::cpu {

bool Vsi::buildDenoiseAux2x() {
    // The flag is tested first, so with denoising off nothing is built and no error is logged.
    return m_denoise && guidesMade(vsi::makeDenoiseAux2x(auxAlbedo, auxNormal, albedoSums,
                                                         normalSums, sampleCounts));
}

bool Vsi::buildDenoiseAux() {
    return m_denoise && guidesMade(vsi::makeDenoiseAux(auxAlbedo, auxNormal, albedoSums, normalSums,
                                                       sampleCounts));
}

bool Vsi::guidesMade(bool made) const {
    if (!made)
        logError(
            "Sample image: the denoiser's guides need albedo and normal sums at twice the "
            "sample counts' size; the image is not denoised.");
    return made;
}

}  // namespace qm::vessa::korvel::cpu
