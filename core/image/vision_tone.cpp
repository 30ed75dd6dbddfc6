/*
 * Maps colours through a cone-signal model whose matrix work is done ahead of time. setup folds
 * white adaptation and vibrance into one matrix, and the way back to RGB into another; map then
 * only multiplies, compresses and clips. Since map reads the shared model without a lock, setup
 * must not run during mapping.
 */
#include "core/image/vision_tone.h"

#include <cfloat>
#include <cmath>

#include "core/image/lane_tonemapping.h"
#include "core/sampling/colour_spaces.h"

namespace qm::vessa {
namespace {

// The cone responses of XYZ: rows L, M and S, columns X, Y and Z.
constexpr ColourMatrix kConeResponse(0.21701f, 0.835734f, -0.0435106f, -0.42998f, 1.20389f,
                                     0.0862109f, 0, 0, 0.465792f);

constexpr float kThird = 1.0f / 3, kTwoThirds = 2.0f / 3;
// Signals (1, 0.4, 0.1), mean 0.5, become (0.5, -0.1, -0.4).
constexpr ColourMatrix kMeanRemoval(kTwoThirds, -kThird, -kThird, -kThird, kTwoThirds, -kThird,
                                    -kThird, -kThird, kTwoThirds);

// One compressed cone signal. A signal so strong that its power overflows is full response,
// not infinity over infinity.
template <class T>
T compressedSignal(T signal, float halfContrast) {
    // With halfContrast 1, a signal of 3 gives t = 3, s = 0.75 and a response of 0.5625.
    const T t = minOf(powOf(maxOf(signal, splat<T>(0)), halfContrast), splat<T>(FLT_MAX));
    const T s = t / (t + splat<T>(1));
    return s * s;
}

}  // namespace

bool VisionTone::setup(float exposure, float contrast, float vibrance, String& error) {
    auto model = std::make_unique<VisionToneModel>();
    ColourMatrix inverseCone;
    if (!makeRgbColorSpace(model->space, float2(0.64f, 0.33f), float2(0.3f, 0.6f),
                           float2(0.15f, 0.06f), float2(0.3127f, 0.329f), error) ||
        !adaptToWhite(model->adaptedCone, kConeResponse, model->space.white, error) ||
        !inverse3x3(inverseCone, model->adaptedCone, error))
        return false;
    model->exposure = exposure;
    model->contrast = contrast;
    model->vibrance = vibrance;
    model->meanRemoval = kMeanRemoval;
    const ColourMatrix spread = mul3x3(kMeanRemoval, model->adaptedCone);
    // Vibrance 0 leaves each signal at the mean; 2 doubles its distance from it.
    for (int i = 0; i < 9; ++i)
        model->vibranceMix.m[i] = model->adaptedCone.m[i] + (vibrance - 1) * spread.m[i];
    // Inverts adaptedCone, not vibranceMix, which would cancel the vibrance and is singular at
    // vibrance 0.
    model->coneToRgb = mul3x3(model->space.xyzToRgb, inverseCone);
    // Destroys the previous model, so pointers obtained earlier from model() dangle.
    m_model = std::move(model);
    return true;
}

template <class T>
Colour3<T> VisionTone::map(const Colour3<T>& xyz) const {
    const VisionToneModel* model = m_model.get();
    if (!model) return xyz;
    const Colour3<T> signal = mul3x3(model->vibranceMix, xyz) * model->exposure;
    const float halfContrast = model->contrast * 0.5f;
    const Colour3<T> response{compressedSignal(signal.x, halfContrast),
                              compressedSignal(signal.y, halfContrast),
                              compressedSignal(signal.z, halfContrast)};
    // Each response lies in 0 to 1, so their mean is a grey inside the unit cube.
    const T grey = (response.x + response.y + response.z) * (1.0f / 3);
    const Colour3<T> rgb = mul3x3(model->coneToRgb, response);
    return mul3x3(kRgbToXyz, clipToUnitCube(Colour3<T>{grey, grey, grey}, rgb));
}

template class LaneTonemapping<VisionTone>;

}  // namespace qm::vessa
