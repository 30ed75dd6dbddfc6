/*
 * Checks the start of camera paths, from the raster position of one sample to a whole thread's
 * camera stage. The position test writes its samples to a file for an external oracle. The stage
 * tests run stagePrimary on an 8 x 4 image with RayCamera, whose rays have known values and which
 * gives none for chosen pixels, so expected records can be worked out by hand. The fixture owns
 * the buffers that StageInputs points to, and runToExhaustion plays the part of the later stages
 * by emptying the trace queue and returning the slots.
 */
#include "core/solvers/korvel/primary_stage.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "core/camera/camera.h"
#include "core/sampling/digit_tables.h"
#include "core/solvers/korvel/halton_mapping.h"
#include "core/solvers/korvel/path_output.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

// The mapping depends on the image size, so tables made for one size do not fit another. The fixed
// seed gives the same digit permutations in each run.
HaltonTables haltonFor(uint32 width, uint32 height) {
    HaltonTables tables;
    setHaltonMapping(tables, width, height);
    buildDigitPermutations(tables.digits, kDigitPermutationSeed);
    return tables;
}

// Every sample of a 64 x 48 image lies in its pixel; the positions, and the stratification of a
// pixel's first 2^a 3^b samples, are checked by an independent radical inverse in Python.
TEST(PixelSampleStart, HaltonPointsInsideTheirPixelAndStratified) {
    constexpr uint32 kWidth = 64, kHeight = 48;
    // The generator keeps a plain pointer to the tables, so they have to outlive it.
    const auto tables = std::make_unique<HaltonTables>(haltonFor(kWidth, kHeight));
    KorvelRandomManager<256> random;
    random.tables = tables.get();
    qm::testing::TempFolder folder;
    qm::testing::BinaryWriter out(folder / "samples.bin");
    for (uint32 y = 0; y < kHeight; ++y)
        for (uint32 x = 0; x < kWidth; ++x)
            for (uint32 n = 0; n < 72; ++n) {
                // Each call takes two dimensions; without the reset the next sample would use
                // dimensions 2 and 3, which are not the raster pair.
                random.dimension = 0;
                const math::Vec2f p = startPixelSample(random, n, {x, y});
                ASSERT_GE(p.x, float(x));
                ASSERT_LT(p.x, float(x + 1));
                ASSERT_GE(p.y, float(y));
                ASSERT_LT(p.y, float(y + 1));
                // setUpCameraPath relies on exactly two being used: its lens and wavelength
                // numbers start at dimension 2.
                ASSERT_EQ(random.dimension, 2u);
                // The oracle reads 12 samples of every pixel and all of every seventh.
                if (n < 12 || (y * kWidth + x) % 7 == 0) out.put(x).put(y).put(n).put(p.x).put(p.y);
            }
    // The file has to be complete before the oracle opens it, so a failed write ends the test
    // here.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_KORVEL_TESTDATA, "pixel_sample_oracle.py",
                                     (folder / "samples.bin") + " 64 48"),
              0);
}

// A camera whose rays start at the raster point and all run the same way; the pixels in
// `voidPixels` give no ray.
class RayCamera final : public Camera {
public:
    // With these values the exposure factor of the record test is 0.01 x 100 x 0.5 = 0.5.
    RayCamera() {
        m_exposureTime = 0.5f;
        m_sensor.iso = 100;
    }
    bool update(vessa_sdk::Path, bool, bool) override { return true; }
    double3 sensorPoint(float2) const override { return {}; }
    double generateRay(double3&, double3&, float*, const float*, float2, double2,
                       uint32) const override {
        return 0;
    }
    float generateRayFloat(float3& origin, float3& direction, float weights[8],
                           const float* wavelengths, float2 raster, float2 lensSample,
                           uint32 wavelengthIndex) const override {
        // The arguments are kept before the void check, so they are those of the latest call even
        // when it gave no ray. The wavelengths are kept as a pointer, which lets a test compare it
        // with the address of the expected set.
        lastWavelengths = wavelengths;
        lastLens = lensSample;
        lastIndex = wavelengthIndex;
        // The origin repeats the raster point, so a test can see which position reached the
        // camera. The direction has unit length, 0.36 + 0.64 = 1, and a z of 0.8 for the cosine
        // checks.
        origin = float3(raster.x, raster.y, 0);
        direction = float3(0.6f, 0, 0.8f);
        for (int i = 0; i < 8; ++i) weights[i] = 2;
        // Truncating the raster position finds its pixel. The returned 0 is below the stage's
        // limit of 1e-6 and makes the ray void.
        for (const WarpPixel& p : voidPixels)
            if (uint32(raster.x) == p.x && uint32(raster.y) == p.y) return 0;
        return 0.5f;
    }
    void vignetting(float*, const double3&, uint32) const override {}
    double lensPdf() const override { return 1; }
    double importance(const double3&) const override { return 1; }
    float effectiveFocalLength() const override { return 1; }
    bool projectToFilm(double&, float2&, const double3&, const double3&) const override {
        return false;
    }

