#pragma once

#include "corelib/types.h"

namespace qm::vessa {

struct SkyModelData;

// The sky model reduced to one sun elevation, turbidity and ground albedo: per wavelength channel
// the nine distribution parameters and the radiance scale, so that a query evaluates the closed
// form without interpolating the published data again. One state per spectral bin, since the
// ground albedo is a spectrum. The code lives in core/lights/.
struct HosekState {
    static constexpr int kChannels = 11;  // 320, 360, ..., 720 nm
    static constexpr int kParameters = 9;

    // Blends the published data for the sun `elevation` (radians), `turbidity` (1..10), ground
    // `albedo` (0..1) and the sun disk's size over the sun's own.
    void init(const SkyModelData& model, double elevation, double turbidity, double albedo,
              double sizeRatio);

    double configs[kChannels][kParameters];
    double radiances[kChannels];
    double turbidity;
    double solarRadius;  // radians
    double invSin2;      // 1 / sin^2(solarRadius)
    double skyCorrection[kChannels];
    double sunCorrection[kChannels];
    double albedo;
    double elevation;  // radians
};
static_assert(sizeof(HosekState) == 137 * sizeof(double));

}  // namespace qm::vessa
