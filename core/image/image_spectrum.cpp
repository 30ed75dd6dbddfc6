/*
 * Turns images into complex spectra and spectra back into power. The forward paths meet in
 * spectrumOnCanvas, which writes the texels onto a zero canvas and transforms it in place.
 */
#include <cstring>

#include "core/image/fft.h"
#include "core/image/image_float.h"

namespace qm::vessa {

namespace {

// `out` = the image at the top-left of a zero canvas of `size` (im = 0), transformed forward;
// released on failure.
bool spectrumOnCanvas(const ImageFloat& image, Vector2d<Complex>& out, math::Vec2u size,
                      uint32 threads) {
    if (!out.resize(size)) return false;
    std::memset(static_cast<void*>(out.data), 0, out.elementCount() * sizeof(Complex));
    for (uint32 y = 0; y < image.height; ++y)
        for (uint32 x = 0; x < image.width; ++x) out.at(x, y).re = image.at(x, y);
    if (fft2dForward(out, threads)) return true;
    out.free();
    return false;
}

}  // namespace

bool ImageFloat::toSpectrum(Vector2d<Complex>& out, uint32 threads) const {
    return spectrumOnCanvas(*this, out, size(), threads);
}

bool ImageFloat::toSpectrumPadded(Vector2d<Complex>& out, math::Vec2u size, uint32 threads) const {
    // The canvas must hold the whole image, because the texel loop does not clip. This refusal
    // leaves out untouched.
    if (size.x < width || size.y < height) return false;
    return spectrumOnCanvas(*this, out, size, threads);
}

bool ImageFloat::toSpectrumPaddedCopy(Vector2d<Complex>& out, math::Vec2u size,
                                      uint32 threads) const {
    // The transform runs in a separate array and out receives a copy. Any failure, a too small
    // size included, releases out.
    Vector2d<Complex> spectrum;
    if (!toSpectrumPadded(spectrum, size, threads) || !out.resize(size)) {
        out.free();
        return false;
    }
    std::memcpy(static_cast<void*>(out.data), spectrum.data,
                spectrum.elementCount() * sizeof(Complex));
    return true;
}

// The image must already have the spectrum's size; its texels are overwritten. With k = 0.5, the
// value 3 + 4i gives 25 * 0.5 = 12.5.
bool ImageFloat::fromPowerSpectrum(const Vector2d<Complex>& spectrum, float k) {
    if (spectrum.width != width || spectrum.height != height) return false;
    for (uint64 i = 0, n = elementCount(); i < n; ++i) {
        const Complex s = spectrum.data[i];
        data[i] = (s.re * s.re + s.im * s.im) * k;
    }
    return true;
}

}  // namespace qm::vessa