    std::vector<WarpPixel> voidPixels;
    mutable const float* lastWavelengths = nullptr;
    mutable float2 lastLens;
    mutable uint32 lastIndex = 0;
};

// One render thread's camera stage over a small image.
class CameraStage : public ::testing::Test {
protected:
    static constexpr math::Vec2u kSize{8, 4};
    static constexpr uint32 kPixels = kSize.x * kSize.y;
    // Its index is 1 x 8 + 3 = 11, the number written out in the copy chain below and in the
    // progressive test; they must change together.
    static constexpr WarpPixel kVoid{3, 1};

    void SetUp() override {
        halton = std::make_unique<HaltonTables>(haltonFor(kSize.x, kSize.y));
        ASSERT_TRUE(thread.paths.create());
        // The slots are given the table pointer, so the tables have to exist by now.
        korvelResetPathSlots(thread.paths.records(), halton.get());
        ASSERT_TRUE(thread.primary.reset(kSize.x));
        camera.voidPixels = {kVoid};
        ASSERT_TRUE(xyz.resize(kSize));
        // A non-zero fill makes both a cleared pixel and an untouched one recognisable.
        for (uint32 i = 0; i < kPixels; ++i) xyz.data[i] = {5, 5, 5};
        ASSERT_TRUE(counts.resize(kSize));
        for (uint32 i = 0; i < kPixels; ++i) counts.data[i] = 8;
        for (uint32 i = 0; i < kPixels; ++i) list.push_back(i);
        refinement.assign(kPixels, 0);
        classes.assign(kPixels, 0);
        tags.resize(StageInputs::kTagTableSize);
        // Runs through 0, 5, 2, 7, 4, 1, 6, 3 and repeats: tags stay below 8, as the luminance
        // images require, and neighbouring entries differ.
        for (uint32 i = 0; i < tags.size(); ++i) tags[i] = uint8(i * 5 % 8);
        for (uint32 i = 0; i < kPixels; ++i) tagOffsets.push_back(uint16(3 * i));
        // Two by two sub-pixels for each pixel: 16 x 8 = 128 entries, matching the stride of 16
        // set below.
        for (auto& image : luminance) image.assign(4 * kPixels, 0.0f);
        // Pixel 11 is copied to 20 and 30 in the refinement pass.
        firsts.assign(kPixels, ~0ull);
        firsts[11] = 0;
        // The low half of an entry is the pixel to copy to and the high half the next entry: entry
        // 0 holds pixel 20 and leads to entry 1, which holds pixel 30 and ends the chain with
        // 0xFFFFFFFF.
        chain = {20ull | 1ull << 32, 30ull | 0xFFFFFFFFull << 32};

        inputs.camera = &camera;
        inputs.cameraForward = {0, 0, 1};
        inputs.resolution = kSize;
        inputs.sampleCounts = &counts;
        inputs.pixelList = list.data();
        inputs.pixelListLength = kPixels;
        inputs.noiseClasses = classes.data();
        inputs.refinement = refinement.data();
        inputs.refinementStride = kSize.x;
        inputs.wavelengthSets = sets.data();
        inputs.halton = halton.get();
        for (float& t : inputs.initialThroughput) t = 1;
        inputs.tagTable = tags.data();
        inputs.tagOffsets = tagOffsets.data();
        for (uint32 i = 0; i < 8; ++i) inputs.luminance[i] = luminance[i].data();
        inputs.luminanceStride = 2 * kSize.x;
        inputs.xyz = &xyz;
        inputs.copyChains = {firsts.data(), chain.data()};
    }

    // Runs the stage until it reports the work done; the records queued for tracing, copied
    // as they were queued, for their slots go back to the free queue as traced paths end.
    std::vector<PathRecord> runToExhaustion() {
        std::vector<PathRecord> traced;
        // The cap of 100 calls keeps a stage that never reports exhaustion from hanging the test.
        // The call that returns true took no sample, so skipping its queue loses no path.
        for (int calls = 0; calls < 100 && !stagePrimary(inputs, thread); ++calls) {
            StageQueue trace = thread.paths.queue(1);
            for (uint32 i = 0; i < trace.size(); ++i) {
                traced.push_back(thread.paths.record(trace.at(i)));
                thread.paths.queue(0).push(trace.at(i));
            }
            // The entries are removed only after the loop, as at(i) counts from the front of the
            // queue.
            trace.commit(trace.size());
        }
        return traced;
    }
    static uint32 pixelOf(const PathRecord& r) {
        // Works because the stage keeps the raster position inside its pixel: (3.7, 1.2) gives 1 x
        // 8 + 3 = 11.
        return uint32(r.raster.y) * kSize.x + uint32(r.raster.x);
    }

