/*
 * Turns a dome image into a table of 2048 x 1024 weighted cells and draws directions from it.
 * create gets the weights from cellWeights, which needs the image's statistics first, and builds
 * the cumulative table; setTransform and setRadius supply the orientation and size that sampling
 * reads. create clears the radius, so setRadius has to follow it. The sampling calls share
 * drawCell, whose density formula is the one cellDensity answers queries with, so both agree for a
 * cell. World directions reach uv by rotation, lat-long mapping and uv transform, and cells go
 * back in the reverse order.
 */
#include "core/lights/ibl_spherical_map.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/lights/ibl_emitter.h"
#include "core/lights/ibl_pixels.h"
#include "core/world/instance.h"
#include "core/world/light_record.h"
#include "corelib/atomics.h"
#include "corelib/thread_region_pool.h"

namespace qm::vessa {

namespace {

constexpr double kPi = std::numbers::pi;
// The share of one cell of the 2^21.
constexpr double kCellShare = 1.0 / double(IblSphericalMap::kCells);
// A pixel at the mean within this relative rounding still counts as bright.
constexpr double kMeanTolerance = 1e-6;

// Wraps into one period: -0.25 gives 0.75. A tiny negative such as -1e-9 rounds up to exactly 1,
// which transformedUv brings below 1 again with kBelowOne.
float fract(float x) {
    return x - std::floor(x);
}

float3 rotated(const float (&m)[9], const float3& d) {
    return float3(m[0] * d.x + m[1] * d.y + m[2] * d.z, m[3] * d.x + m[4] * d.y + m[5] * d.z,
                  m[6] * d.x + m[7] * d.y + m[8] * d.z);
}

double3 rotated(const float (&m)[9], const double3& d) {
    return double3(m[0] * d.x + m[1] * d.y + m[2] * d.z, m[3] * d.x + m[4] * d.y + m[5] * d.z,
                   m[6] * d.x + m[7] * d.y + m[8] * d.z);
}

// The sum and maximum of the pixel values of [first, last) pixels.
ImageStatistics statisticsOf(const ImageTexture& image, uint64 first, uint64 last) {
    ImageStatistics statistics;
    for (uint64 i = first; i < last; ++i) {
        const math::Vec3f p = imagePixel(image, i);
        const float value = p.x + p.y + p.z;
        statistics.sum += value;
        statistics.maximum = std::max(statistics.maximum, value);
    }
    return statistics;
}

// The weight of one cell: the brightest pixel it covers, each weighed by the part it covers;
// pixels darker than the image's mean count as black.
double cellWeight(const ImageTexture& image, uint32 row, uint32 column, double threshold,
                  float maximum) {
    const uint32 w = image.width(), h = image.height();
    // The cell's edges in pixel units. On an image 1024 wide, column 1 spans 0.5 to 1.0: pixel 0
    // is half covered (b = 0.5), and pixel 1, which x1 just touches, gets b = 0.
    const float x0 = float(w) * float(column) / 2048.0f;
    const float x1 = float(w) * float(column + 1) / 2048.0f;
    const float y0 = float(h) * float(row) / 1024.0f;
    const float y1 = float(h) * float(row + 1) / 1024.0f;
    const uint32 iEnd = std::min(uint32(y1), h - 1), kEnd = std::min(uint32(x1), w - 1);
    const double pixels = double(w) * double(h);
    float weight = 0;
    for (uint32 i = uint32(y0); i <= iEnd; ++i) {
        const float fi = float(i);
        const float a = 1 - (y0 > fi ? y0 - fi : 0.0f) - (y1 < fi + 1 ? fi + 1 - y1 : 0.0f);
        if (a < 0) continue;
        for (uint32 k = uint32(x0); k <= kEnd; ++k) {
            const float fk = float(k);
            const float b = 1 - (x0 > fk ? x0 - fk : 0.0f) - (x1 < fk + 1 ? fk + 1 - x1 : 0.0f);
            if (b < 0) continue;
            const math::Vec3f p = imagePixel(image, uint64(i) * w + k);
            // Compares with the mean without dividing, as threshold is nearly the image's sum, the
            // mean times the pixel count. In a two-pixel image with values 1 and 3 the sum is 4: 1
            // x 2 falls short and counts as black, 3 x 2 passes.
            if ((double(p.x) + p.y + p.z) * pixels < threshold) continue;
            weight = std::max(weight, a * b * std::min(std::max({p.x, p.y, p.z}), maximum));
        }
    }
    return weight;
}

}  // namespace

float2 latLongUv(const double3& d) {
    // At the poles r would be 0 and the longitude undefined; a z that rounding pushed beyond 1
    // also ends here, before asin sees it.
    if (std::fabs(d.z) >= 1) return float2(0, d.z >= 0 ? 0.0f : IblSphericalMap::kBelowOne);
    const double v = 0.5 - std::asin(d.z) / kPi;
    const double r = std::sqrt(1 - d.z * d.z);
    double t;
    if (std::fabs(d.x) < r)
        t = std::acos(d.x / r) / (2 * kPi);
    else
        t = d.x >= 0 ? 0.0 : 0.5;
    // acos covers only half a turn, so the sign of y picks the half. +x has t = 0 and lands at u =
    // 0.75; +y has t = 0.25, mirrored to 0.75, and lands at 0.5.
    const double e = (d.y <= 0 ? t : 1 - t) - 0.25;
    const double u = e >= 0 ? e : e + 1;
    return float2(float(u) * IblSphericalMap::kBelowOne, float(v) * IblSphericalMap::kBelowOne);
}

double3 latLongDirection(const float2& uv) {
    const double z = std::sin((0.5 - double(uv.y)) * kPi);
    const double u = uv.x;
    // Undoes the quarter turn of latLongUv: u = 0.5 gives b = 0.75, whose cosine is 0 and whose
    // half takes the positive root, hence +y again.
    const double b = u >= 0.75 ? u - 0.75 : u + 0.25;
    const double x = std::cos(2 * kPi * b) * std::sqrt(std::max(0.0, 1 - z * z));
    const double q = 1 - x * x - z * z;
    const double y = q <= 0 ? 0.0 : (b >= 0.5 ? std::sqrt(q) : -std::sqrt(q));
    return double3(x, y, z);
}

ImageStatistics imageStatistics(const ImageTexture& image, bool parallel) {
    const uint32 w = image.width(), h = image.height();
    if (!parallel) return statisticsOf(image, 0, uint64(w) * h);
    ImageStatistics total;
    int32 lock = 0;
    ThreadRegionPoolT<ThreadRegion> pool;
    // Whole rows per worker: a pixel run would take the owner word for every pixel.
    const bool ran = pool.runRegion(0, 0, w, h, true, [&](ThreadRegion& worker) {
        const ImageStatistics own =
            statisticsOf(image, uint64(worker.y0) * w, uint64(worker.y1) * w);
        // Each worker sums privately and then merges under the lock. The order of merging varies,
        // and with it the last bits of the sum, a difference far below kMeanTolerance.
        withSpinLock(&lock, [&] {
            total.sum += own.sum;
            total.maximum = std::max(total.maximum, own.maximum);
        });
    });
    pool.stop();
    // A pool that could not start leaves the work to this thread.
    return ran ? total : statisticsOf(image, 0, uint64(w) * h);
}

IblSphericalMap::IblSphericalMap() : Intersector(vessa_sdk::Node()) {}

void IblSphericalMap::setTransform(const math::Vec2d& scale, const math::Vec2d& offset,
                                   const double (&xform)[9]) {
    // Keeps the inverse finite: a scale of 0 or NaN becomes 0.0001 and its inverse 10000.
    const auto kept = [](double s) { return std::fabs(s) < 1e-9 || std::isnan(s) ? 0.0001 : s; };
    const double sx = kept(scale.x), sy = kept(scale.y);
    uvScale = float2(float(sx), float(sy));
    invUvScale = float2(float(1 / sx), float(1 / sy));
    uvOffset = float2(float(offset.x), float(offset.y));
    hasUvTransform = std::fabs(1 - uvScale.x) >= 1e-5f || std::fabs(1 - uvScale.y) >= 1e-5f ||
                     std::fabs(uvOffset.x) >= 1e-5f || std::fabs(uvOffset.y) >= 1e-5f;
    // An offset that is no number would make every uv NaN.
    if (!std::isfinite(uvOffset.x) || !std::isfinite(uvOffset.y)) uvOffset = float2(0, 0);

    static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool identity = true;
    for (int i = 0; i < 9; ++i) {
        rotation[i] = float(xform[i]);
        // Written so that a NaN entry counts as differing.
        if (!(std::fabs(xform[i] - kIdentity[i]) < 1e-12)) identity = false;
    }
    // Cleared before the early returns, so that an identity or a singular matrix also drops the
    // rotation of an earlier call.
    hasRotation = false;
    if (identity) return;
    const float* m = rotation;
    const float c0 = m[4] * m[8] - m[5] * m[7], c1 = m[5] * m[6] - m[3] * m[8],
                c2 = m[3] * m[7] - m[4] * m[6];
    const float det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    if (!(std::fabs(det) >= 1e-24f) || !std::isfinite(det)) return;
    const float adjugate[9] = {c0, m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                               c1, m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                               c2, m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    // Adjugate over determinant is the inverse; for a pure rotation it equals the transpose.
    for (int i = 0; i < 9; ++i) inverseRotation[i] = adjugate[i] / det;
    hasRotation = true;
}

void IblSphericalMap::setRadius(float worldRadius) {
    radius = worldRadius;
    // A column spans 2 pi / 2048 and rowWeight holds half the z extent, so a cell's area is
    // rowWeight times R^2 pi/512. The densities divide by this, so a positive radius has to be set
    // before they are asked for.
    areaFactor = float(double(worldRadius) * worldRadius * 0.006135923151542565);
}

void IblSphericalMap::create(const IblEmitter& emitter, int illuminationType) {
    excluded = true;
    isEnvironmentMap = true;
    radius = 0;
    // An early return below leaves this empty table in place of the old one.
    cdf = CdfTree8();
    if (illuminationType != 1) return;

    // Row bands of the sphere; z rounded to floats as the cells' directions are.
    float z[kRows + 1];
    for (uint32 j = 0; j <= kRows; ++j)
        z[j] = j == 0 ? 1.0f : float(std::sin((0.5 - double(j) / kRows) * kPi));
    // The lower half mirrors the upper. The weights of all rows sum to 1, and 2048 columns times
    // pi/512 make the full 4 pi of the sphere.
    for (uint32 j = 0; j < kRows / 2; ++j) {
        const double band = ((1.0 - double(z[j + 1])) - (1.0 - double(z[j]))) / 2;
        rowWeight[j] = rowWeight[kRows - 1 - j] = float(band);
    }

    const ImageTexture* image = emitter.image.get();
    if (!image || image->width() == 0 || image->height() == 0) return;
    Vector<double> weights;
    const uint64 pixels = uint64(image->width()) * image->height();
    if (!cellWeights(weights, *image, pixels > kSerialPixels)) return;
    cdf.build(weights);
}

bool cellWeights(Vector<double>& weights, const ImageTexture& image, bool parallel) {
    if (image.width() == 0 || image.height() == 0 || !weights.create(IblSphericalMap::kCells))
        return false;
    const ImageStatistics statistics = imageStatistics(image, parallel);
    const double threshold = statistics.sum * (1 - kMeanTolerance);
    // Writes the slots of its own row only, so the workers need no lock.
    const auto fillRow = [&](uint32 row) {
        for (uint32 column = 0; column < IblSphericalMap::kColumns; ++column)
            weights[uint64(row) * IblSphericalMap::kColumns + column] =
                cellWeight(image, row, column, threshold, statistics.maximum);
    };
    bool filled = false;
    if (parallel) {
        ThreadRegionPoolT<ThreadRegion> pool;
        filled = pool.runRange(IblSphericalMap::kRows,
                               [&](ThreadRegion& worker) { worker.forEachItem(fillRow); });
        pool.stop();
    }
    // Covers both the serial case and a pool that could not run.
    if (!filled)
        for (uint32 row = 0; row < IblSphericalMap::kRows; ++row) fillRow(row);
    return true;
}

float2 IblSphericalMap::transformedUv(float2 uv) const {
    if (!hasUvTransform) return uv;
    // With a scale of 2 and no offset, u = 0.75 becomes 1.5 and wraps to 0.5, so the image
    // repeats.
    return float2(fract(uv.x * uvScale.x + uvOffset.x) * kBelowOne,
                  fract(uv.y * uvScale.y + uvOffset.y) * kBelowOne);
}

float2 IblSphericalMap::directionToUv(double3& direction) const {
    if (hasRotation) direction = rotated(rotation, direction);
    return transformedUv(latLongUv(direction));
}

float3 IblSphericalMap::cellToDirection(float2& uv, uint32 cell, const float2& jitter) const {
    const float u = (float(cell % kColumns) + jitter.x) / float(kColumns);
    const float v = (float(cell / kColumns) + jitter.y) / float(kRows);
    float2 plain(u, v);
    // Only the direction goes through the inverse transform; the uv handed back stays that of the
    // cell in the image, which is where its texel is looked up.
    if (hasUvTransform)
        plain =
            float2(fract((u - uvOffset.x) * invUvScale.x), fract((v - uvOffset.y) * invUvScale.y));
    const double3 d = latLongDirection(plain);
    float3 direction(float(d.x), float(d.y), float(d.z));
    if (hasRotation) direction = rotated(inverseRotation, direction);
    uv = float2(u * kBelowOne, v * kBelowOne);
    return direction;
}

double IblSphericalMap::cellDensity(uint32 cell) const {
    if (!sampled() || cell >= kCells) return -1;
    // The table is cumulative, so a cell's mass is the difference from the entry before it; cell 0
    // has none before.
    const double mass = double(cdf.cdf[cell]) - (cell == 0 ? 0.0 : double(cdf.cdf[cell - 1]));
    const double share = mass * cdf.scale;
    if (share == 0) return -1;
    // kCellShare times share is the cell's probability, and rowWeight times areaFactor its area. A
    // share of 1 means a probability of 1/2^21.
    return kCellShare / (double(rowWeight[cell / kColumns]) * areaFactor) * share;
}

float3 IblSphericalMap::drawCell(uint32& cell, float2& uv, double& density, float j,
                                 const float2& u) const {
    // u.x picks the cell, while j and u.y place the point inside it. The callers check sampled()
    // first, as the table may be empty.
    const float share = cdf.sample(cell, u.x);
    const float3 d = cellToDirection(uv, cell, float2(j, u.y));
    density = kCellShare / (double(areaFactor) * rowWeight[cell / kColumns]) * share;
    return d;
}

double IblSphericalMap::pdfArea(uint32 primitive, const Instance&) const {
    // By area a cell without weight is simply never drawn.
    return std::max(0.0, cellDensity(primitive));
}

bool IblSphericalMap::sampleOnDome(SurfaceSample& sample, const double3& from, double distance,
                                   float u1, const float2& u2) const {
    if (!sampled()) return false;
    uint32 cell;
    float2 uv;
    double density;
    const float3 d = drawCell(cell, uv, density, u1, u2);
    // from may be sample.position itself, as samplePointFrom passes it, so it must not be read
    // again after this assignment.
    sample.position = from + double3(d.x, d.y, d.z) * distance;
    sample.pdf = density;
    sample.sample = uv;
    sample.normal = d * -1.0f;
    sample.primitive = cell;
    return true;
}

bool IblSphericalMap::samplePoint(SurfaceSample& sample, const Instance&, float u1,
                                  const float2& u2) const {
    return sampleOnDome(sample, double3(0, 0, 0), 1, u1, u2);
}

void IblSphericalMap::computeAreas(Instance& instance) const {
    if (!instance.lightRecord) return;
    instance.lightRecord->areas.release();
    instance.lightRecord->totalArea = 0;
    instance.lightRecord->inverseArea = 0;
}

bool IblSphericalMap::samplePointFrom(SurfaceSample& sample, const Instance&, const Footprint*,
                                      float u1, const float2& u2) const {
    // sample.position comes in as the receiving point and goes out as the point on the dome.
    return sampleOnDome(sample, sample.position, radius, u1, u2);
}

double IblSphericalMap::pdfFrom(const Instance&, uint32 primitive, const Footprint*) const {
    // Unlike pdfArea this passes on the -1 of a cell without weight, so the caller has to expect a
    // negative value.
    return cellDensity(primitive);
}

bool IblSphericalMap::sampleLight(LightSample& sample, const SurfaceHit& shadingPoint, float u1,
                                  const float2& u2) const {
    if (!sampled()) return false;
    uint32 cell;
    float2 uv;
    double density;
    const float3 d = drawCell(cell, uv, density, u1, u2);
    sample.flags |= LightSample::kUnbounded;
    // The normal is the reversed direction, so the dome faces the shading point.
    return SurfaceHit::facing(sample, shadingPoint, d, d * -1.0f, uv, radius, float(density), cell);
}

float4& IblSphericalMap::tangentAt(float4& tangent, const RayHit&, const math::Mat4d&,
                                   uint32) const {
    tangent = float4(0, 0, 0, 0);
    return tangent;
}

void IblSphericalMap::directionToCell(EnvironmentHit& hit, const double3& direction, int id) const {
    hit.distance = radius;
    hit.id = id;
    // The caller's direction is taken by value here: the interface hands it as const.
    double3 d = direction;
    // The cell is taken from the transformed uv, so uv and cell refer to the same place in the
    // image.
    hit.uv = directionToUv(d);
    hit.cell = cellOf(hit.uv);
}

}  // namespace qm::vessa
