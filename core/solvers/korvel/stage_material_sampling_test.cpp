#include "core/solvers/korvel/stage_material_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "core/sampling/digit_tables.h"
#include "core/world/material.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa::korvel::cpu {
namespace {

constexpr uint32 kFree = 0, kTrace = 1, kHits = 4, kMaterial = 9;

// A material that answers one fixed sample in its shading frame and has no albedo of its own.
struct FixedSampleMaterial final : Material {
    void prepare() override {}
    void sample(BsdfSample& out, RandomManager&, ShadingState&) const override {
        out.pdf = pdf;
        for (float& w : out.weights) w = weight;
        out.direction = direction;
        out.continuation = transmits ? &crossing : nullptr;
        out.smoothness = smoothness;
        out.lobe = lobe;
    }
    bool albedo(float (&)[8], const ShadingState&) const override { return false; }
    bool isVolumetric() const override { return volumetric; }

    float pdf = 0.5f;
    float weight = 1.0f;
    float3 direction{0.6f, 0, 0.8f};
    bool transmits = false;
    float smoothness = 0;
    uint8 lobe = 255;
    bool volumetric = false;
    qm::vessa::InterfaceRecord crossing{};
};

// A render thread's pool over a 1 x 1 image, its slots' shading states facing +z at the origin,
// hit by a ray coming down the z axis.
class MaterialSampling : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(thread.paths.create());
        buildDigitPermutations(halton->digits, kDigitPermutationSeed);
        korvelResetPathSlots(thread.paths.records(), halton.get());
        states.resize(size_t(PathPool::kSlots) * ShadingState::kHeaderSize);
        for (uint32 s = 0; s < PathPool::kSlots; ++s)
            new (states.data() + size_t(s) * ShadingState::kHeaderSize) ShadingState;
        thread.paths.shadingStates = reinterpret_cast<ShadingState*>(states.data());
        thread.paths.shadingStride = ShadingState::kHeaderSize;
        ASSERT_TRUE(xyz.resize({1, 1}));
        xyz.data[0] = {};
        ASSERT_TRUE(albedo.resize({2, 2}));
        ASSERT_TRUE(normal.resize({2, 2}));
        for (uint32 i = 0; i < 4; ++i) albedo.data[i] = normal.data[i] = {};
        inputs.phase.phase = 1;
        inputs.xyz = &xyz;
        inputs.albedoSums = &albedo;
        inputs.normalSums = &normal;
        inputs.luminance[0] = &luminance;
        inputs.copyChains = {&noCopies, nullptr};  // phase 0 copies the pixel nowhere
        for (uint32 j = 0; j < 8; ++j) wavelengths.cmfY[j] = 0.125f;
        limits = {8, 8, 8, 8, 8};
    }
    ShadingState& state(uint16 slot) {
        return *reinterpret_cast<ShadingState*>(states.data() +
                                                size_t(slot) * ShadingState::kHeaderSize);
    }
    // Slot `slot` at a surface vertex of `material` (null: a point inside the medium), queued
    // for material sampling.
    PathRecord& path(uint16 slot, const Material* m) {
        PathRecord& r = thread.paths.record(slot);
        r.material = m;
        r.wavelengths = &wavelengths;
        r.point.position = {0, 0, 0};
        r.point.normal = r.point.shadingNormal = {0, 0, 1};
        r.point.normalSelector = 0;
        startClosestHitQuery(r.rayHit, {0, 0, 2}, {0, 0, -1}, 2);
        for (float& t : r.throughput) t = 1;
        for (uint8& b : r.bounces) b = 0;
        r.vertex = 2;
        r.flags = 0;
        r.pathSmoothness = -1;
        r.auxWeight = 1;
        r.albedoSum = r.normalSum = {};
        r.xyz = {};
        r.outputPixel = xyz.data;
        r.outputWeight = &luminance;
        r.media.startOutside();
        ShadingState& s = state(slot);
        Frame::fromNormal(s.frame, {0, 0, 1});
        s.opacity = 1;
        s.flags = 0;
        s.lobeBlend = 0;
        s.interfaceKind = 0;
        thread.paths.queue(kMaterial).push(slot);
        return r;
    }
    // The medium the path is in scatters, with extinction `sigma` and albedo 0.5.
    static void scatteringMedium(PathRecord& r, float sigma) {
        MediumRecord& m = r.media.entries[r.media.current];
        m.flags |= MediumRecord::kHasExtinction | MediumRecord::kHasScattering;
        for (uint32 j = 0; j < 8; ++j) {
            m.extinction[j] = sigma;
            m.scattering[j] = 0.5f * sigma;
        }
        m.setAlbedo();
    }
    bool run(bool flush = true) { return continuePaths(inputs, limits, thread, flush); }
    // The queue slot 0 went to, or -1 when it is in none of the three.
    int where() {
        for (uint32 q : {kFree, kTrace, kHits}) {
            StageQueue queue = thread.paths.queue(q);
            for (uint32 i = 0; i < queue.size(); ++i)
                if (queue.at(i) == 0) return int(q);
        }
        return -1;
    }
    void clearQueues() { thread.paths.clearQueues(); }

    Thread thread;
    std::unique_ptr<HaltonTables> halton = std::make_unique<HaltonTables>();
    std::vector<std::byte> states;
    StageInputs inputs;
    BounceLimits limits;
    Vector2d<math::Vec3f> xyz;
    Vector2d<half3> albedo, normal;
    float luminance = 0;
    uint64 noCopies = ~0ull;
    WavelengthSet wavelengths{};
    FixedSampleMaterial material;
};

