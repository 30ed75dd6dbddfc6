// Feeds arbitrary bytes as a scene's spectrum buffer (pairs of doubles: wavelength, value) to the
// tabulated spectrum and resamples it. The first bytes choose the regular spectrum's count and
// range. Any crash or sanitizer report is a bug; so is a resampled value outside the range of the
// input values (or 0) when every input is finite and far from overflow.
//
// The first 12 bytes are also a colour (three floats, NaN and infinities included) for the
// RGB-to-spectrum conversions: every reflectance and spectrum bin must lie in [0, 1], every
// emitted value at or above 0, and the complex index of the reflectance must be a number with
// k >= 0. The tabulated grid of the resampled spectrum must hold no NaN that its samples lack.
//
// The same pairs, split in two, are a tabulated complex index's (wavelength, n) and
// (wavelength, k) tables, and, with column counts from the first bytes, a coating's three curves:
// no table entry and no curve value may be other than finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/materials/optics/complex_ior_spectra.h"
#include "core/materials/thin_film.h"
#include "core/sampling/spectral_bases.h"
#include "core/sampling/spectrum.h"
#include "core/sampling/wavelength_sets.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"

namespace spectrum_fuzz {

using vessa_fuzz::check;

namespace {

const qm::vessa::WavelengthSets& wavelengthSets() {
    static const qm::vessa::WavelengthSets* const sets = [] {
        auto* built = new qm::vessa::WavelengthSets();
        const qm::vessa::SpectralTable table(qm::vessa::SpectralTable::kCie1964);
        check(built->build(table.cmf, 0));
        return built;
    }();
    return *sets;
}

void checkColourConversions(const qm::math::Vec3f& rgb) {
    using namespace qm::vessa;
    float reflectance[kSpectralBins];
    rgbToReflectance256(reflectance, rgb);
    for (float v : reflectance) check(v >= 0 && v <= 1);

    RegularSpectrum spectrum;
    check(spectrum.init(kSpectralBins, kSpectralFirstNm, kSpectralLastNm));
    for (bool emission : {true, false}) {
        if (emission)
            Spectrum64::fromRgb(spectrum, rgb);
        else
            Spectrum64::fromRgbReflectance(spectrum, rgb);
        for (uint32_t k = 0; k < kSpectralBins; ++k)
            check(spectrum.values[k] >= 0 && spectrum.values[k] <= 1);
    }

    float emitted[8];
    emissionFromRgb(emitted, rgb, wavelengthSets()[uint32_t(reflectance[7] * 8191)]);
    for (float v : emitted) check(v >= 0);

    float n[kSpectralBins], k[kSpectralBins];
    complexIorFromReflectance(n, k, reflectance);
    for (uint32_t i = 0; i < kSpectralBins; ++i) check(std::isfinite(n[i]) && k[i] >= 0);
}

qm::BufRef pairBuffer(const std::vector<qm::math::Vec2d>& pairs, size_t first, size_t count) {
    qm::BufRef buffer;
    buffer.ptr = const_cast<qm::math::Vec2d*>(pairs.data() + first);
    buffer.type = qm::DataType::Vec2d;
    buffer.count = count;
    return buffer;
}

void checkIndexAndCoating(const std::vector<qm::math::Vec2d>& pairs, uint16_t columns) {
    using namespace qm::vessa;
    const size_t half = pairs.size() / 2;
    ComplexIorSpectra spectra;
    const bool accepted =
        spectra.set(pairBuffer(pairs, 0, half), pairBuffer(pairs, half, pairs.size() - half));
    check(accepted != spectra.empty());
    for (uint32_t i = 0; i < kSpectralBins; ++i)
        check(std::isfinite(spectra.nTable[i]) && std::isfinite(spectra.kTable[i]));

    // Three curves of a third of the pairs each; unequal counts when the column byte says so.
    const size_t third = pairs.size() / 3;
    const uint64_t count = columns % 16;
    ThinFilm film;
    film.setCoatingCurves(count, columns & 0x100 ? count + 1 : count, count,
                          pairBuffer(pairs, 0, third), pairBuffer(pairs, third, third),
                          pairBuffer(pairs, 2 * third, third), "fuzz");
    check(film.curveCount == 0 || film.curveCount == count);
    for (const CurveTable* table : {&film.ercCurves, &film.ircCurves, &film.tcCurves}) {
        check(table->size() == film.curveCount);
        for (uint64_t c = 0; c < table->size(); ++c)
            for (float v : (*table)[c].values) check(std::isfinite(v));
    }
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    wavelengthSets();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    if (size >= 12) {
        qm::math::Vec3f rgb;
        std::memcpy(&rgb.x, data, 4);
        std::memcpy(&rgb.y, data + 4, 4);
        std::memcpy(&rgb.z, data + 8, 4);
        checkColourConversions(rgb);
    }
    if (size < 18) return 0;
    uint16_t count = 0;
    double range[2];
    std::memcpy(&count, data, 2);
    std::memcpy(range, data + 2, 16);
    data += 18;
    size -= 18;
    // A bounded count: the resampling cost is count times the points.
    count %= 1024;

    std::vector<qm::math::Vec2d> pairs(size / 16);
    if (!pairs.empty()) std::memcpy(pairs.data(), data, pairs.size() * 16);
    checkIndexAndCoating(pairs, count);
    qm::vessa::TabulatedSpectrum tabulated;
    check(tabulated.fromPairs(pairs));
    const qm::math::Vec3f xyz = tabulated.toXyz();
    (void)xyz;

    qm::vessa::RegularSpectrum regular;
    check(qm::vessa::RegularSpectrum::resample(regular, count, range[0], range[1], tabulated));
    check(regular.count == count);
    // Values far from overflow, so that differences of two of them stay finite.
    bool bounded = !pairs.empty();
    double lowest = INFINITY, highest = -INFINITY;
    for (const auto& p : pairs) {
        bounded = bounded && std::isfinite(p.x) && std::fabs(p.y) < 1e300;
        lowest = std::fmin(lowest, p.y);
        highest = std::fmax(highest, p.y);
    }
    // Interpolation rounds relative to the larger of the two values it blends.
    const double slack = 4e-16 * std::fmax(std::fabs(lowest), std::fabs(highest));
    for (uint32_t i = 0; i < regular.count; ++i) {
        const double v = regular.values[i];
        if (bounded) check(v == 0 || (v >= lowest - slack && v <= highest + slack));
    }
    (void)regular.integral();
    (void)regular.luminance();

    float grid[qm::vessa::kSpectralBins];
    qm::vessa::tabulateSpectrum256(grid, regular);
    bool finiteSamples = true;
    for (uint32_t i = 0; i < regular.count; ++i)
        finiteSamples = finiteSamples && std::isfinite(regular.values[i]);
    if (finiteSamples && bounded)
        for (float v : grid) check(!std::isnan(v));
    return 0;
}

}  // namespace spectrum_fuzz

VESSA_FUZZ_TARGET(spectrum_fuzz, spectrum_fuzz::initialize, spectrum_fuzz::run);
