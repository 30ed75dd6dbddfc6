#include "nodes/textures/colour_space_pixels.h"

#include "corelib/fp_env_guard.h"
#include "sdk/colour/color_processors.h"

namespace qm::vessa_sdk::nodes {

void processorsForSpace(const String& space, impl::ColorProcessorHandle& toLinear,
                        impl::ColorProcessorHandle& fromLinear) {
    toLinear = fromLinear = nullptr;
    const String linear("linear");
    if (space.isEmpty() || space.compareNoCase(linear) == 0) return;
    toLinear = colorProcessorFor(space, linear, String(), String());
    fromLinear = colorProcessorFor(linear, space, String(), String());
}

void convertPixel(const impl::ColorProcessor* processor, math::Vec3d& colour) {
    if (!processor) return;
    float pixel[3] = {float(colour.x), float(colour.y), float(colour.z)};
    {
        const FpEnvGuard held;
        processor->apply(pixel, 1, 1, 3, sizeof(float), sizeof(pixel), sizeof(pixel));
    }
    colour = math::Vec3d(pixel[0], pixel[1], pixel[2]);
}

}  // namespace qm::vessa_sdk::nodes
