#pragma once

#include <span>

#include "core/image/tonemapping.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa {

// The names of the film and camera response models, in the order of the cameraResponse node's
// "model" enumeration, which stored scenes hold.
std::span<const char* const> cameraResponseModels();

// A film or camera response: the colour, clipped to its largest channel, is looked up per
// channel on measured response curves sampled at kSamples irradiances i / 1023, and the clipped
// energy put back by `burn`. The measured curves are not part of this build: selecting a model
// fails, and without curves the operator only scales, clips and restores.
class CameraResponseFunctions final : public LaneTonemapping<CameraResponseFunctions> {
public:
    static constexpr uint32 kSamples = 1024;

    // The model "KODACHROME_64CD", exposureBias 100, burn 1, no curves; nothing is logged.
    CameraResponseFunctions();

    template <class T>
    Colour3<T> map(const Colour3<T>& xyz) const;
    // Stores the name (trimmed, upper case), exposureBias and burn and points the irradiance
    // axis at its table. A name that is not a model logs "not found" and keeps the curves; a
    // model, whose curves this build lacks, logs that once per process and model and leaves the
    // operator without curves. False in both cases.
    bool setModel(const String& name, float exposureBias, float burn);
    // Points the three curves at tables of kSamples values each that the caller keeps alive
    // (tests bring their own, as the build holds none); null tables leave no curves.
    void setCurveTables(const float* red, const float* green, const float* blue);

    const String& model() const { return m_model; }
    bool hasCurves() const { return m_red != nullptr; }
    const float* irradiance() const { return m_irradiance; }

    float exposureBias = 100;
    float burn = 1;

private:
    String m_model;
    const float* m_irradiance = nullptr;
    const float* m_red = nullptr;
    const float* m_green = nullptr;
    const float* m_blue = nullptr;
};

extern template class LaneTonemapping<CameraResponseFunctions>;

}  // namespace qm::vessa
