/*
 * Narrows a double colour to three floats, runs the processor over them as a one-pixel image and
 * widens the result back to double.
 */
#include "nodes/textures/colour_space_pixels.h"

#include "corelib/fp_env_guard.h"

namespace qm::vessa_sdk::nodes {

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
