#pragma once

#include "core/image/complex.h"
#include "core/vector2d.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"

namespace qm {
class String;
}

namespace qm::vessa {

// A one-channel float image: the array of texels (x, y) at x + y * width, with the operations the
// post effects build on. Sizes, positions, corners and factors count texels; u and v are
// normalised coordinates. Every operation that replaces the image builds the result beside it
// and takes it over only when complete, so a size whose block cannot be had, a zero factor or a
// refused transform leaves the image as it was and answers false. Nothing here logs: the caller
// that read a bad value says so.
class ImageFloat : public Vector2d<float> {
public:
    ImageFloat() = default;
    // The source's size and texels; empty when the block cannot be had.
    ImageFloat(const ImageFloat& other);
    ImageFloat(ImageFloat&&) noexcept = default;
    ImageFloat& operator=(ImageFloat&&) noexcept = default;
    ImageFloat& operator=(const ImageFloat&) = delete;

    // Release, then resize (texels undefined); false, empty, when the block cannot be had.
    bool create(math::Vec2u size);
    bool createZero(math::Vec2u size);
    void fill(float value);
    // This image becomes a copy of `source`; false, empty, when the block cannot be had.
    bool assign(const ImageFloat& source);

    // Reads (image_sampling.cpp). An empty image reads as 0 everywhere.
    // The texel at (column, row), each moved to the nearest edge first.
    float atClamped(int64 column, int64 row) const;
    // Bilinear between texels at texel coordinates, the image repeating in both directions.
    float sampleBilinearWrapped(float x, float y) const;
    // Bilinear at texel coordinates, positions outside taking the edge texels.
    float sampleBilinearClamped(int64 column, int64 row) const;
    // At normalised (u, v), texel centres at (i + 0.5) / size, clamped to the edge.
    float sampleBilinear(float u, float v) const;
    // Catmull-Rom over the 4 x 4 texels around (u, v), clamped to the edge.
    float sampleBicubic(float u, float v) const;

    // Statistics (image_statistics.cpp).
    double sum() const;       // accumulated in double
    double sumFloat() const;  // accumulated in float
    // The largest texel, at least the smallest positive normal float (an empty image's answer).
    float maxValue() const;
    // Divides by sum() (or sumFloat()) when that is positive; otherwise nothing changes.
    void normalize();
    void normalizeFloat();
    void scale(float k);
    // Texel by texel; false, with this image unchanged, unless both have the same size.
    bool add(const ImageFloat& other);
    bool multiply(const ImageFloat& other);

    // Gaussian kernels and blur (image_gaussian.cpp).
    // A normalised Gaussian of `size` texels centred on the image; false for a zero side or a
    // sigma that is not positive.
    bool makeGaussian(math::Vec2u kernelSize, float sigma);
    // A direct 2-D sum with a makeGaussian kernel, edge texels repeated outside, its rows shared
    // by `threads` workers (the result does not depend on their number).
    bool gaussianBlur(math::Vec2u kernelSize, float sigma, uint32 threads = 1);

    // The 3 x 3 median over the texels that lie inside the image (image_median.cpp), on `workers`
    // threads (0: one per processor), the pixels split evenly among them.
    bool median(uint32 workers = 0);

    // Regions (image_regions.cpp).
    // Texel (dst + (k, j)) = from (src + (k, j)) for (k, j) inside `size`, skipping pairs of
    // which either lies outside its image.
    void copyRegion(math::Vec2u dst, math::Vec2u src, math::Vec2u size, const ImageFloat& from);
    // `out` = an image of `size` filled with `value` and this image in its top-left corner.
    bool padTo(ImageFloat& out, math::Vec2u size, float value) const;
    // The rectangle between two inclusive corners, each clamped into the image; crossed corners
    // give an empty image and false.
    bool cropInto(ImageFloat& out, math::Vec2u corner0, math::Vec2u corner1) const;
    bool crop(math::Vec2u corner0, math::Vec2u corner1);
    // Walks rings inwards from the border to the first holding a texel above `threshold` (NaN
    // counts as above) and returns that ring's corners; when none is found, or the ring has no
    // extent, the image is released and the result is false.
    bool trimBounds(float threshold, math::Vec2u& corner0, math::Vec2u& corner1);

    // Reduction (image_reduce.cpp).
    // Means over blocks of fx + 1 by fy + 1 texels, fx and fy apart (neighbours share an edge).
    bool boxReduce(math::Vec2u factors);
    // Box reduction towards `size`, then bilinear to exactly that size; no larger than now.
    bool downsample(math::Vec2u size);
    // To n x n: bilinear when n is at least the width, else downsampled.
    bool resizeSquare(uint32 n);

    // Resampling (image_resample.cpp): target texel (x, y) samples u = x / (w - 1) and
    // v = y / (h - 1), the centre 0.5 along a side of one texel.
    bool resampleBilinear(math::Vec2u size);
    bool resampleBicubic(math::Vec2u size, bool clampNegative);

    // Rotation about texel (width / 2, height / 2) by `angle` radians, nearest texel, 0 outside
    // (image_rotate.cpp).
    bool rotate(float angle);

    // Spectra (image_spectrum.cpp), through the forward 2-D transform (divided by W x H) on
    // `threads` threads. On a refused transform `out` is released and the result is false.
    bool toSpectrum(Vector2d<Complex>& out, uint32 threads) const;
    // The image at the top-left of a zero canvas of `size`; false, `out` untouched, when `size`
    // is smaller than the image.
    bool toSpectrumPadded(Vector2d<Complex>& out, math::Vec2u size, uint32 threads) const;
    // The same, built in a temporary that is then copied into `out`.
    bool toSpectrumPaddedCopy(Vector2d<Complex>& out, math::Vec2u size, uint32 threads) const;
    // Texel = |s|^2 * k; false unless `spectrum` has this image's size.
    bool fromPowerSpectrum(const Vector2d<Complex>& spectrum, float k);

    // In developer mode only: the image times k, clamped to 0 ... 255, as a grey 8-bit RGB file
    // at `name`, or at "debug_images/<name>" in the user folder (debug_image.cpp).
    void writeDebugImage(const String& name, float k, bool inDebugDir) const;

private:
    // The reduced and the resampled image into `out`, which is left as it was on failure.
    bool boxReduceInto(ImageFloat& out, math::Vec2u factors) const;
    bool resampleInto(ImageFloat& out, math::Vec2u size, bool bicubic, bool clampNegative) const;
    // Reduction towards `size`, then resampling to exactly that size, into `out`.
    bool shrinkInto(ImageFloat& out, math::Vec2u size) const;
};

}  // namespace qm::vessa
