#include "core/image/film_grain.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "core/image/pixel_noise.h"
#include "core/sampling/colour_spaces.h"
#include "corelib/os/processors.h"

namespace qm::vessa {

namespace {

constexpr float kPi = 3.14159265f;
// Radii below this many pixels are no grain at all.
constexpr float kSmallestRadius = 0.005f;
// The 0.999 quantile of the standard normal: the largest radius drawn.
constexpr float kRadiusQuantile = 3.090232f;
constexpr uint32 kRadiusDraws = 5000;
// Pixel values are taken below 1, so that the grain count stays finite.
constexpr float kValueLimit = 0.9999f;
// -ln(1 - kValueLimit) / pi: lambda_max times mu_r^2.
constexpr float kMaxDensity = 2.9316895f;
// The coverage table's mask side, in cells per pixel side.
constexpr uint32 kTableMask = 256;

float uniform(Rng& rng) {
    return float(rng.uniformUInt()) * 0x1p-32f;
}

// The value a pixel's grain count follows: below 1, and 0 for NaN and negative values (a NaN
// would never end the Poisson draw).
float limitedValue(float v) {
    return v > 0 ? std::min(v, kValueLimit) : 0.0f;
}

// A mask of width x height pixels of zoom x zoom cells, each pixel's cells together (row by
// row), so that a pixel's count reads one run of bytes. Cells are addressed by their column i
// and row j across the whole mask.
struct CellMask {
    uint8* cells;
    uint32 width, height, zoom;
};

// floor(v) for the mask's coordinates, by truncation (std::floor is a library call on the
// processors without SSE 4.1 that this build targets).
inline int64 floorCell(float v) {
    const int64 i = int64(v);
    return float(i) > v ? i - 1 : i;
}

// The pixels [first, last] along one side that cells [c0, c1] lie in: `own` (the grain's
// pixel) without a division when they all do.
inline void pixelSpan(int64 c0, int64 c1, uint32 own, uint32 zoom, uint32& first, uint32& last) {
    const int64 begin = int64(own) * zoom;
    first = c0 >= begin ? own : uint32(c0 / zoom);
    last = c1 < begin + zoom ? own : uint32(c1 / zoom);
}

// Draws a disk at (cx, cy) of radius r, in cells, for a grain of pixel (px, py): set(index) for
// every cell of the mask whose centre lies inside it, reached(pixel index) first for every pixel
// whose cells the disk's bounding box reaches.
template <class Reached, class Set>
void drawDisk(const CellMask& mask, uint32 px, uint32 py, float cx, float cy, float r,
              Reached&& reached, Set&& set) {
    const int64 z = mask.zoom;
    const int64 i0 = std::max<int64>(0, floorCell(cx - r));
    const int64 i1 = std::min<int64>(int64(mask.width) * z - 1, floorCell(cx + r));
    const int64 j0 = std::max<int64>(0, floorCell(cy - r));
    const int64 j1 = std::min<int64>(int64(mask.height) * z - 1, floorCell(cy + r));
    if (i1 < i0 || j1 < j0) return;
    uint32 bx0, bx1, by0, by1;
    pixelSpan(i0, i1, px, mask.zoom, bx0, bx1);
    pixelSpan(j0, j1, py, mask.zoom, by0, by1);
    const float r2 = r * r;
    for (uint32 by = by0; by <= by1; ++by)
        for (uint32 bx = bx0; bx <= bx1; ++bx) {
            const uint64 pixel = uint64(by) * mask.width + bx;
            reached(pixel);
            const uint64 block = pixel * uint64(z * z);
            const int64 ja = std::max(j0, by * z), jb = std::min(j1, by * z + z - 1);
            const int64 ia = std::max(i0, bx * z), ib = std::min(i1, bx * z + z - 1);
            for (int64 j = ja; j <= jb; ++j) {
                const float dy = float(j) + 0.5f - cy;
                const uint64 row = block + uint64(j - by * z) * uint64(z);
                for (int64 i = ia; i <= ib; ++i) {
                    const float dx = float(i) + 0.5f - cx;
                    if (dx * dx + dy * dy < r2) set(row + uint64(i - bx * z));
                }
            }
        }
}

// Covered cells among `length` bytes of 0 and 1, eight at a time: words are added byte by byte
// (no byte passes 255 within 255 words), then their bytes summed in pairs and the pairs by a
// multiplication into the top 16 bits.
uint32 coveredCells(const uint8* cells, uint32 length) {
    uint32 count = 0, i = 0;
    while (i + 8 <= length) {
        uint64 lanes = 0;
        for (uint32 words = 0; words < 255 && i + 8 <= length; ++words, i += 8) {
            uint64 word;
            std::memcpy(&word, cells + i, sizeof word);
            lanes += word;
        }
        const uint64 low = lanes & 0x00FF00FF00FF00FFULL,
                     high = (lanes >> 8) & 0x00FF00FF00FF00FFULL;
        count += uint32(((low + high) * 0x0001000100010001ULL) >> 48);
    }
    for (; i < length; ++i) count += cells[i];
    return count;
}

// Runs band(k, first row, end row) for the bands of rows [y0, y1) among n threads: band k is
// rows y0 + k b to y0 + k b + b - 1 with b = (y1 - y0) / n, the last to y1. Empty bands are
// skipped; a thread that cannot be started runs its band here.
template <class Band>
void runBands(uint32 n, uint32 y0, uint32 y1, const Band& band) {
    const uint32 b = (y1 - y0) / n;
    std::vector<std::thread> threads;
    threads.reserve(n);
    for (uint32 k = 0; k < n; ++k) {
        const uint32 first = y0 + k * b, end = k + 1 == n ? y1 : first + b;
        if (first == end) continue;
        try {
            threads.emplace_back([&band, k, first, end] { band(k, first, end); });
        } catch (const std::system_error&) {
            band(k, first, end);
        }
    }
    for (std::thread& thread : threads) thread.join();
}

struct Tile {
    uint32 x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
};

// Tile k of `count` along an extent: the spans are extent / count long, the last to the end.
void tileSpan(uint32 extent, uint32 count, uint32 k, uint32& begin, uint32& end) {
    const uint32 side = extent / count;
    begin = k * side;
    end = k + 1 == count ? extent : begin + side;
}

float& channelOf(math::Vec3f& v, int c) {
    return c == 0 ? v.x : c == 1 ? v.y : v.z;
}

}  // namespace

uint32 poissonDraw(Rng& rng, double lambda) {
    if (lambda >= 60) {
        // Rounded, not cut, so that the mean stays lambda (cutting takes half a grain off).
        const float n = rng.gaussian(float(lambda), float(std::sqrt(lambda)));
        return n > 0 ? uint32(n + 0.5f) : 0;
    }
    const double limit = std::exp(-lambda);
    double p = 1;
    int64 k = -1;
    do {
        p *= double(rng.uniformUInt()) * 0x1p-32;
        ++k;
    } while (p > limit);
    return uint32(k);
}

uint32 FilmGrain::tileSide() const {
    const double cells = std::max(1u, zoom);
    uint32 side = uint32(std::sqrt(double(samples) * double(1u << 20) / (cells * cells)));
    if (!pixelWise) {
        // A tile grows to 2 side - 1 pixels, which must fit the mask's side.
        const uint32 maskSide = uint32(std::sqrt(double(kMaxMaskBytes)) / cells);
        side = std::min(side, (maskSide + 1) / 2);
    }
    return std::max(side, 1u);
}

bool FilmGrain::prepare(uint32 seed, const GrainSettings& settings) {
    radius = settings.radius;
    const float deviation = settings.deviation > 0 ? settings.deviation : 0.0f;
    radiusDeviation = radius * deviation;
    if (!(radius >= kSmallestRadius)) return false;
    const float ratio = radiusDeviation / radius;
    sigma = std::sqrt(std::log(ratio * ratio + 1));
    mu = std::log(radius * radius / std::sqrt(radiusDeviation * radiusDeviation + radius * radius));
    maximumRadius = std::exp(mu + kRadiusQuantile * sigma);

    Rng draws(19 * uint64(seed) + 3, 1);
    float largest = 0;
    for (uint32 i = 0; i < kRadiusDraws; ++i)
        largest =
            std::max(largest, std::min(std::exp(draws.gaussian(0, 1) * sigma + mu), maximumRadius));
    pixelWise = largest < minimumRadius ? 1 : 0;
    coverage.clear();
    maximumGrainCount = 0;
    if (!pixelWise) return true;

    Rng table(seed, 1);
    const double lambdaMax = kMaxDensity / (double(radius) * radius);
    for (uint32 i = 0; i < kRadiusDraws; ++i)
        maximumGrainCount = std::max(maximumGrainCount, poissonDraw(table, lambdaMax));
    // The coverage of a 256 x 256 mask after each further disk, continuing the same generator.
    coverage.resize(maximumGrainCount);
    std::vector<uint8> mask(kTableMask * kTableMask, 0);
    uint32 covered = 0;
    for (float& entry : coverage) {
        const float u1 = uniform(table), u2 = uniform(table);
        drawDisk(
            {mask.data(), 1, 1, kTableMask}, 0, 0, kTableMask * u2, kTableMask * u1,
            kTableMask * radius, [](uint64) {},
            [&](uint64 cell) {
                covered += mask[cell] ? 0 : 1;
                mask[cell] = 1;
            });
        entry = float(covered) / float(kTableMask * kTableMask);
    }
    return true;
}

// The grain-wise cells of the largest tile (the last in each direction), and a byte per pixel
// of it for the pixels whose cells grains reached; both all zeros between tiles.
struct FilmGrain::Mask {
    std::unique_ptr<uint8, void (*)(void*)> cells{nullptr, std::free}, reached{nullptr, std::free};
};

void FilmGrain::tileCounts(math::Vec2u size, uint32& nx, uint32& ny) const {
    const uint32 side = tileSide();
    nx = std::max(size.x / side, 1u);
    ny = std::max(size.y / side, 1u);
}

bool FilmGrain::allocateMask(Mask& mask, math::Vec2u size) const {
    if (pixelWise || size.x == 0 || size.y == 0) return true;
    uint32 nx, ny, b0, b1, c0, c1;
    tileCounts(size, nx, ny);
    tileSpan(size.x, nx, nx - 1, b0, b1);
    tileSpan(size.y, ny, ny - 1, c0, c1);
    const uint64 pixels = uint64(b1 - b0) * (c1 - c0);
    const uint64 cells = uint64(std::max(1u, zoom)) * std::max(1u, zoom);
    mask.cells.reset(static_cast<uint8*>(std::calloc(pixels * cells, 1)));
    mask.reached.reset(static_cast<uint8*>(std::calloc(pixels, 1)));
    return mask.cells && mask.reached;
}

bool FilmGrain::renderChannel(ImageFloat& out, const ImageFloat& in, Rng& tileSeeds,
                              uint32 threads) {
    Mask mask;
    if (!allocateMask(mask, in.size()) || (out.size() != in.size() && !out.create(in.size())))
        return false;
    renderTiles(out, in, tileSeeds, threads, mask);
    return true;
}

void FilmGrain::renderTiles(ImageFloat& out, const ImageFloat& in, Rng& tileSeeds, uint32 threads,
                            Mask& mask) const {
    if (in.isEmpty()) return;
    const uint32 w = in.width;
    const uint32 n = threads ? threads : std::max(1u, os::numLogicalProcessors(-1));
    uint32 nx, ny;
    tileCounts(in.size(), nx, ny);
    const float density = 1 / (kPi * (radius * radius + radiusDeviation * radiusDeviation));
    auto lambdaOf = [&](uint32 x, uint32 y) {
        return -std::log(1 - double(limitedValue(in.at(x, y)))) * density;
    };
    const uint32 zoomCells = std::max(1u, zoom);

    for (uint32 ty = 0; ty < ny; ++ty) {
        for (uint32 tx = 0; tx < nx; ++tx) {
            Tile t;
            tileSpan(w, nx, tx, t.x0, t.x1);
            tileSpan(in.height, ny, ty, t.y0, t.y1);
            const uint32 tileSeed = tileSeeds.uniformUInt();
            std::vector<uint32> bandSeeds(n);
            Rng bandSeed(tileSeed, 1);
            for (uint32& s : bandSeeds) s = bandSeed.uniformUInt();

            if (pixelWise) {
                const double size = double(coverage.size());
                runBands(n, t.y0, t.y1, [&](uint32 k, uint32 y0, uint32 y1) {
                    for (uint32 y = y0; y < y1; ++y)
                        for (uint32 x = t.x0; x < t.x1; ++x) {
                            Rng rng = pixel_noise::generator(bandSeeds[k], x + uint64(y) * w);
                            const uint32 grains = poissonDraw(rng, lambdaOf(x, y));
                            const uint64 index =
                                std::min<uint64>(uint64(double(grains) / maximumGrainCount * size),
                                                 coverage.size() - 1);
                            out.at(x, y) = std::min(coverage[index], 1.0f);
                        }
                });
                continue;
            }

            const uint32 tileWidth = t.x1 - t.x0;
            const CellMask tileMask{mask.cells.get(), tileWidth, t.y1 - t.y0, zoomCells};
            uint8* touched = mask.reached.get();
            // Phase 1: every pixel's grains. Threads share the mask and only ever set bytes to
            // 1, each store atomic: the cells a grain covers and the pixels whose cells it may.
            runBands(n, t.y0, t.y1, [&](uint32 k, uint32 y0, uint32 y1) {
                auto set = [](uint8* byte) {
                    std::atomic_ref<uint8>(*byte).store(1, std::memory_order_relaxed);
                };
                for (uint32 y = y0; y < y1; ++y)
                    for (uint32 x = t.x0; x < t.x1; ++x) {
                        Rng rng = pixel_noise::generator(bandSeeds[k], x + uint64(y) * w);
                        const uint32 grains = poissonDraw(rng, lambdaOf(x, y));
                        for (uint32 g = 0; g < grains; ++g) {
                            const float u1 = uniform(rng), u2 = uniform(rng);
                            const float cx = (u2 + float(x - t.x0)) * float(zoomCells);
                            const float cy = (u1 + float(y - t.y0)) * float(zoomCells);
                            const float r =
                                float(zoomCells) *
                                std::max(std::min(std::exp(rng.gaussian(0, 1) * sigma + mu),
                                                  maximumRadius),
                                         minimumRadius);
                            drawDisk(
                                tileMask, x - t.x0, y - t.y0, cx, cy, r,
                                [&](uint64 pixel) { set(touched + pixel); },
                                [&](uint64 cell) { set(tileMask.cells + cell); });
                        }
                    }
            });
            // Phase 2: each pixel's covered share of its cells; the band clears what it read
            // for the next tile.
            const uint32 cellsPerPixel = zoomCells * zoomCells;
            runBands(n, t.y0, t.y1, [&](uint32, uint32 y0, uint32 y1) {
                for (uint32 y = y0; y < y1; ++y)
                    for (uint32 x = t.x0; x < t.x1; ++x) {
                        const uint64 pixel = uint64(y - t.y0) * tileWidth + (x - t.x0);
                        uint32 count = 0;
                        if (touched[pixel]) {
                            uint8* block = tileMask.cells + pixel * cellsPerPixel;
                            count = coveredCells(block, cellsPerPixel);
                            std::memset(block, 0, cellsPerPixel);
                            touched[pixel] = 0;
                        }
                        out.at(x, y) = float(count) / float(cellsPerPixel);
                    }
            });
        }
    }
}

bool FilmGrain::render(ImageFloat3& out, const ImageFloat3& in, uint32 seed, uint32 threads,
                       const GrainSettings& settings) {
    if (out.size() != in.size() && !out.resize(in.size())) return false;
    const uint64 pixels = in.elementCount();
    if (!prepare(seed, settings) || pixels == 0) {
        if (pixels) std::memcpy(static_cast<void*>(out.data), in.data, pixels * sizeof *in.data);
        return true;
    }
    chromaticity = settings.chromaticity >= 0 ? std::min(settings.chromaticity, 1.0f) : 0.0f;

    // Channel by channel into the output, tile seeds continuing from one channel to the next;
    // all that is needed is had before the output is touched.
    ImageFloat channelIn, channelOut;
    Mask mask;
    if (!channelIn.create(in.size()) || !channelOut.create(in.size()) ||
        !allocateMask(mask, in.size()))
        return false;
    Rng tileSeeds(seed, 1);
    for (int c = 0; c < 3; ++c) {
        for (uint64 i = 0; i < pixels; ++i) channelIn.data[i] = channelOf(in.data[i], c);
        renderTiles(channelOut, channelIn, tileSeeds, threads, mask);
        for (uint64 i = 0; i < pixels; ++i) channelOf(out.data[i], c) = channelOut.data[i];
    }

    // The grain's luminance change, and the input's mean luminance (over the pixels that are
    // numbers: one NaN would otherwise spread over the whole image).
    double inputSum = 0, outputSum = 0;
    for (uint64 i = 0; i < pixels; ++i) {
        out.data[i] = pixel_noise::mixLuminanceChange(in.data[i], out.data[i], chromaticity);
        const float yIn = rgbToXyz(in.data[i]).y, yOut = rgbToXyz(out.data[i]).y;
        if (std::isfinite(yIn) && std::isfinite(yOut)) {
            inputSum += yIn;
            outputSum += yOut;
        }
    }
    if (!(outputSum > 0)) return true;
    const float scale = float(inputSum / outputSum);
    for (uint64 i = 0; i < pixels; ++i) {
        const math::Vec3f xyz = rgbToXyz(out.data[i]);
        // Black has no chromaticity and stays black.
        if (xyz.x + xyz.y + xyz.z == 0) continue;
        math::Vec3f xyY = xyzToXyY(xyz);
        xyY.z *= scale;
        out.data[i] = xyzToRgb(xyYToXyz(xyY));
    }
    return true;
}

}  // namespace qm::vessa