TEST_F(MaterialSampling, TakesFullWarpsUnlessFlushedAndRoutesEachPath) {
    EXPECT_FALSE(run(true));  // nothing queued
    for (uint16 s = 0; s < 15; ++s) path(s, &material);
    EXPECT_FALSE(run(false));
    EXPECT_EQ(thread.paths.queue(kMaterial).size(), 15u);
    for (uint16 s = 15; s < 20; ++s) path(s, &material);
    EXPECT_TRUE(run(false));
    EXPECT_EQ(thread.paths.queue(kMaterial).size(), 4u);
    EXPECT_EQ(thread.paths.queue(kTrace).size(), 16u);
    EXPECT_TRUE(run(true));
    EXPECT_EQ(thread.paths.queue(kMaterial).size(), 0u);
    EXPECT_EQ(thread.paths.queue(kTrace).size(), 20u);

    // A slot number past the pool is dropped as a fault, not followed.
    clearQueues();
    resetAssertions();
    for (int i = 0; i < 3; ++i) thread.paths.queue(kMaterial).push(uint16(PathPool::kSlots + i));
    EXPECT_TRUE(run(true));
    EXPECT_EQ(thread.paths.queue(kMaterial).size(), 0u);
    EXPECT_EQ(thread.paths.queue(kTrace).size() + thread.paths.queue(kFree).size(), 0u);
    EXPECT_TRUE(reportAssertions());
    resetAssertions();
}

