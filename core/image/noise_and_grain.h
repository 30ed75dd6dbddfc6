#pragma once

#include "core/image/film_grain.h"
#include "core/image/image_float3.h"
#include "core/image/image_noise.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa_sdk {
class Node;
}

namespace qm::vessa {

// The sensor-noise and film-grain settings of a sample image, as its setSensorNoise and
// setFilmGrain set them, and their application to its final pixel colour. Values come from
// scene files: a weight, radius, deviation or chromaticity that is not a number or negative is
// taken as 0 (the effect off), and values beyond the node inputs' ranges as their ends.
class NoiseAndGrain {
public:
    // Mode 0 unless enabled with a weight above 0: "gaussian" (exactly) takes deviation
    // weight / 16, "poisson" scale weight * 0.1875; the chromaticity is kept in every case.
    void setSensorNoise(bool enable, const String& type, float weight, float chromaticity);
    // Disabled: radius 0 (no grain). Enabled: the three values as given (in pixels, relative,
    // and 0 to 1).
    void setFilmGrain(bool enable, float radius, float deviation, float chromaticity);
    // As the main solver does before every production image: both effects off, then set from
    // the node connected to the settings' "noiseAndGrain" input: a "sensorNoise" node's type,
    // weight and chromaticity, or a "filmGrain" node's averageRadius * 0.125, deviation * 0.25
    // and chromaticity. Any other node, or none, leaves both off.
    void setFromNode(const vessa_sdk::Node& node);

    // Grain when its radius is above 0, otherwise noise when a mode is set, on a copy of
    // `pixels` with seed 0; `threads` for the grain's bands (0: one per processor). False, with
    // the pixels as they were, when the working images cannot be had.
    bool apply(ImageFloat3& pixels, uint32 threads);

    const NoiseSettings& noise() const { return m_noise; }
    const GrainSettings& grain() const { return m_grain; }
    // The grain renderer of the last application, with its coverage table.
    const FilmGrain& filmGrain() const { return m_filmGrain; }

private:
    NoiseSettings m_noise;
    // A grain radius of 0.025 until the first setFilmGrain: grain is rendered when the
    // settings were never set.
    GrainSettings m_grain{0.025f, 0, 0};
    FilmGrain m_filmGrain;
};

}  // namespace qm::vessa
