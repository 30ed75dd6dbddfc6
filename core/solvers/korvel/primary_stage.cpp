/*
 * Turns pixel samples into camera paths ready for tracing. stagePrimary fetches a batch of pixel
 * and sample numbers, pairs each with a free slot and lets setUpCameraPath fill that slot's
 * record; the slot then goes to the trace queue, or back to the free queue when no path could be
 * started. The raster position comes from startPixelSampleFrom, and the later draws continue along
 * the same generator's dimensions, so their order is part of the result. Phase 0 differs from the
 * other phases in seeding, wavelength set and output target.
 */
#include "core/solvers/korvel/primary_stage.h"

#include <cfloat>
#include <cmath>

#include "core/camera/camera.h"
#include "core/solvers/korvel/free_flight.h"
#include "core/solvers/korvel/halton_mapping.h"
#include "core/solvers/korvel/korvel_statistics.h"
#include "core/solvers/korvel/path_output.h"
#include "core/solvers/korvel/stage_support.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa::korvel::cpu {

namespace {

constexpr float kVoidRay = 1e-6f;
constexpr float kFarAway = 1e24f;

// The scrambled coordinate `value` pulled into [first, first + 1).
float intoPixel(double value, uint32 first) {
    const float lower = float(first);
    const float upper = float(first + 1.0);
    const float v = float(value);
    // Narrowing to float can round up onto the next pixel: 5.99999999 in pixel 5 becomes 6.0f. The
    // largest float below 6 is returned instead, which keeps the interval half-open.
    if (v >= upper) return std::nextafter(upper, lower);
    return v < lower ? lower : v;
}

// Which half of its pixel a raster coordinate is in; coordinates past 32 bits count as whole.
uint32 upperHalf(float v) {
    // The comparisons are negated so that NaN returns here too; the cast below is undefined
    // outside the uint32 range. Of the remaining values, 3.5 gives 1 and 3.25 gives 0.
    if (!(v < 4294967296.0f) || !(v >= 0.0f)) return 0;
    return v - float(uint32(v)) >= 0.5f ? 1 : 0;
}

// A camera inside a scattering medium: the first free-flight distance.
void drawFreeFlight(PathRecord& record) {
    // Needs the current medium entered and the ray already set up, as it replaces the ray's far
    // distance. The channel takes the first number and the distance the second; by inversion of
    // the exponential law, u = 0.5 with extinction 2 gives ln 2 / 2, about 0.347.
    const MediumRecord& medium = record.media.entries[record.media.current];
    const uint32 channel = pickFlightChannel(record, medium, record.random.sample1DFloat());
    const float u = record.random.sample1DFloat();
    const float distance = -std::log(1.0f - u) / medium.extinction[channel];
    record.freeFlight = distance;
    record.rayHit.ray.tfar = distance;
}

void resetPathState(const StageInputs& inputs, PathRecord& record) {
    record.xyz = {};
    for (uint32 i = 0; i < 8; ++i) record.throughput[i] = inputs.initialThroughput[i];
    record.vertex = 1;
    for (uint8& bounce : record.bounces) bounce = 0;
    record.pathSmoothness = -1.0f;
    record.causticSmoothness = 0;
    record.travelled = 0;
    record.flags = 0;
    record.albedoSum = {};
    record.normalSum = {};
    record.auxWeight = 1.0f;
    record.instance = nullptr;
    record.media.startOutside();
}

}  // namespace

math::Vec2f startPixelSample(KorvelRandomManager<256>& random, uint32 n, WarpPixel pixel) {
    return startPixelSampleFrom(random, haltonPixelIndex(*random.tables, pixel.x, pixel.y), n,
                                pixel);
}

math::Vec2f startPixelSampleFrom(KorvelRandomManager<256>& random, uint64 firstIndex, uint32 n,
                                 WarpPixel pixel) {
    const HaltonTables& tables = *random.tables;
    // Successive samples of a pixel lie `stride` apart in the sequence: with first index 5,
    // firstSample 0 and stride 48, sample 2 has index 101. The index must be set before the two
    // draws, and the caller resets the dimension to 0 so that x gets base 2 and y base 3.
    random.sampleIndex = firstIndex + (tables.firstSample + n) * tables.stride;
    const double fx = random.sample1D() * tables.scale2;
    const double fy = random.sample1D() * tables.scale3;
    return {intoPixel(fx, pixel.x), intoPixel(fy, pixel.y)};
}

