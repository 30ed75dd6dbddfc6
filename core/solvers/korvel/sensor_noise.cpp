/*
 * Decides per pixel whether sampling may stop, and keeps the list of pixels still alive. An update
 * runs two parallel passes: the first turns batch means into a noise value and a state byte, the
 * second compares each converged pixel with its neighbours and collects requests to park or wake.
 * The calling thread then carries out those requests and now and then re-sorts the list. The
 * passes share the state bytes through relaxed atomics, and reset() must have succeeded before the
 * first update.
 */
#include "core/solvers/korvel/sensor_noise.h"

#include <algorithm>
#include <cmath>

#include "core/sampling/colour_appearance.h"
#include "core/sampling/colour_spaces.h"
#include "core/solvers/korvel/sort_eight.h"
#include "corelib/atomics.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa::korvel::cpu::guiding {

namespace {

constexpr uint32 kTrustedLevel = 5;

// CAM16-UCS of a scene colour as it is displayed: tone-mapped, then limited to the displayable
// RGB cube.
math::Vec3f displayedUcs(const math::Vec3f& xyz, ToneMap tonemapper) {
    const math::Vec3f rgb = xyzToRgb(tonemapper(xyz));
    const math::Vec3f shown(std::clamp(rgb.x, 0.0f, 1.0f), std::clamp(rgb.y, 0.0f, 1.0f),
                            std::clamp(rgb.z, 0.0f, 1.0f));
    return ciecam02Forward(rgbToXyz(shown), nullptr);
}

float squaredDistance(const math::Vec3f& a, const math::Vec3f& b) {
    const math::Vec3f d = a - b;
    return math::Vec3f::dot(d, d);
}

}  // namespace

// Higher levels tolerate more noise: level 0 gives 0.11, as the inner power is 1, level 1 about
// 0.116 and level 15 about 0.80.
float SensorNoise::threshold(uint32 level) {
    const float p = float(level);
    return std::pow(0.11f, std::pow(1.0f / (1.015f + 0.01f * p), p));
}

float SensorNoise::pixelNoise(const float (&means)[8], const math::Vec3f& xyz, ToneMap tonemapper,
                              float exposure) {
    float sorted[8];
    std::copy(means, means + 8, sorted);
    sortEight(sorted);
    // Averaging four means on each side keeps a single outlying batch from setting the spread
    // alone. Means of 1 to 8 give 2.5 and 6.5, with the midpoint at 4.5.
    const float lo = (sorted[0] + sorted[1] + sorted[2] + sorted[3]) * 0.25f;
    const float hi = (sorted[4] + sorted[5] + sorted[6] + sorted[7]) * 0.25f;
    // Equal halves map to one colour: no distance to measure.
    if (lo == hi) return 0.0f;
    const float mid = (lo + hi) * 0.5f;
    // Dividing by Y keeps the pixel's chromaticity while its luminance is replaced. For a black
    // pixel the factor is 0, so all three colours coincide and the noise is 0.
    const float inverseY = xyz.y > 1e-24f ? 1.0f / xyz.y : 0.0f;
    const auto ucsAt = [&](float luminance) {
        return displayedUcs(xyz * (luminance * exposure * inverseY), tonemapper);
    };
    const math::Vec3f middle = ucsAt(mid);
    const float spread =
        std::max(squaredDistance(ucsAt(lo), middle), squaredDistance(ucsAt(hi), middle));
    return 0.0705f * std::pow(spread, 0.315f);
}

bool SensorNoise::reset(math::Vec2u fullSize, math::Vec2u regionOrigin, math::Vec2u regionSize) {
    // Summed in 64 bits, since an origin near the top of the 32-bit range plus a size would wrap
    // round and seem to lie inside.
    const bool inside = uint64(regionOrigin.x) + regionSize.x <= fullSize.x &&
                        uint64(regionOrigin.y) + regionSize.y <= fullSize.y;
    if (!inside) {
        logError(
            "SensorNoise: the region of %u x %u pixels at (%u, %u) lies outside the %u x %u "
            "image.",
            regionSize.x, regionSize.y, regionOrigin.x, regionOrigin.y, fullSize.x, fullSize.y);
        return false;
    }
    if (!levels.resize(fullSize) || !stoppedPixels.create(kListRoom) ||
        !wokenPixels.create(kListRoom)) {
        logError("SensorNoise: no memory for the states of %u x %u pixels.", fullSize.x,
                 fullSize.y);
        // update() refuses to run while `levels` is empty, so a reset that failed halfway cannot
        // be followed by passes over missing lists.
        levels.free();
        return false;
    }
    std::fill_n(levels.data, levels.elementCount(), uint8(0));
    std::fill_n(stoppedPixels.data(), kListRoom, 0u);
    std::fill_n(wokenPixels.data(), kListRoom, 0u);
    m_fullSize = fullSize;
    // The settings maxSamples, targetLevel and levelThreshold are not touched here. With
    // maxSamples at 0 every sampled pixel counts as converged.
    noisyCount = 0;
    updateCount = 0;
    listChanges = 0;
    noisySamples = 0;
    meanNoise = 0;
    origin = regionOrigin;
    size = regionSize;
    for (uint32 p = 0; p < 16; ++p) thresholds[p] = threshold(p);
    return true;
}

