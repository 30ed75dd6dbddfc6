// The published coefficients of the clear-sky model and its solar-radiance extension, made into
// core/lights/data/sky_model_table.bin by tools/tables/sky_model_table.py and embedded in the
// library.
#pragma once

#include <span>
#include <vector>

#include "corelib/ds_vector.h"
#include "corelib/types.h"

namespace qm::vessa {

// The table's values for 11 wavelength channels (320, 360, ..., 720 nm), as published, per
// channel:
// - config: albedo (0, 1) x turbidity (1..10) x 6 Bernstein control points x 9 parameters;
// - radiance: albedo (0, 1) x turbidity (1..10) x 6 control points;
// - solar: turbidity (1..10) x 45 elevation segments x 4 cubic coefficients, highest power first;
// - limb darkening: 6 polynomial coefficients in the cosine across the solar disk.
struct SkyModelData {
    static constexpr int kChannels = 11;
    static constexpr uint32 kFirstChannel = 320, kChannelStep = 40;
    static constexpr uint32 kConfigCount = 1080, kRadianceCount = 120, kSolarCount = 1800,
                            kLimbCount = 6;
    static constexpr uint32 kLineCount = 44;
    static constexpr uint64 kValueCount =
        uint64(kChannels) * (kConfigCount + kRadianceCount + kSolarCount + kLimbCount);
    static constexpr uint64 kHeaderBytes = 48;
    static constexpr uint64 kTableBytes = kHeaderBytes + kValueCount * sizeof(double);

    // The values of a table whose header names exactly these counts and whose size matches;
    // false, leaving `out` empty, for any other.
    static bool read(SkyModelData& out, std::span<const unsigned char> table);

    // The table keeps the published line order: each channel's config then radiance line, then
    // the solar lines, then the limb-darkening lines.
    const double* config(int channel) const {
        return values.data() + uint64(channel) * (kConfigCount + kRadianceCount);
    }
    const double* radiance(int channel) const { return config(channel) + kConfigCount; }
    const double* solar(int channel) const {
        return values.data() + uint64(kChannels) * (kConfigCount + kRadianceCount) +
               uint64(channel) * kSolarCount;
    }
    const double* limbDarkening(int channel) const {
        return values.data() + uint64(kChannels) * (kConfigCount + kRadianceCount + kSolarCount) +
               uint64(channel) * kLimbCount;
    }

    std::vector<double> values;
};

// The embedded table, read and checked on the first call from any thread; null when it is
// damaged.
const SkyModelData* embeddedSkyModel();

// The embedded table's bytes, inflated once.
const ds::Vector<unsigned char>& skyModelBlob();
uint64 skyModelBlobSize();

}  // namespace qm::vessa