    std::unique_ptr<HaltonTables> halton;
    Thread thread;
    RayCamera camera;
    Vector2d<math::Vec3f> xyz;
    Vector2d<uint32> counts;
    std::vector<uint32> list, refinement;
    std::vector<uint8> classes, tags;
    std::vector<uint16> tagOffsets;
    std::vector<float> luminance[8];
    std::vector<uint64> firsts, chain;
    std::vector<WavelengthSet> sets = std::vector<WavelengthSet>(8);
    StageInputs inputs;
};

TEST_F(CameraStage, ProgressivePathsStartFromTheirPixelAndVoidRaysClearIt) {
    const std::vector<PathRecord> traced = runToExhaustion();
    ASSERT_EQ(traced.size(), kPixels - 1);
    std::vector<uint32> seen(kPixels);
    for (const PathRecord& r : traced) {
        const uint32 v = pixelOf(r);
        ++seen[v];
        const uint32 x = v % kSize.x, y = v / kSize.x;
        // Same generator as the pixel's in every pass: it draws nothing for these dimensions.
        EXPECT_EQ(r.random.rng.state, pixelGenerator(x, y).state);
        EXPECT_EQ(r.random.rng.inc, pixelGenerator(x, y).inc);
        EXPECT_EQ(r.subPixelX, 2 * x);
        EXPECT_EQ(r.subPixelY, 2 * y);
        EXPECT_EQ(r.outputPixel, xyz.data + v);
        EXPECT_EQ(r.wavelengths, &sets[0]);
    }
    for (uint32 v = 0; v < kPixels; ++v) EXPECT_EQ(seen[v], v == 11 ? 0u : 1u) << v;
    // The void ray's pixel and its two copies go black, nothing else.
    for (uint32 v = 0; v < kPixels; ++v)
        EXPECT_EQ(xyz.data[v].x, v == 11 || v == 20 || v == 30 ? 0.0f : 5.0f) << v;
}

TEST_F(CameraStage, CameraPathRecordIsSetUpForTracing) {
    inputs.exposureCompensation = true;
    // One differing entry shows that the throughput is copied, and enters the exposure weight, per
    // wavelength.
    inputs.initialThroughput[3] = 0.25f;
    // Facing away from the rays makes the dot product -0.8; the weights below come out positive
    // only through the absolute value.
    inputs.cameraForward = {0, 0, -1};
    ASSERT_FALSE(stagePrimary(inputs, thread));
    const PathRecord& r = thread.paths.record(thread.paths.queue(1).at(0));
    const RTCRay& ray = r.rayHit.ray;
    EXPECT_EQ(ray.org_x, r.raster.x);
    EXPECT_EQ(ray.tnear, FLT_MIN);
    EXPECT_EQ(ray.dir_z, 0.8f);
    EXPECT_EQ(ray.time, 1.0f);
    EXPECT_EQ(ray.tfar, 1e24f);
    EXPECT_EQ(ray.mask, 1u);
    EXPECT_EQ(r.rayHit.hit.geomID, RTC_INVALID_GEOMETRY_ID);
    EXPECT_EQ(r.point.position.x, r.raster.x);
    EXPECT_EQ(r.point.normalSelector, 2u);
    EXPECT_EQ(r.vertex, 1);
    EXPECT_EQ(r.pathSmoothness, -1.0f);
    EXPECT_EQ(r.auxWeight, 1.0f);
    EXPECT_EQ(r.media.count, 1u);
    EXPECT_EQ(r.scatter.pdf, 1.0f);
    EXPECT_EQ(r.scatter.smoothness, 1.0f);
    EXPECT_EQ(r.throughput[3], 0.25f);
    // Camera weight 2 x |d . forward| 0.8 / p 0.5.
    EXPECT_FLOAT_EQ(r.scatter.weights[0], 3.2f);
    // J = 0.01 x ISO 100 x 0.5, c = J x throughput x weight.
    EXPECT_FLOAT_EQ(r.exposureWeights[0], 1.121232f / (0.5f * 3.2f));
    EXPECT_FLOAT_EQ(r.exposureWeights[3], 1.121232f / (0.5f * 0.25f * 3.2f));
    // The last sample drawn: the lens pair is (u2, u1) and u3 picks the wavelength.
    const PathRecord& last = thread.paths.record(thread.paths.queue(1).at(14));
    KorvelRandomManager<256> again;
    again.tables = halton.get();
    again.sampleIndex = last.random.sampleIndex;
    // Dimensions 0 and 1 went to the raster position, so replaying from 2 yields the same three
    // numbers.
    again.dimension = 2;
    const float u1 = again.sample1DFloat(), u2 = again.sample1DFloat(), u3 = again.sample1DFloat();
    EXPECT_EQ(camera.lastLens.x, u2);
    EXPECT_EQ(camera.lastLens.y, u1);
    EXPECT_EQ(camera.lastIndex, uint32(u3 * 8));
    EXPECT_EQ(last.wavelengthIndex, camera.lastIndex);
    EXPECT_EQ(camera.lastWavelengths, sets[0].wavelength);
}

