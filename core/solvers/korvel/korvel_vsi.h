#pragma once

#include "core/image/vsi.h"

namespace qm::vessa::korvel::cpu {

// The main solver's sample image: its hooks into image generation build the denoiser's
// auxiliary images (albedo and normal) from the 2 x 2 sub-pixel sums at sub-pixel (2x) or pixel
// (1x) resolution, and only when the solver's denoise flag is set. A hook whose sums are not
// allocated at the sample counts' size says so in the log and answers false: no image is
// denoised from guides not made.
class Vsi : public vsi::Vsi {
public:
    // `denoise` is the solver's current denoise decision, read at every call.
    explicit Vsi(const bool& denoise) : m_denoise(denoise) {}

    bool buildDenoiseAux2x() override;
    bool buildDenoiseAux() override;

private:
    bool guidesMade(bool made) const;

    const bool& m_denoise;
};

}  // namespace qm::vessa::korvel::cpu