bool setUpCameraPath(const StageInputs& inputs, PathRecord& record, WarpPixel pixel, uint32 n,
                     uint64 firstIndex) {
    const bool progressive = inputs.phase.phase == 0;
    const uint32 v = pixel.y * inputs.resolution.x + pixel.x;
    KorvelRandomManager<256>& random = record.random;
    random.dimension = 0;
    if (progressive) random.rng = pixelGenerator(pixel.x, pixel.y);
    const WavelengthSet& wavelengths =
        inputs.wavelengthSets[progressive ? 0 : (n >> 3) % WavelengthSets::kCount];
    record.raster = startPixelSampleFrom(random, firstIndex, n, pixel);
    const float u1 = random.sample1DFloat();
    const float u2 = random.sample1DFloat();
    const float u3 = random.sample1DFloat();
    const uint32 wavelengthIndex = std::min(uint32(u3 * 8.0f), 7u);

    // Where the sample lands, also for an empty sample of a failed ray.
    const uint32 x2 = 2 * pixel.x, y2 = 2 * pixel.y;
    if (progressive) {
        record.subPixelX = uint16(x2);
        record.subPixelY = uint16(y2);
        record.outputPixel = inputs.xyz->data + v;
    } else {
        // Both axes have twice the image resolution here: raster (3.7, 1.2) in pixel (3, 1) lands
        // at (7, 2).
        const uint32 sx = x2 + upperHalf(record.raster.x);
        const uint32 sy = y2 + upperHalf(record.raster.y);
        record.subPixelX = uint16(sx);
        record.subPixelY = uint16(sy);
        const uint8 tag =
            inputs.tagTable[(n + 8u * inputs.tagOffsets[v]) % StageInputs::kTagTableSize];
        record.tag = tag;
        if (!inputs.sharedSamples) {
            // The tag selects one of eight luminance images, so a larger one has to stop before
            // the pointer is formed.
            if (tag >= 8) {
                recordAssertion("camera sample tag names no luminance batch");
                return false;
            }
            record.outputWeight = inputs.luminance[tag] + sy * inputs.luminanceStride + sx;
            record.outputPixel = inputs.xyz->data + v;
        }
    }

    float3 origin, direction;
    float weights[8];
    const float p =
        inputs.camera->generateRayFloat(origin, direction, weights, wavelengths.wavelength,
                                        record.raster, float2(u2, u1), wavelengthIndex);
    // Negated so that a NaN is refused as well. From here on p is at least 1e-6 and can divide the
    // cosine.
    if (!(p >= kVoidRay)) return false;

    startClosestHitQuery(record.rayHit, origin, direction, kFarAway);
    record.wavelengths = &wavelengths;
    record.wavelengthIndex = uint8(wavelengthIndex);
    record.point.position = origin;
    record.point.normalSelector = 2;
    resetPathState(inputs, record);
    BsdfSample& scatter = record.scatter;
    scatter.pdf = 1.0f;
    scatter.smoothness = 1.0f;
    scatter.direction = direction;
    const float cosine = std::fabs(float3::dot(direction, inputs.cameraForward)) / p;
    for (uint32 i = 0; i < 8; ++i) scatter.weights[i] = weights[i] * cosine;

    // Just the first medium is entered. This has to follow resetPathState, which puts the media
    // back outside, and startClosestHitQuery, whose far distance a free flight shortens.
    if (inputs.cameraMediaCount > 0) {
        const Instance& medium = *inputs.cameraMedia[0];
        record.media.enterCameraMedium(medium, wavelengths);
        record.instance = &medium;
        if (record.media.entries[record.media.current].flags & MediumRecord::kHasScattering)
            drawFreeFlight(record);
    }

    if (inputs.exposureCompensation) {
        const float j = 0.01f * inputs.camera->exposureScale() * inputs.camera->inverseShutter();
        for (uint32 i = 0; i < 8; ++i) {
            // Below FLT_MIN, zero included, the weight is 0 instead of a quotient that could
            // overflow. At FLT_MIN itself it is about 9.5e37, still a finite float.
            const float c = j * record.throughput[i] * scatter.weights[i];
            record.exposureWeights[i] = c >= FLT_MIN ? 1.121232f / c : 0.0f;
        }
    }
    return true;
}

bool stagePrimary(StageInputs& inputs, Thread& thread) {
    PathPool& pool = thread.paths;
    pool.topUpFreeSlots();
    thread.lockOwnWork();
    const uint32 filled = fetchPrimaryWork(inputs, thread.primary, thread.begin, thread.end);
    thread.unlockOwnWork();

    StageQueue free = pool.queue(0);
    StageQueue trace = pool.queue(kTraceQueue);
    const uint32 traced = trace.size();
    const bool progressive = inputs.phase.phase == 0;
    // The stage loop keeps a warp of slots free; should it not, the samples beyond go untraced.
    const uint32 started = std::min(filled, free.size());
    if (started < filled) recordAssertion("camera stage found fewer free slots than samples");
    // A pixel's batch takes neighbouring warp slots: its first index is found once.
    WarpPixel indexed{~0u, ~0u};
    uint64 firstIndex = 0;
    for (uint32 e = 0; e < started; ++e) {
        // Slots are only read here; the commit after the loop removes the first `started` of them
        // together. A slot pushed back for a void ray queues behind these, so this call does not
        // take it again.
        const uint16 slot = free.at(e);
        const WarpPixel pixel = thread.primary.pixels[e];
        const uint32 n = thread.primary.samples[e];
        if (pixel.x != indexed.x || pixel.y != indexed.y) {
            indexed = pixel;
            firstIndex = haltonPixelIndex(*inputs.halton, pixel.x, pixel.y);
        }
        PathRecord& record = pool.record(slot);
        if (setUpCameraPath(inputs, record, pixel, n, firstIndex)) {
            trace.push(slot);
            continue;
        }
        // A void sample was counted for its pixel already.
        if (inputs.sharedSamples) {
            // y goes in the upper 16 bits and x in the lower: pixel (3, 1) gives 65539. Outside
            // phase 0 the sub-pixel stored before the ray failed is used.
            const uint32 where = progressive ? pixel.y << 16 | pixel.x : record.packedSubPixel();
            appendEmptySample(inputs, thread.sampleCursor, where, record.tag);
        } else if (progressive) {
            clearPixel(inputs, pixel);
        }
        free.push(slot);
    }
    free.commit(started);
    if (KorvelStatistics* statistics = inputs.statistics) {
        // Relaxed order is enough for counters that publish no other data. Void samples are in
        // `samples` but not in `primaries`.
        statistics->samples.fetch_add(filled, std::memory_order_relaxed);
        statistics->primaries.fetch_add(trace.size() - traced, std::memory_order_relaxed);
    }
    return filled == 0;
}

}  // namespace qm::vessa::korvel::cpu