TEST_F(CameraStage, ProductionPathsAddIntoTheirTaggedBatchAndVoidRaysWriteNothing) {
    inputs.phase.phase = 2;
    // The counts start at 8, so each pixel gets samples 8 to 15.
    inputs.targetSamples = 16;
    const std::vector<PathRecord> traced = runToExhaustion();
    // Eight samples of each pixel but the void one, whose samples still count.
    ASSERT_EQ(traced.size(), 8 * (kPixels - 1));
    for (uint32 v = 0; v < kPixels; ++v) ASSERT_EQ(counts.data[v], 16u);
    for (const PathRecord& r : traced) {
        const uint32 v = pixelOf(r);
        // Recovers the sample number, as a pixel's first index is below the stride: first index 5
        // and stride 48 give sample 9 the index 437, and 437 / 48 = 9.
        const uint32 n = r.random.sampleIndex / halton->stride;
        ASSERT_GE(n, 8u);
        ASSERT_LT(n, 16u);
        EXPECT_EQ(r.wavelengths, &sets[1]);  // samples 8 to 15 share set 1
        const uint32 sx = 2 * (v % kSize.x) + (r.raster.x - std::floor(r.raster.x) >= 0.5f);
        const uint32 sy = 2 * (v / kSize.x) + (r.raster.y - std::floor(r.raster.y) >= 0.5f);
        EXPECT_EQ(r.subPixelX, sx);
        EXPECT_EQ(r.subPixelY, sy);
        const uint8 tag = tags[(n + 8 * tagOffsets[v]) % StageInputs::kTagTableSize];
        EXPECT_EQ(r.tag, tag);
        EXPECT_EQ(r.outputWeight, luminance[tag].data() + sy * 2 * kSize.x + sx);
        EXPECT_EQ(r.outputPixel, xyz.data + v);
    }
    // The stage only stores where a path will add its result, and a void ray does not clear its
    // pixel in this phase, so the fill value survives.
    for (uint32 v = 0; v < kPixels; ++v) EXPECT_EQ(xyz.data[v].x, 5.0f) << v;
}

TEST_F(CameraStage, VoidRaysLeaveEmptySamplesForTheMerge) {
    SharedSampleRing ring;
    ASSERT_TRUE(ring.create(nullptr));
    inputs.sharedSamples = &ring;
    for (uint32 phase : {0u, 2u}) {
        SCOPED_TRACE(phase);
        inputs.phase.phase = phase;
        inputs.targetSamples = 9;
        // The first pass used up the work. Without resetting the cursor and the thread's range,
        // the second phase would find no sample to take.
        inputs.workCursor = 0;
        thread.begin = thread.end = 0;
        thread.paths.clearQueues();
        runToExhaustion();
        ring.detach(thread.sampleCursor);
        // Only void rays append to the ring in this stage, and one pixel is void, so its sample is
        // entry 0 and the entry after it is still marked empty.
        const SharedSample& empty = ring.buffer(0).entries[0];
        EXPECT_EQ(empty.x, 0.0f);
        if (phase == 0) {
            EXPECT_EQ(empty.pixel, kVoid.y << 16 | kVoid.x);
            EXPECT_EQ(ring.buffer(0).entries[1].pixel, SharedSample::kEmptyPixel);
        } else {
            // One sample of the void pixel (target 9, count 8) at its sub-pixel, with its tag.
            const uint32 sx = empty.pixel & 0xFFFF, sy = empty.pixel >> 16;
            // The entry holds sub-pixel coordinates here, x being 6 or 7 and y 2 or 3; halving
            // them gives pixel (3, 1) in either case.
            EXPECT_EQ(sx / 2, kVoid.x);
            EXPECT_EQ(sy / 2, kVoid.y);
            const uint32 v = kVoid.y * kSize.x + kVoid.x;
            // The sample number is 8 and the pixel's offset 3 x 11 = 33, so the table index is 8 +
            // 264 = 272, modulo the table size.
            EXPECT_EQ(ring.buffer(0).tags[0], tags[(8 + 8 * tagOffsets[v]) % tags.size()]);
            EXPECT_EQ(ring.buffer(0).tags[1], SharedSampleRing::kEmptyTag);
        }
        // The images are the merge's to fill.
        for (uint32 v = 0; v < kPixels; ++v) ASSERT_EQ(xyz.data[v].x, 5.0f) << v;
        // Empties the buffer so that the next phase starts again at entry 0, where the checks
        // look.
        ring.buffer(0).fill = 0;
    }
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