uint8 SensorNoise::loadState(uint64 pixel) const {
    // Workers read neighbours' bytes while others write them, so the access must be atomic.
    // Relaxed order is enough because a byte carries its whole state and guards no other data.
    return std::atomic_ref<uint8>(levels.data[pixel]).load(std::memory_order_relaxed);
}

void SensorNoise::storeState(uint64 pixel, uint8 state) {
    std::atomic_ref<uint8>(levels.data[pixel]).store(state, std::memory_order_relaxed);
}

// Signed 64-bit coordinates let a caller pass -1 for a neighbour beyond the left or top edge.
bool SensorNoise::inRegion(int64 x, int64 y) const {
    return x >= int64(origin.x) && x < int64(origin.x) + size.x && y >= int64(origin.y) &&
           y < int64(origin.y) + size.y;
}

bool SensorNoise::update(RegionPool& pool, Vector<uint32>& alive, const ImageFloat3& colour,
                         std::span<const ImageFloat, 8> batches,
                         const Vector2d<uint32>& sampleCounts, ToneMap tonemapper, float exposure) {
    const math::Vec2u subPixels(m_fullSize.x * 2, m_fullSize.y * 2);
    bool sized = !levels.isEmpty() && levels.size() == m_fullSize && colour.size() == m_fullSize &&
                 sampleCounts.size() == m_fullSize && alive.size() <= levels.elementCount();
    for (const ImageFloat& batch : batches) sized = sized && batch.size() == subPixels;
    if (!sized) {
        logError("SensorNoise::update: the images do not match the tracker's %u x %u pixels.",
                 m_fullSize.x, m_fullSize.y);
        return false;
    }
    noisePass(pool, alive, colour, batches, sampleCounts, tonemapper, exposure);
    // The level pass needs the counts that the noise pass leaves for the whole list, so the two
    // cannot be merged into one loop.
    levelPass(pool, alive, sampleCounts);
    const uint64 before = alive.size();
    // The stopped list holds positions in `alive`, not pixels, so the list must not be reordered
    // between the level pass and this call.
    park(alive);
    const uint64 parked = before - alive.size();
    const uint64 beforeWaking = alive.size();
    wake(alive);
    listChanges += uint32(parked + (alive.size() - beforeWaking));
    // Re-sorted once the changes exceed a 64th of the list: with 640 pixels alive, 10 changes
    // leave it and 11 sort it.
    if (uint64(listChanges) * 64 > alive.size()) {
        sortByMortonCode(alive, m_fullSize.x);
        listChanges = 0;
    }
    ++updateCount;
    return true;
}