TEST_F(MaterialSampling, SurfaceOutcomes) {
    struct Case {
        const char* name;
        float opacity, pdf, smoothness;
        bool transmits, emits;
        int queue;
        float side;  // of the new ray's origin against the normal; 0 for an ended path
    };
    const Case cases[] = {
        {"diffuse reflection", 1, 0.5f, 0, false, false, int(kTrace), 1},
        {"transmission", 1, 0.5f, 0.9f, true, false, int(kTrace), -1},
        {"fully transparent", 0, 0.5f, 0, false, false, int(kTrace), -1},
        {"emitter passes paths on", 1, 0.5f, 0, false, true, int(kTrace), -1},
        {"material passes straight on", 1, 0.5f, -1, false, false, int(kTrace), -1},
        {"no sample", 1, 0, 0, false, false, int(kFree), 0},
        {"density below the least", 1, 0.9e-6f, 0, false, false, int(kFree), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearQueues();
        material.pdf = c.pdf;
        material.smoothness = c.smoothness;
        material.transmits = c.transmits;
        material.direction = c.transmits ? float3(0.6f, 0, -0.8f) : float3(0.6f, 0, 0.8f);
        material.kindFlags = c.emits ? Material::kEmitter : 0;
        PathRecord& r = path(0, &material);
        state(0).opacity = c.opacity;
        ASSERT_TRUE(run());
        EXPECT_EQ(where(), c.queue);
        if (c.queue != int(kTrace)) continue;
        const RTCRay& ray = r.rayHit.ray;
        EXPECT_GT(ray.org_z * c.side, 0.0f);
        // A crossing hands the medium stack the indices the sample continues in.
        if (c.transmits) EXPECT_EQ(r.mediumHit.interfaceIndices, material.crossing.ior);
        EXPECT_EQ(ray.tfar, 1e24f);
        EXPECT_EQ(ray.tnear, 1.1754944e-38f);
        const bool straight = c.opacity < 1 || c.emits || c.smoothness == -1;
        // A path let through keeps its direction exactly.
        if (straight) {
            EXPECT_EQ(ray.dir_x, 0.0f);
            EXPECT_EQ(ray.dir_z, -1.0f);
        } else {
            EXPECT_NEAR(ray.dir_x, 0.6f, 1e-6f);
            EXPECT_NEAR(ray.dir_z, c.transmits ? -0.8f : 0.8f, 1e-6f);
            EXPECT_NEAR(r.previous.pdf, c.pdf, 1e-7f);
        }
    }

    // Into a volume whose material the medium stack holds for the next hit: the hit stage
    // takes the path again, with its ray unchanged.
    clearQueues();
    material.kindFlags = 0;
    material.pdf = 0.5f;
    material.transmits = true;
    material.volumetric = true;
    material.direction = float3(0, 0, -1);
    PathRecord& r = path(0, &material);
    r.media.pendingMaterial = &material;
    ASSERT_TRUE(run());
    EXPECT_EQ(where(), int(kHits));
    EXPECT_EQ(r.rayHit.ray.org_z, 2.0f);
    EXPECT_EQ(r.bounces[kTransmissionBounce], 1);
    material.volumetric = false;
}

// A counter that reaches its limit still bounces; one already at its limit ends the path.
TEST_F(MaterialSampling, EachBounceLimitAllowsTheBounceThatReachesIt) {
    struct Case {
        const char* name;
        BounceKind kind;
        bool inMedium, randomWalk;
        float smoothness;
        bool transmits;
    };
    const Case cases[] = {
        {"diffuse", kDiffuseBounce, false, false, 0, false},
        {"glossy", kGlossyBounce, false, false, 0.5f, false},
        {"transmission", kTransmissionBounce, false, false, 0.5f, true},
        {"volume", kVolumeBounce, true, false, 0, false},
        {"subsurface", kSubsurfaceBounce, true, true, 0, false},
    };
    constexpr uint8 kLimit = 3;
    for (const Case& c : cases)
        for (const uint8 before : {uint8(kLimit - 1), kLimit, uint8(kLimit + 1)}) {
            SCOPED_TRACE(::testing::Message() << c.name << " counter " << int(before));
            clearQueues();
            limits = {9, 9, 9, 9, 9};
            uint8* fields[] = {&limits.diffuse, &limits.glossy, &limits.refraction,
                               &limits.scattering, &limits.volumetric};
            *fields[c.kind] = kLimit;
            material.smoothness = c.smoothness;
            material.transmits = c.transmits;
            material.direction = c.transmits ? float3(0, 0, -1) : float3(0, 0, 1);
            PathRecord& r = path(0, c.inMedium ? nullptr : &material);
            if (c.inMedium) {
                scatteringMedium(r, 1);
                if (c.randomWalk)
                    r.media.entries[r.media.current].flags |= MediumRecord::kRandomWalk;
            }
            r.bounces[c.kind] = before;
            ASSERT_TRUE(run());
            if (before < kLimit) {
                EXPECT_EQ(where(), int(kTrace));
                EXPECT_EQ(r.bounces[c.kind], kLimit);
            } else {
                EXPECT_EQ(where(), int(kFree));
            }
            for (uint32 k = 0; k < 5; ++k)
                if (k != c.kind) EXPECT_EQ(r.bounces[k], 0) << k;
        }
}

// Distances follow exp(-sigma s): their mean is 1/sigma, and so is their standard deviation; 10^5
// draws put the mean within 4 standard errors (1/(sigma sqrt N)) but for 6e-5 of runs.
TEST_F(MaterialSampling, FreeFlightDistancesHaveMeanOneOverSigma) {
    constexpr uint32 kDraws = 100000;
    constexpr float kSigma = 2.5f;
    for (const bool inMedium : {false, true}) {
        SCOPED_TRACE(inMedium ? "medium point" : "surface in a medium");
        double sum = 0;
        for (uint32 i = 0; i < kDraws; ++i) {
            clearQueues();
            PathRecord& r = path(0, inMedium ? nullptr : &material);
            scatteringMedium(r, kSigma);
            r.random.dimension = 256;  // plain random numbers
            ASSERT_TRUE(run());
            ASSERT_EQ(where(), int(kTrace));
            ASSERT_EQ(r.rayHit.ray.tfar, r.freeFlight);
            sum += r.freeFlight;
        }
        const double mean = sum / kDraws;
        EXPECT_NEAR(mean, 1 / kSigma, 4 / (kSigma * std::sqrt(double(kDraws))));
    }
    // A channel without extinction: the ray runs to the far end.
    clearQueues();
    PathRecord& r = path(0, &material);
    scatteringMedium(r, 0);
    ASSERT_TRUE(run());
    EXPECT_EQ(r.rayHit.ray.tfar, 1e24f);
}

// A sample just below the surface is mirrored back only for lobes of smoothness 0.55 and above,
// at a weight that reaches 1 at 0.85. (At 0.55 itself the weight rounds to nothing, so the first
// case that keeps one lies just above.)
TEST_F(MaterialSampling, MirroringRescuesOnlySmoothSamples) {
    struct Case {
        float smoothness;
        bool kept;
        float weight;
    };
    const Case cases[] = {
        {0.5499f, false, 0}, {0.55f, false, 0},   {0.56f, true, 1 - 0.29f * 3.3333335f},
        {0.7f, true, 0.5f},  {0.85f, true, 1.0f}, {1.0f, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smoothness);
        material.smoothness = c.smoothness;
        material.direction = float3(0.8f, 0, -0.6f);
        material.weight = 100;
        PathRecord& r = path(0, &material);
        clearQueues();
        ASSERT_EQ(korvelSampleBsdf(r, state(0)), c.kept);
        if (!c.kept) {
            EXPECT_EQ(r.scatter.pdf, 0.0f);
            continue;
        }
        EXPECT_NEAR(r.scatter.direction.x, 0.8f, 1e-6f);
        EXPECT_NEAR(r.scatter.direction.z, 0.6f, 1e-6f);
        EXPECT_NEAR(r.scatter.weights[3], 100 * c.weight, 1e-3f);
    }
}

TEST_F(MaterialSampling, NotANumberDensityEndsThePathWithNothingAdded) {
    resetAssertions();
    material.pdf = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 3; ++i) {
        clearQueues();
        PathRecord& r = path(0, &material);
        r.xyz = {0.25f, 0.5f, 0.75f};
        ASSERT_TRUE(run());
        EXPECT_EQ(where(), int(kFree));
    }
    EXPECT_TRUE(std::isfinite(xyz.data[0].y));
    EXPECT_FLOAT_EQ(xyz.data[0].y, 1.5f);
    EXPECT_FLOAT_EQ(luminance, 1.5f);
    EXPECT_TRUE(reportAssertions());
    resetAssertions();
}

