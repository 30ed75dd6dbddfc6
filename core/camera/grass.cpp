#include "core/camera/grass.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/camera/camera.h"
#include "core/camera/path_eval_ctx.h"
#include "core/sampling/pcg_streams.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

namespace {

// The inputs that shape a blade, each read once per call, and again per blade when connected.
enum Shaping {
    kDensityMultiplier,
    kLength,
    kLengthMultiplier,
    kLengthVariation,
    kBaseRadius,
    kTipRadius,
    kStiffness,
    kBend,
    kRoundness,
    kRotation,
    kRotationVariation,
    kShapingCount
};

enum class Range { any, unit, turns };

struct ShapingInput {
    const char* name;
    Range range;
};

constexpr ShapingInput kShapingInputs[kShapingCount] = {
    {"densityMultiplier", Range::any}, {"length", Range::any},
    {"lengthMultiplier", Range::any},  {"lengthVariation", Range::any},
    {"baseRadius", Range::any},        {"tipRadius", Range::any},
    {"stiffness", Range::unit},        {"bend", Range::unit},
    {"roundness", Range::unit},        {"rotation", Range::turns},
    {"rotationVariation", Range::any},
};

float inRange(float value, Range range) {
    switch (range) {
        case Range::unit:
            return value > 0 ? std::fmin(value, 1.0f) : 0;  // NaN gives 0
        case Range::turns:
            return std::fmod(value, 1.0f);
        case Range::any:
            break;
    }
    return value;
}

// The first n elements of `v` in a block of exactly n; empty when that block can't be had.
template <class T>
void keepFirst(Vector<T>& v, uint64 n) {
    if (n == v.size()) return;
    Vector<T> exact;
    if (n && exact.create(n)) std::memcpy(exact.data(), v.data(), n * sizeof(T));
    v = std::move(exact);
}

// The four control points of one blade standing at `root` with up axis `up`, bending towards
// `towards`; its length and the shaping values decide the rest.
void shapeBlade(float4* points, const float3& root, const float3& up, const float3& towards,
                float length, const float* shape, float r0, float r1) {
    const float stiff = length * shape[kStiffness];
    const float bent = length - stiff;
    const float beta = shape[kBend] * 1.5707963f;
    const float s = std::sin(beta), c = std::cos(beta);
    const float roundness = shape[kRoundness];
    const auto at = [&](const float3& p, float radius) { return float4(p.x, p.y, p.z, radius); };
    points[0] = at(root, r0);
    points[1] = at(root + up * stiff, 0.6666666f * r0 + 0.33333334f * r1);
    float3 p2 = root + up * (stiff + bent / 2);
    if (s != 0) {
        // The bent part follows a circular arc of radius a (the round form) blended with the
        // straight chord to its end.
        const float a = (s * s + c * c) * (0.5f / s);
        const float gamma = std::acos(1 - s / a) / 2;
        p2 = root +
             towards * (bent * (roundness * (1 - std::cos(gamma)) * a + (1 - roundness) * s / 2)) +
             up * (bent * (roundness * std::sin(gamma) * a + (1 - roundness) * c / 2) + stiff);
    }
    points[2] = at(p2, 0.3333333f * r0 + 0.6666667f * r1);
    points[3] = at(root + towards * (bent * s) + up * (bent * c + stiff), r1);
}

}  // namespace

void Grass::clear() {
    curveStarts.release();
    controlPoints.release();
    curveNormals.release();
    curveUvs.release();
}

