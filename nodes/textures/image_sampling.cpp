#include "nodes/textures/image_sampling.h"

#include <cmath>

namespace qm::vessa_sdk::nodes {

namespace {

// `i` taken into [0, size): the periodic image's column or row.
int64 wrapIndex(int64 i, int64 size) {
    // Most taps lie inside or one step out; only those far out pay for the division.
    if (i >= 0 && i < size) return i;
    if (i < 0 && i >= -size) return i + size;
    if (i >= size && i < 2 * size) return i - size;
    const int64 r = i % size;
    return r < 0 ? r + size : r;
}

int64 clampIndex(int64 i, int64 size) {
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

Texel blendTexels(const Texel& a, float wa, const Texel& b, float wb) {
    return Texel(a.r * wa + b.r * wb, a.g * wa + b.g * wb, a.b * wa + b.b * wb,
                 a.a * wa + b.a * wb);
}

// Adds `weight` times `texel` to `sum`.
void addWeighted(Texel& sum, const Texel& texel, float weight) {
    sum.r += texel.r * weight;
    sum.g += texel.g * weight;
    sum.b += texel.b * weight;
    sum.a += texel.a * weight;
}

// A texel index that fits in an int64 with room for the neighbours; NaN and infinities do not.
bool indexable(float index) {
    return std::fabs(index) < 1e15f;
}

// The texel centres around a position: (i, j) is the one up and to the left, (tx, ty) the
// position's fraction of the way to the next centre in each direction.
struct CentreCell {
    int64 i = 0;
    int64 j = 0;
    float tx = 0.0f;
    float ty = 0.0f;
};

// False for NaN and positions too far out to index.
bool centreCellOf(float x, float y, CentreCell& cell) {
    const float cx = x - 0.5f;
    const float cy = y - 0.5f;
    const float fi = std::floor(cx);
    const float fj = std::floor(cy);
    if (!indexable(fi) || !indexable(fj)) return false;
    cell = {int64(fi), int64(fj), cx - fi, cy - fj};
    return true;
}

// The uniform cubic B-spline's weights of the four taps around a fraction t in [0, 1).
void bSplineWeights(float t, float (&w)[4]) {
    const float s = 1.0f - t;
    w[0] = s * s * s * 0.16666667f;
    w[1] = t * t * t * 0.5f - t * t + 0.6666667f;
    w[2] = s * s * s * 0.5f - s * s + 0.6666667f;
    w[3] = t * t * t * 0.16666667f;
}

// The weighted sum of the 4 by 4 texels at `columns` and `rows`, for grids of `Channels`
// channels (4: four or more).
template <int Channels>
Texel bSplineSum(const TexelGrid& grid, const int64 (&columns)[4], const int64 (&rows)[4],
                 const float (&wx)[4], const float (&wy)[4]) {
    Texel sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (int row = 0; row < 4; ++row) {
        const float* line = grid.floats + rows[row] * grid.width * grid.channels;
        Texel across(0.0f, 0.0f, 0.0f, 0.0f);
        for (int column = 0; column < 4; ++column) {
            const float* c = line + columns[column] * grid.channels;
            const float w = wx[column];
            if constexpr (Channels == 1) {
                across.r += c[0] * w;
            } else if constexpr (Channels == 2) {
                across.r += c[0] * w;
                across.g += c[1] * w;
            } else {
                across.r += c[0] * w;
                across.g += c[1] * w;
                across.b += c[2] * w;
                if constexpr (Channels == 4) across.a += c[3] * w;
            }
        }
        addWeighted(sum, across, wy[row]);
    }
    // Spread as TexelGrid::at spreads one texel; alpha 1 without a fourth channel.
    if constexpr (Channels == 1) sum.g = sum.b = sum.r;
    if constexpr (Channels == 2) sum.b = sum.g;
    if constexpr (Channels < 4) sum.a = 1.0f;
    return sum;
}

}  // namespace

Texel TexelGrid::at(int64 x, int64 y) const {
    const float* c = floats + (y * width + x) * channels;
    switch (channels) {
        case 1:
            return Texel(c[0], c[0], c[0], 1.0f);
        case 2:
            return Texel(c[0], c[1], c[1], 1.0f);
        case 3:
            return Texel(c[0], c[1], c[2], 1.0f);
        default:
            return Texel(c[0], c[1], c[2], c[3]);
    }
}

TexelGrid gridOf(const vessa::ImageTexture* image) {
    if (!image || image->format == vessa::ImageTextureFormat::Rgb8 ||
        image->format == vessa::ImageTextureFormat::Rgba8)
        return {};
    const int64 channels = image->channels();
    const uint64 needed = uint64(image->width()) * image->height() * channels * sizeof(float);
    if (channels == 0 || image->bytes.size() < needed) return {};
    return {image->floats(), int64(image->width()), int64(image->height()), channels};
}

TexelGrid gridOf(const impl::ImagePixels& pixels) {
    if (pixels.type != impl::PixelType::Float || pixels.width <= 0 || pixels.height <= 0 ||
        pixels.channels <= 0)
        return {};
    const uint64 needed =
        uint64(pixels.width) * uint64(pixels.height) * uint64(pixels.channels) * sizeof(float);
    if (pixels.bytes.size() < needed) return {};
    return {reinterpret_cast<const float*>(pixels.bytes.data()), pixels.width, pixels.height,
            pixels.channels};
}

Texel closestTexel(const TexelGrid& grid, float x, float y) {
    return grid.at(clampIndex(int64(x), grid.width), clampIndex(int64(y), grid.height));
}

Texel closestTexelOrBlack(const TexelGrid& grid, float x, float y) {
    if (!(x >= 0.0f && y >= 0.0f && x < float(grid.width) && y < float(grid.height)))
        return Texel(0.0f, 0.0f, 0.0f, 1.0f);
    return closestTexel(grid, x, y);
}

Texel bilinearClampedRows(const TexelGrid& grid, float x, float y) {
    const int64 i = clampIndex(int64(x), grid.width);
    const int64 j = clampIndex(int64(y), grid.height);
    const float fx = x - float(i);
    const float fy = y - float(j);
    // The neighbour on the side of the position within its texel, and the base texel's share.
    const bool left = fx < 0.5f;
    const bool up = fy < 0.5f;
    const int64 ni = wrapIndex(left ? i - 1 : i + 1, grid.width);
    const int64 nj = clampIndex(up ? j - 1 : j + 1, grid.height);
    const float wx = left ? fx + 0.5f : 1.5f - fx;
    const float wy = up ? fy + 0.5f : 1.5f - fy;
    const Texel top = blendTexels(grid.at(i, j), wx, grid.at(ni, j), 1.0f - wx);
    const Texel bottom = blendTexels(grid.at(i, nj), wx, grid.at(ni, nj), 1.0f - wx);
    return blendTexels(top, wy, bottom, 1.0f - wy);
}

Texel bilinearWrapped(const TexelGrid& grid, float x, float y) {
    CentreCell cell;
    if (!centreCellOf(x, y, cell)) return Texel(0.0f, 0.0f, 0.0f, 1.0f);
    const int64 i0 = wrapIndex(cell.i, grid.width), i1 = wrapIndex(cell.i + 1, grid.width);
    const int64 j0 = wrapIndex(cell.j, grid.height), j1 = wrapIndex(cell.j + 1, grid.height);
    const Texel top = blendTexels(grid.at(i0, j0), 1.0f - cell.tx, grid.at(i1, j0), cell.tx);
    const Texel bottom = blendTexels(grid.at(i0, j1), 1.0f - cell.tx, grid.at(i1, j1), cell.tx);
    return blendTexels(top, 1.0f - cell.ty, bottom, cell.ty);
}

Texel bSplineWrapped(const TexelGrid& grid, float x, float y) {
    CentreCell cell;
    if (!centreCellOf(x, y, cell)) return Texel(0.0f, 0.0f, 0.0f, 1.0f);
    float wx[4], wy[4];
    bSplineWeights(cell.tx, wx);
    bSplineWeights(cell.ty, wy);
    int64 columns[4], rows[4];
    for (int k = 0; k < 4; ++k) {
        columns[k] = wrapIndex(cell.i - 1 + k, grid.width);
        rows[k] = wrapIndex(cell.j - 1 + k, grid.height);
    }
    // The channel count chosen once, so that the sixteen taps read their texels without asking.
    switch (grid.channels) {
        case 1:
            return bSplineSum<1>(grid, columns, rows, wx, wy);
        case 2:
            return bSplineSum<2>(grid, columns, rows, wx, wy);
        case 3:
            return bSplineSum<3>(grid, columns, rows, wx, wy);
        default:
            return bSplineSum<4>(grid, columns, rows, wx, wy);
    }
}

}  // namespace qm::vessa_sdk::nodes