TEST_F(MaterialSampling, RouletteStartsAtTheFourthVertex) {
    struct Case {
        uint32 phase;
        uint8 vertex;
        float probability;
    };
    // Weights of 0.3 ask for the floor of 0.49.
    const Case cases[] = {{1, 3, 1}, {1, 4, 0.49f}, {0, 2, 1}, {0, 3, 0.49f}};
    material.weight = 0.3f;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "phase " << c.phase << " vertex " << int(c.vertex));
        clearQueues();
        inputs.phase.phase = c.phase;
        PathRecord& r = path(0, &material);
        r.vertex = c.vertex;
        r.pathSmoothness = 0;
        ASSERT_TRUE(run());
        EXPECT_FLOAT_EQ(r.continuation, c.probability);
    }
}

// Survivors carry weight / p, so the mean weight over all paths (0 for those ended) stays the
// sample's 0.3. The estimate is 0.3/p with probability p = 0.49: its standard deviation is
// 0.3 sqrt((1 - p) / p), and 10^5 paths put the mean within 4 standard errors.
TEST_F(MaterialSampling, RouletteIsUnbiased) {
    constexpr uint32 kPaths = 100000;
    material.weight = 0.3f;
    double sum = 0;
    for (uint32 i = 0; i < kPaths; ++i) {
        clearQueues();
        PathRecord& r = path(0, &material);
        r.vertex = 6;
        r.pathSmoothness = 0;
        r.random.dimension = 256;
        ASSERT_TRUE(run());
        if (where() == int(kTrace)) sum += r.scatter.weights[0];
    }
    const double p = 0.49, sd = 0.3 * std::sqrt((1 - p) / p);
    EXPECT_NEAR(sum / kPaths, 0.3, 4 * sd / std::sqrt(double(kPaths)));
}