void SensorNoise::noisePass(RegionPool& pool, const Vector<uint32>& alive,
                            const ImageFloat3& colour, std::span<const ImageFloat, 8> batches,
                            const Vector2d<uint32>& sampleCounts, ToneMap tonemapper,
                            float exposure) {
    m_totals = Totals();
    const uint32 width = m_fullSize.x;
    const uint64 pixelCount = levels.elementCount();
    const uint64 subRow = uint64(width) * 2;
    const auto visit = [&](uint32 entry, Totals& totals) {
        const uint32 pixel = alive[entry];
        if (pixel >= pixelCount) {
            recordAssertion("alive pixel outside the image");
            return;
        }
        const uint32 x = pixel % width, y = pixel / width;
        const uint32 samples = sampleCounts.at(x, y);
        // Not sampled yet: no means to compare.
        if (samples == 0) return;
        float means[8];
        // Index of the top left of the pixel's 2 x 2 block. At width 4, pixel 6 is (2, 1): the
        // corner is 20, and the block covers 20, 21, 28 and 29.
        const uint64 corner = uint64(y) * 2 * subRow + uint64(x) * 2;
        for (uint32 k = 0; k < 8; ++k) {
            const float* top = batches[k].data + corner;
            const float* bottom = top + subRow;
            // A batch holds about an eighth of the samples, hence the factor 8: a block sum of 4
            // after 64 samples is a mean of 0.5.
            means[k] = (top[0] + top[1] + bottom[0] + bottom[1]) * 8.0f / float(samples);
        }
        const float noise = pixelNoise(means, colour.at(x, y), tonemapper, exposure);
        const uint8 state = loadState(pixel);
        if (noise < levelThreshold || samples >= maxSamples) {
            const uint32 level = levelOf(state);
            const uint32 count = countOf(state);
            // At level 0 the count climbs to 7, and the eighth converged update in a row gives
            // level 1. Above that, the count is set to the level so that the level pass can change
            // the level while neighbours still read the value from before.
            if (level == 0)
                storeState(pixel, count == 7 ? stateOf(1, 1) : stateOf(0, count + 1));
            else
                storeState(pixel, stateOf(level, level));
            return;
        }
        // One noisy update throws away all the trust gained, whatever the level was.
        storeState(pixel, 0);
        // A noise that is not a number still counts the pixel noisy, but not into the mean.
        if (std::isfinite(noise)) totals.noise += noise;
        ++totals.noisy;
        totals.samples += samples;
    };
    pool.runRange(uint32(alive.size()), [&](ThreadRegion& worker) {
        Totals totals;
        worker.forEachItem([&](uint32 entry) { visit(entry, totals); });
        // Each worker sums on its own and takes the lock once at its end, not once per pixel.
        withSpinLock(&m_totalsLock, [&] {
            m_totals.noise += totals.noise;
            m_totals.noisy += totals.noisy;
            m_totals.samples += totals.samples;
        });
    });
    noisyCount = m_totals.noisy;
    noisySamples = m_totals.samples;
    meanNoise = noisyCount == 0 ? 0.0f : float(m_totals.noise / noisyCount);
}

void SensorNoise::levelPass(RegionPool& pool, const Vector<uint32>& alive,
                            const Vector2d<uint32>& sampleCounts) {
    m_stoppedAppended = 0;
    m_wokenAppended = 0;
    pool.runRange(uint32(alive.size()), [&](ThreadRegion& worker) {
        worker.forEachItem([&](uint32 entry) {
            const uint32 pixel = alive[entry];
            // A pixel without samples keeps its level as it keeps its count.
            if (pixel < levels.elementCount() && sampleCounts.data[pixel] != 0)
                levelPixel(entry, pixel);
        });
    });
}

void SensorNoise::levelPixel(uint32 entry, uint32 pixel) {
    const uint8 state = loadState(pixel);
    const uint32 level = levelOf(state);
    const uint32 count = countOf(state);
    // Pixels at level 0 are left alone, and no level set below is 0, so a neighbour sees the same
    // answer to "is it noisy" at any moment of the pass.
    if (level == 0 || count == 0) return;
    const int64 width = m_fullSize.x;
    const int64 x = pixel % width, y = pixel / width;
    // Neighbours outside the region are skipped, so a pixel at the border is not held back by
    // them.
    uint32 neighbourhood = kTrustedLevel;
    uint64 parkedNeighbours[8];
    uint32 parkedCount = 0;
    for (int64 dy = -1; dy <= 1; ++dy)
        for (int64 dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || !inRegion(x + dx, y + dy)) continue;
            const uint64 neighbour = uint64(x + dx) + uint64(y + dy) * uint64(width);
            const uint8 seen = loadState(neighbour);
            if (levelOf(seen) == 0)
                neighbourhood = 0;
            else
                neighbourhood = std::min<uint32>(neighbourhood, countOf(seen));
            if (levelOf(seen) == 6) parkedNeighbours[parkedCount++] = neighbour;
        }
    // One level above the weaker of the pixel and its neighbourhood: level 3 beside a lowest count
    // of 2 stays at 3, beside 3 it climbs to 4, and beside a noisy pixel it falls to 1.
    const uint32 reached = std::min(level, neighbourhood) + 1;
    if (reached < kTrustedLevel) {
        storeState(pixel, stateOf(reached, count));
        // A count of 5 means that the pixel came into this pass at level 5 and is now falling
        // back, so the parked pixels next to it have lost a converged neighbour and must be
        // sampled again.
        if (count == kTrustedLevel)
            for (uint32 i = 0; i < parkedCount; ++i)
                append(wokenPixels, m_wokenAppended, uint32(parkedNeighbours[i]));
        return;
    }
    storeState(pixel, stateOf(kTrustedLevel, count));
    if (neighbourhood == kTrustedLevel) append(stoppedPixels, m_stoppedAppended, entry);
}

