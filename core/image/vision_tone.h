#pragma once

#include <memory>

#include "core/image/colour_matrices.h"
#include "core/image/tonemapping.h"

namespace qm::vessa {

// What VisionTone maps with: the cone signals of XYZ adapted to the white (L), their vibrance
// mix (V = L + (vibrance - 1) P L, P removing the mean of the three signals) and the way back
// from cone signals to RGB (R = XYZ-to-RGB times the inverse of L).
struct VisionToneModel {
    RgbColorSpace space;
    float exposure = 0;
    float contrast = 0;
    float vibrance = 0;
    ColourMatrix adaptedCone;
    ColourMatrix meanRemoval;
    ColourMatrix vibranceMix;
    ColourMatrix coneToRgb;
};

// A photoreceptor-style operator: each cone signal of the exposed colour is compressed by
// (t / (1 + t))^2 with t = signal^(contrast / 2), turned back into Rec.709 RGB and brought into
// the unit cube towards its grey, keeping the hue.
class VisionTone final : public LaneTonemapping<VisionTone> {
public:
    // Without a model, colours pass through.
    template <class T>
    Colour3<T> map(const Colour3<T>& xyz) const;
    // Replaces the model with one for the Rec.709 primaries and the D65 white. False, with the
    // reason in `error` and the old model kept, when the colour space cannot be built.
    bool setup(float exposure, float contrast, float vibrance, String& error);
    const VisionToneModel* model() const { return m_model.get(); }

private:
    std::unique_ptr<VisionToneModel> m_model;
};

extern template class LaneTonemapping<VisionTone>;

}  // namespace qm::vessa
