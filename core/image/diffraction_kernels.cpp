#include <bit>
#include <cmath>
#include <vector>

#include "core/image/band_workers.h"
#include "core/image/effect_scale.h"
#include "core/image/fft.h"
#include "core/image/image_gen_state.h"
#include "core/sampling/spectrum.h"
#include "corelib/log.h"

namespace qm::vessa {

namespace {

constexpr double kShortestWavelength = 0.00038;  // mm
// Kernel texels below this, after normalisation of the pattern, are cropped away.
constexpr float kKernelTrimThreshold = 1e-9f;

bool refused(uint32 size) {
    logError(
        "Cannot build the diffraction kernels at %u texels: out of memory or a transform "
        "refused; no diffraction.",
        size);
    return false;
}

// What each of the n evenly spaced samples from 380 nm to the longest wavelength adds to X, Y
// and Z when the samples are integrated as a tabulated spectrum: the spectrum's XYZ is linear
// in its values, so a unit spectrum per sample gives its weights.
bool xyzWeights(std::vector<float3>& weights, uint32 n, double longestNm) {
    TabulatedSpectrum spectrum;
    if (!spectrum.initRange(n, 380, longestNm)) return false;
    weights.resize(n);
    for (uint32 k = 0; k < n; ++k) {
        spectrum.values[k] = 1;
        weights[k] = spectrum.toXyz();
        spectrum.values[k] = 0;
    }
    return true;
}

// Column i of each row j <= a / 2 mirrored to a - 1 - i, then row j to a - 1 - j; increasing i
// and j, so that the middle column and row take the mirror of the one before them.
void mirrorQuarter(ImageFloat& image) {
    const uint32 a = image.width;
    for (uint32 j = 0; j <= a / 2; ++j)
        for (uint32 i = 0; i <= a / 2; ++i) image.at(a - 1 - i, j) = image.at(i, j);
    for (uint32 j = 0; j <= a / 2; ++j)
        for (uint32 i = 0; i < a; ++i) image.at(i, a - 1 - j) = image.at(i, j);
}

}  // namespace

bool KernelSet::makeDiffractionKernels(const ImageFloat& map, uint32 a, uint32 v, uint32 n,
                                       float longest, float extent, uint32 threads) {
    if (a == 0 || n == 0 || v < 2 || map.size() != math::Vec2u(v, v)) return false;
    const uint32 canvas = 1u << std::bit_width(v - 1);
    // The pattern at the longest wavelength, its zero frequency at the centre.
    ImageFloat pattern;
    {
        Vector2d<Complex> spectrum;
        if (!map.toSpectrumPadded(spectrum, {canvas, canvas}, threads) ||
            !swapQuadrants(spectrum, spectrum) || !pattern.create({canvas, canvas}) ||
            !pattern.fromPowerSpectrum(spectrum, float(double(canvas) * canvas)))
            return refused(canvas);
    }
    ImageFloat centre;
    const uint32 low = canvas / 2 - v / 2, high = canvas / 2 + v / 2 - 1;
    if (!pattern.gaussianBlur({3, 3}, 0.57735026f, threads) ||
        !pattern.cropInto(centre, {low, low}, {high, high}))
        return refused(canvas);
    pattern.free();
    const bool resized = a < canvas ? centre.downsample({a, a}) : centre.resampleBilinear({a, a});
    if (!resized) return refused(a);
    centre.scale(1 / centre.maxValue());

    std::vector<float3> weights;
    ImageFloat xyz[3];
    if (!xyzWeights(weights, n, double(longest) * 1e6)) return refused(a);
    for (ImageFloat& image : xyz)
        if (!image.createZero({a, a})) return refused(a);
    // One quarter through every wavelength; each row belongs to one worker.
    const double e = extent, side = a;
    runBands(a / 2 + 1, threads, [&](uint32, uint32 first, uint32 end) {
        for (uint32 j = first; j < end; ++j)
            for (uint32 i = 0; i <= a / 2; ++i) {
                const double px = (i + 0.5) * e / side - e / 2, py = (j + 0.5) * e / side - e / 2;
                float3 sum(0, 0, 0);
                for (uint32 k = 0; k < n; ++k) {
                    const double wavelength = kShortestWavelength + k * 0.000345 / n;
                    const double s = double(longest) / wavelength;
                    const double tx = (s * px + e / 2) * side / e - 0.5;
                    const double ty = (s * py + e / 2) * side / e - 0.5;
                    if (std::trunc(tx) < 0 || std::trunc(tx) >= side || std::trunc(ty) < 0 ||
                        std::trunc(ty) >= side)
                        continue;
                    const float value = centre.sampleBilinear(float(tx / side), float(ty / side));
                    sum = sum + weights[k] * value;
                }
                xyz[0].at(i, j) = sum.x;
                xyz[1].at(i, j) = sum.y;
                xyz[2].at(i, j) = sum.z;
            }
    });
    for (ImageFloat& image : xyz) {
        mirrorQuarter(image);
        if (!image.gaussianBlur({3, 3}, 0.57735026f, threads)) return refused(a);
    }
    math::Vec2u corner0, corner1;
    if (!xyz[1].trimBounds(kKernelTrimThreshold, corner0, corner1)) return false;
    for (ImageFloat& image : xyz)
        if (!image.crop(corner0, corner1)) return refused(a);
    for (int c = 0; c < 3; ++c) {
        if (!kernels[c].setImage(xyz[c], true)) return refused(a);
        kernelSizes[c] = xyz[c].size();
        const math::Vec2u size{canvasSide(xyz[c].width, a), canvasSide(xyz[c].height, a)};
        if (!kernels[c].transform(size, threads)) return refused(size.x);
    }
    return true;
}

}  // namespace qm::vessa
