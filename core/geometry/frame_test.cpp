/*
 * Checks shading frames and refraction against hand-worked axes, random normals, a numpy
 * computation and Snell's law. The random tests start from fixed seeds, so repeated runs of one
 * build see the same normals. The numpy check passes its records through a temporary file whose
 * layout the script spells out again, so the two must change together.
 */
#include "core/geometry/frame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/testing/oracle_test_support.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa {
namespace {

// The tolerance is absolute, about eight float steps just above 1, so it suits components of unit
// vectors and not of long ones.
void expectNear(const float3& got, const float3& expected, const char* what) {
    EXPECT_NEAR(got.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(got.y, expected.y, 1e-6) << what;
    EXPECT_NEAR(got.z, expected.z, 1e-6) << what;
}

// Holds for fromNormal's frames; those built from a usable hint are left-handed and would fail the
// last check. The normal's own length is not tested, so pass a unit one.
void expectOrthonormal(const Frame& frame) {
    EXPECT_NEAR(float3::dot(frame.normal, frame.tangent), 0, 1e-6);
    EXPECT_NEAR(float3::dot(frame.normal, frame.bitangent), 0, 1e-6);
    EXPECT_NEAR(float3::length(frame.tangent), 1, 1e-6);
    EXPECT_NEAR(float3::length(frame.bitangent), 1, 1e-6);
    // Right-handed: bitangent = normal x tangent.
    expectNear(float3::cross(frame.normal, frame.tangent), frame.bitangent, "handedness");
}

// C++ leaves the order of the three draws open, as they are constructor arguments, so one seed may
// give other normals under another compiler.
float3 randomUnit(PcgRng& rng) {
    return float3::normalized(
        float3(rng.uniformFloat() * 2 - 1, rng.uniformFloat() * 2 - 1, rng.uniformFloat() * 2 - 1));
}

TEST(Frame, ConstructorsTable) {
    struct Case {
        const char* name;
        void (*make)(Frame&);
        float3 tangent, bitangent;
    };
    // For the normal (0, 1, 0), fromNormal's second branch gives the tangent (0, 0, -1), and
    // normal x tangent is (-1, 0, 0). For the hint (2, 0, 3) about z, hint x normal is (0, -2, 0):
    // the part along the normal drops out, the bitangent becomes (0, -1, 0) and normal x bitangent
    // gives the tangent (1, 0, 0).
    const Case cases[] = {
        {"fromNormal z",
         [](Frame& f) { Frame::fromNormal(f, float3(0, 0, 1)); },
         {1, 0, 0},
         {0, 1, 0}},
        {"fromNormal y (|x| < |y|)",
         [](Frame& f) { Frame::fromNormal(f, float3(0, 1, 0)); },
         {0, 0, -1},
         {-1, 0, 0}},
        // The hint frames take the bitangent as hint x normal: (n, t, b) is left-handed.
        {"hint made perpendicular",
         [](Frame& f) { Frame::fromNormalTangent(f, float3(0, 0, 1), float3(2, 0, 3)); },
         {1, 0, 0},
         {0, -1, 0}},
        {"hint parallel to the normal falls back",
         [](Frame& f) { Frame::fromNormalTangent(f, float3(0, 1, 0), float3(0, -5, 0)); },
         {0, 0, -1},
         {-1, 0, 0}},
        {"sign +1",
         [](Frame& f) { Frame::fromNormalTangentSign(f, float3(0, 0, 1), float4(1, 0, 0, 1)); },
         {1, 0, 0},
         {0, -1, 0}},
        {"sign -1 flips the bitangent, and the tangent with it",
         [](Frame& f) { Frame::fromNormalTangentSign(f, float3(0, 0, 1), float4(1, 0, 0, -1)); },
         {-1, 0, 0},
         {0, 1, 0}},
        {"signed tangent parallel to the normal falls back",
         [](Frame& f) { Frame::fromNormalTangentSign(f, float3(0, 0, 1), float4(0, 0, 1, 1)); },
         {1, 0, 0},
         {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Frame frame;
        c.make(frame);
        expectNear(frame.tangent, c.tangent, c.name);
        expectNear(frame.bitangent, c.bitangent, c.name);
    }
}

TEST(Frame, FromNormalIsOrthonormalEverywhere) {
    PcgRng rng(7);
    for (int i = 0; i < 1000; ++i) {
        Frame frame;
        Frame::fromNormal(frame, randomUnit(rng));
        expectOrthonormal(frame);
    }
}

// The world direction at polar angle theta, azimuth phi about the normal, against numpy.
TEST(Frame, ToWorldMatchesPolarAngleConstruction) {
    testing::TempFolder folder;
    testing::BinaryWriter out(folder / "directions.bin");
    PcgRng rng(11);
    for (int i = 0; i < 200; ++i) {
        Frame frame;
        Frame::fromNormal(frame, randomUnit(rng));
        const double theta = rng.uniformFloat() * M_PI, phi = rng.uniformFloat() * 2 * M_PI;
        double3 world;
        frame.toWorld(world, std::cos(theta), std::sin(theta), std::cos(phi), std::sin(phi));
        // The script reads nine floats (normal, tangent, bitangent) and then five doubles, 76
        // bytes a record without padding, so the order and types here must match its dtype.
        out.put(frame).put(theta).put(phi).put(world);
    }
    ASSERT_TRUE(out.close());
    // Directions are held to 1e-12 because both sides widen the same float axes. The angle gets
    // only 1e-5: those axes are perpendicular just to float rounding, and arccos magnifies small
    // errors near 0 and pi.
    const char* script = R"(
import sys
import numpy as np
record = np.dtype([("frame", "<f4", (3, 3)), ("theta", "<f8"), ("phi", "<f8"), ("world", "<f8", 3)])
bad = 0
for r in np.fromfile(sys.argv[1], dtype=record):
    n, t, b = (r["frame"][i].astype(np.float64) for i in range(3))
    th, ph = r["theta"], r["phi"]
    v = np.cos(th) * n + np.sin(th) * (np.cos(ph) * t + np.sin(ph) * b)
    v /= np.linalg.norm(v)
    # The polar angle about the normal is theta.
    if abs(np.arccos(np.clip(v @ n / np.linalg.norm(n), -1, 1)) - th) > 1e-5 or not np.allclose(v, r["world"], atol=1e-12):
        bad += 1
sys.exit(1 if bad else 0)
)";
    EXPECT_EQ(testing::runPython(folder, script, folder / "directions.bin"), 0);
}

// Refraction rows: straight through at normal incidence, Snell's law with the refracted direction
// on the far side, and the mirror direction (false) beyond the critical angle, in both precisions.
TEST(Frame, RefractTable) {
    struct Case {
        const char* name;
        double theta;  // of d from the normal
        double eta;
        bool refracts;
    };
    // With eta 1.5 the critical angle is asin(1 / 1.5), about 0.73, so 0.6 and 0.8 lie on either
    // side of it: k is about 0.28 for the first and -0.16 for the second.
    const Case cases[] = {
        {"normal incidence", 0, 1 / 1.5, true},
        {"into glass at 60 degrees", M_PI / 3, 1 / 1.5, true},
        {"out of glass below the critical angle", 0.6, 1.5, true},
        {"out of glass beyond the critical angle", 0.8, 1.5, false},
        {"grazing out of glass", M_PI / 2, 1.5, false},
    };
    const double3 n(0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The direction lies in the xz plane on the normal's side, so the result must keep y at
        // exactly 0.
        const double3 d(std::sin(c.theta), 0, std::cos(c.theta));
        double3 out;
        // Ends the test on a mismatch, as the checks below choose their expected direction by this
        // answer.
        ASSERT_EQ(refract(out, d, n, c.eta), c.refracts);
        float3 outFloat;
        EXPECT_EQ(refract(outFloat, narrow(d), narrow(n), float(c.eta)), c.refracts);
        EXPECT_NEAR(outFloat.x, out.x, 1e-6);
        EXPECT_NEAR(outFloat.z, out.z, 1e-6);
        EXPECT_NEAR(double3::length(out), 1, 1e-12);
        EXPECT_EQ(out.y, 0);
        if (c.refracts) {
            // Across the surface, with sin(theta_t) = eta sin(theta_i) on the other side of n.
            EXPECT_LT(out.z, 0);
            // At 60 degrees with eta 1 / 1.5, out.x is -0.866 / 1.5, about -0.577, and out.z about
            // -0.816. The sign flips because d points away from the surface while the refracted
            // direction carries on through it.
            EXPECT_NEAR(-out.x, c.eta * std::sin(c.theta), 1e-12);
        } else {
            // The mirror direction 2 (n.d) n - d keeps the part along the normal and reverses the
            // rest, so here only x changes sign.
            EXPECT_NEAR(out.x, -d.x, 1e-12);
            EXPECT_NEAR(out.z, d.z, 1e-12);
        }
    }
}

}  // namespace
}  // namespace qm::vessa