void SensorNoise::append(Vector<uint32>& list, std::atomic<uint32>& appended, uint32 value) {
    // Adding first gives every worker a slot of its own. The counter may run past the room; the
    // surplus is dropped and readers cap the count. A pixel whose parking was dropped stays alive
    // and can ask again.
    const uint32 slot = appended.fetch_add(1);
    if (slot < kListRoom) list[slot] = value;
}

void SensorNoise::park(Vector<uint32>& alive) {
    const uint32 n = std::min(m_stoppedAppended.load(), kListRoom);
    uint32* entries = stoppedPixels.data();
    // Removal goes from the highest position down, so the last entry, moved into the gap, is not
    // one still waiting to be parked. Parking 1 and 4 of five entries pops 4 first, then moves
    // entry 3 into place 1.
    std::sort(entries, entries + n);
    for (uint32 walked = 0; walked < n && !alive.empty(); ++walked) {
        uint32 entry = entries[n - 1 - walked];
        if (entry >= alive.size()) {
            logDevError(
                "SensorNoise::update: iPixel %u, vPixelsAlive.length() %u, iPixelStopped "
                "%u, nPixelsStopped %u",
                entry, uint32(alive.size()), walked, n);
            entry = uint32(alive.size() - 1);
        }
        // The state is stored before the swap, which overwrites the pixel number at this position.
        storeState(alive[entry], kParked);
        alive[entry] = alive[alive.size() - 1];
        alive.pop_back();
    }
}

void SensorNoise::wake(Vector<uint32>& alive) {
    const uint32 n = std::min(m_wokenAppended.load(), kListRoom);
    uint32* pixels = wokenPixels.data();
    std::sort(pixels, pixels + n);
    const uint64 pixelCount = levels.elementCount();
    for (uint32 i = 0; i < n; ++i) {
        // Several pixels can ask for the same parked neighbour. Sorting puts the repeats side by
        // side, and skipping them keeps a pixel from entering the list twice.
        if (i > 0 && pixels[i] == pixels[i - 1]) continue;
        uint32 pixel = pixels[i];
        if (pixel >= pixelCount) {
            logDevError("SensorNoise::update: iPixel %u, fullSize %ux%u", pixel, m_fullSize.x,
                        m_fullSize.y);
            pixel = uint32(pixelCount - 1);
        }
        uint32* slot = alive.push_back();
        if (!slot) {
            logError("SensorNoise::update: no memory to take back %u parked pixels.", n - i);
            return;
        }
        *slot = pixel;
        // Marked awake only once it has its place in the list; if memory runs out, the remaining
        // pixels stay parked in both state and list.
        storeState(pixel, kWoken);
    }
}

namespace {

// The bits of a 16-bit value spread to the even bits of 32.
uint32 spreadBits(uint32 v) {
    // Each step halves the groups moved apart: bytes, then four bits, pairs and single bits.
    // Binary 101 becomes 10001.
    v &= 0xFFFF;
    v = (v | (v << 8)) & 0x00FF00FF;
    v = (v | (v << 4)) & 0x0F0F0F0F;
    v = (v | (v << 2)) & 0x33333333;
    v = (v | (v << 1)) & 0x55555555;
    return v;
}

}  // namespace

void sortByMortonCode(Vector<uint32>& alive, uint32 width) {
    if (alive.size() < 2 || width == 0) return;
    // Keys made once: the code above, the pixel below as tie-break for images wider or taller
    // than 16 bits count.
    Vector<uint64> keys;
    if (!keys.create(alive.size())) {
        logError("SensorNoise: no memory to sort %llu pixels; their order is kept.",
                 static_cast<unsigned long long>(alive.size()));
        return;
    }
    for (uint64 i = 0; i < alive.size(); ++i) {
        const uint32 p = alive[i];
        // At width 100, pixel 203 is (3, 2): x spreads to 5, y to 4 and then 8 after the shift, so
        // the code is 13.
        const uint32 code = spreadBits(p % width) | (spreadBits(p / width) << 1);
        keys[i] = (uint64(code) << 32) | p;
    }
    std::sort(keys.begin(), keys.end());
    // The cast drops the code in the upper half and leaves the pixel number.
    for (uint64 i = 0; i < alive.size(); ++i) alive[i] = uint32(keys[i]);
}

}  // namespace qm::vessa::korvel::cpu::guiding