TEST_F(MaterialSampling, DenoiserSumsShareTheWeightAlongSmoothLobes) {
    struct Case {
        float smoothness;
        float share;  // of the weight left taken at this vertex
    };
    const Case cases[] = {{0, 1}, {0.4f, 1}, {0.7f, 0.5f}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smoothness);
        clearQueues();
        material.smoothness = c.smoothness;
        PathRecord& r = path(0, &material);
        ASSERT_TRUE(run());
        ASSERT_EQ(where(), int(kTrace));
        // Without an albedo of its own the material counts as white.
        EXPECT_NEAR(r.albedoSum.x, c.share, 1e-6f);
        EXPECT_NEAR(r.albedoSum.y, c.share, 1e-6f);
        EXPECT_NEAR(r.normalSum.z, c.share, 1e-6f);
        EXPECT_NEAR(r.auxWeight, 1 - c.share, 1e-6f);
    }
    // A path that ends hands the rest to its sums before they are written.
    clearQueues();
    material.smoothness = 0.7f;
    material.pdf = 0;
    path(0, &material);
    ASSERT_TRUE(run());
    EXPECT_NEAR(float(albedo.data[0].x), 1.0f, 1e-3f);
    EXPECT_NEAR(float(normal.data[0].z), 1.0f, 1e-3f);
}

TEST_F(MaterialSampling, RayTypeAndWavelengthCollapse) {
    struct TypeCase {
        float smoothness;
        bool transmits;
        uint16 before, after;
    };
    const TypeCase types[] = {{0.5f, false, 0, 1},
                              {0.995f, false, 0, 2},
                              {0.995f, true, 2, 3},
                              {1.0f, false, 1, 1},
                              {-1, false, 2, 2}};
    for (const TypeCase& c : types) {
        SCOPED_TRACE(c.smoothness);
        PathRecord& r = path(0, &material);
        r.scatter.smoothness = c.smoothness;
        r.scatter.continuation = c.transmits ? &material.crossing : nullptr;
        r.flags = c.before;
        korvelChooseRayType(r);
        EXPECT_EQ(r.flags & PathRecord::kRayTypeMask, c.after);
    }

    struct CollapseCase {
        uint8 lobe;
        float factor;
        bool single;
    };
    const CollapseCase collapses[] = {{3, 1, true}, {3, 0, false}, {255, 1, false}};
    for (const CollapseCase& c : collapses) {
        SCOPED_TRACE(int(c.lobe));
        PathRecord& r = path(0, &material);
        for (float& w : r.scatter.weights) w = 0.5f;
        r.scatter.lobe = c.lobe;
        state(0).lobeBlend = c.factor;
        korvelCollapseWavelengths(r, state(0));
        EXPECT_EQ((r.flags & PathRecord::kSingleWavelength) != 0, c.single);
        EXPECT_EQ(r.scatter.weights[3], c.single ? 4.0f : 0.5f);
        EXPECT_EQ(r.scatter.weights[2], c.single ? 0.0f : 0.5f);
    }
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
