#pragma once

#include "core/image/region_pool_old.h"

namespace qm::vessa {

class Tonemapping;
class VsiOldImage;

// The pool of the per-pass sample image's untiled generation: each pixel of the working image,
// exposed, tone-mapped and lifted into [0, 1], becomes its pixel of the float output.
class ThreadPoolGenerateImage1x1 final : public RegionPoolOld {
public:
    ~ThreadPoolGenerateImage1x1() override { shutdown(); }

    VsiOldImage* image = nullptr;
    const Tonemapping* tonemapper = nullptr;
    float exposure = 0.0f;

protected:
    void processPixel(uint32 x, uint32 y) override;
    bool stopping() const override;
};

}  // namespace qm::vessa
