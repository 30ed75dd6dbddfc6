// A patch of hairs for the spheres surface: each hair a chain of seven spheres that rises
// straight from its root, then curls along a circular arc, then runs on along the arc's tangent.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/sampling/pcg_streams.h"
#include "core/shapes/curve_set.h"
#include "core/shapes/hair_patch.h"
#include "core/shapes/sphere_surface.h"
#include "corelib/log.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

namespace {

constexpr uint64 kSpheresPerHair = 7;
// Seven spheres of 16 bytes per hair: 20 million hairs are over 2 GiB of spheres.
constexpr uint64 kMostHairs = 20000000;

// `value` within [low, high]; NaN gives low.
double clamped(double value, double low, double high) {
    return !(value >= low) ? low : std::min(value, high);
}

HairInputs readHairInputs(const vessa_sdk::Node& node) {
    const auto real = [&](const char* name) { return node.input(name).asReal(); };
    HairInputs in;
    in.sizeX = clamped(real("sizeX"), 1e-6, 1e6);
    in.sizeY = clamped(real("sizeY"), 1e-6, 1e6);
    in.hairs = hairPatchHairs(node.input("hairs").asUInt());
    // The node type offers "lengthMax"; a stored node of an older form may carry "lengthMean".
    const bool older = !node.hasInput("lengthMax") && node.hasInput("lengthMean");
    in.length = float(clamped(real(older ? "lengthMean" : "lengthMax"), 0.001, 1e6) * 0.001);
    in.deviation = float(clamped(real("lengthDeviation"), 0, 1));
    // Diameters in millimetres to radii in metres.
    in.baseRadius = float(clamped(real("thicknessBase"), 0, 1000) * 0.0005);
    in.tipRadius = float(clamped(real("thicknessTip"), 0, 1000) * 0.0005);
    in.inclination = float(clamped(real("inclinationBase"), 0, 0.99));
    in.curveBegin = float(clamped(real("curveBegin"), 0, 1));
    in.curveDuration = float(clamped(real("curveDuration"), 0, 1));
    in.curveRotation = float(clamped(real("curveRotation"), 0, 1 - double(in.inclination)));
    return in;
}

// The seven centres of one hair from its root, direction D and the tangent T' across it.
void placeHair(float4* hair, const float3& root, const float3& d, const float3& across,
               float length, const HairInputs& in) {
    const float straight = length * in.curveBegin;
    const float curved = (length - straight) * in.curveDuration;
    const auto put = [&](int k, const float3& p) { hair[k] = float4(p.x, p.y, p.z, hair[k].w); };
    put(0, root);
    put(1, root + d * straight);
    float theta4 = 3.1415927f;
    if (in.curveRotation > 0) {
        // Four steps along a circle of radius rho that leaves sphere 1 along D, each turning by
        // curveRotation x 45 degrees; the small term cancels sin(pi) in single precision.
        const float rho = curved * 0.63661975f * (1 / in.curveRotation);
        const float d1 = 1 - in.curveRotation;
        const float theta[4] = {d1 * 0.7853982f + 2.3561945f, (d1 + 1) * 1.5707964f,
                                d1 * 2.3561945f + 0.7853982f, d1 * 3.1415927f};
        for (int k = 0; k < 4; ++k)
            put(k + 2, root + d * (straight + rho * std::sin(theta[k]) + rho * 8.742278e-8f) +
                           across * (rho * std::cos(theta[k]) + rho));
        theta4 = theta[3];
    } else {
        for (int k = 1; k <= 4; ++k) put(k + 1, root + d * (straight + k * curved / 2));
    }
    const float3 last(hair[5].x, hair[5].y, hair[5].z);
    put(6,
        last + (d * -std::cos(theta4) + across * std::sin(theta4)) * (length - straight - curved));
}

}  // namespace

uint64 hairPatchHairs(uint64 requested) {
    if (requested > kMostHairs) {
        logWarning("Restricting hair patch to 20 million hairs.");
        return kMostHairs;
    }
    return std::max<uint64>(requested, 1);
}

void Spheres::buildHairPatch(const vessa_sdk::Node& node) {
    const HairInputs in = readHairInputs(node);
    // The placement is fixed by the inputs: the same inputs give the same patch again.
    if (!spheres.empty() && in == madeFrom) return;
    madeFrom = in;
    bounds = math::Aabbf({FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX});
    dirty = true;
    if (!spheres.create(in.hairs * kSpheresPerHair)) {
        logError("Spheres %s: no memory for a hair patch of %llu hairs", name.buf(),
                 (unsigned long long)in.hairs);
        spheres.release();
        return;
    }

    const float b = in.baseRadius, p = in.tipRadius;
    const float radii[kSpheresPerHair] = {
        b, p / 6 + 5 * b / 6, p / 3 + 2 * b / 3, (p + b) / 2, 2 * p / 3 + b / 3, 5 * p / 6 + b / 6,
        p};
    // Every hair leans from the up axis towards its azimuth by inclinationBase x 90 degrees.
    const float lean = 1.5707964f * in.inclination;
    const float leanSin = std::sin(lean), leanCos = std::cos(lean);
    PcgRng rng = kPlacementStream.start();
    for (uint64 h = 0; h < in.hairs; ++h) {
        const float azimuth = float(rng.uniformUInt()) * 1.462918e-9f;
        const float lengthDraw = rng.uniformFloat();
        const float y = rng.uniformFloat();
        const float x = rng.uniformFloat();

        const float3 towards(std::cos(azimuth), std::sin(azimuth), 0);
        const float3 d = towards * leanSin + float3(0, 0, 1) * leanCos;
        Frame frame;
        Frame::fromNormalTangentSign(frame, d, float4(towards.x, towards.y, towards.z, 1));
        const float3 root(float((x - 0.5) * in.sizeX), float((y - 0.5) * in.sizeY), 0);
        const float length = ((2 * lengthDraw - 1) * in.deviation + 1) * in.length;

        float4* hair = &spheres[h * kSpheresPerHair];
        for (uint64 k = 0; k < kSpheresPerHair; ++k) hair[k].w = radii[k];
        placeHair(hair, root, d, frame.tangent, length, in);
    }
    bounds = boxOfBalls(spheres);
}

}  // namespace qm::vessa