bool Grass::createOrUpdate(const vessa_sdk::Path& path, const vessa_sdk::Node& grass,
                           const Vector<float3>& positions, const Vector<Frame>& frames,
                           const Vector<float2>& uvs) {
    logDevInfo("---> Grass::createOrUpdate");
    grassNode = grass;
    // Rebuilt in full on every call, so the kernel scene is stale whatever follows.
    dirty = true;
    flat = grass.input("type").asString(false).compareNoCase("flat") == 0;
    const math::Vec3d scale = grass.scene().scale();
    // Centimetres to scene units, over the mean scale.
    const float unit = float(0.03 / (scale.x + scale.y + scale.z));

    const uint64 roots = positions.size();
    // The kernel numbers control points in 32 bits.
    if (frames.size() != roots || uvs.size() != 16 * roots || 4 * roots > UINT32_MAX) {
        logError("Grass %s: %llu roots with %llu frames and %llu UVs", grass.name().buf(),
                 (unsigned long long)roots, (unsigned long long)frames.size(),
                 (unsigned long long)uvs.size());
        clear();
        updateBounds();
        return false;
    }

    float constant[kShapingCount];
    // One prepared context per connected input, moved to each root in turn.
    PathEvalCtx prepared[kShapingCount];
    int connected[kShapingCount];
    int connectedCount = 0;
    for (int k = 0; k < kShapingCount; ++k) {
        const vessa_sdk::Input input = grass.input(kShapingInputs[k].name);
        constant[k] = inRange(float(input.asReal()), kShapingInputs[k].range);
        if (input.connected()) {
            prepared[k] = PathEvalCtx(path, input, nullptr, math::Pos3f(0, 0, 0), true);
            connected[connectedCount++] = k;
        }
    }

    clear();
    if (!curveStarts.create(roots) || !controlPoints.create(4 * roots) || !curveUvs.create(roots)) {
        logError("Grass %s: no memory for %llu blades", grass.name().buf(),
                 (unsigned long long)roots);
        clear();
        updateBounds();
        return true;
    }

    PcgRng rotationStream = kGrassRotationStream.start();
    PcgRng densityStream = kGrassDensityStream.start();
    PcgRng lengthStream = kGrassLengthStream.start();
    uint64 blades = 0;
    float shape[kShapingCount];
    PathEvalCtx ctx;
    for (uint64 root = 0; root < roots; ++root) {
        // Every stream moves once per root, kept or not, so a root's blade never depends on
        // what became of the roots before it.
        const float rotationDraw = rotationStream.uniformFloat();
        const float densityDraw = densityStream.uniformFloat();
        const float lengthDraw = lengthStream.uniformFloat();

        std::memcpy(shape, constant, sizeof shape);
        const float3& position = positions[root];
        const float2* rootUvs = &uvs[16 * root];
        for (int j = 0; j < connectedCount; ++j) {
            const int k = connected[j];
            PathEvalCtx::setSurfacePosition(prepared[k], ctx, rootUvs,
                                            math::Pos3f(position.x, position.y, position.z));
            shape[k] = inRange(ctx.evalFloat(), kShapingInputs[k].range);
        }

        if (!(densityDraw < inRange(shape[kDensityMultiplier], Range::unit))) continue;
        const float base = shape[kLength] * unit;
        const float variation = shape[kLengthVariation];
        const float length =
            ((1 - lengthDraw) * (base - variation * base) + lengthDraw * (variation + 1) * base) *
            shape[kLengthMultiplier];
        // A scene scale of zero or worse gives no length to grow.
        if (!(length > 1e-6f) || !std::isfinite(length)) continue;

        const Frame& frame = frames[root];
        const float turn =
            ((2 * rotationDraw - 1) * shape[kRotationVariation] + shape[kRotation]) * 6.2831855f;
        const float3 towards = rotateAxisAngle(frame.tangent, frame.normal, turn);

        curveStarts[blades] = uint32(4 * blades);
        shapeBlade(&controlPoints[4 * blades], position, frame.normal, towards, length, shape,
                   shape[kBaseRadius] * unit, shape[kTipRadius] * unit);
        curveUvs[blades] = rootUvs[0];
        ++blades;
    }

    keepFirst(curveStarts, blades);
    keepFirst(controlPoints, 4 * blades);
    keepFirst(curveUvs, blades);
    logDevInfo("       nTotalBlades: %llu, nCurves: %llu, nVertices: %llu",
               (unsigned long long)blades, (unsigned long long)blades,
               (unsigned long long)(4 * blades));
    // Area mapping gives every hit on a blade its root's UV; otherwise hits use the curve's own
    // parameters.
    if (grass.input("mapping").asString(false) != "area") curveUvs.release();
    updateBounds();
    return true;
}

}  // namespace qm::vessa
