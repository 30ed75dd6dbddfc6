/*
 * Checks the photometric light: its rotation, the angles it looks up in the file, the weight a hit
 * receives and what happens when the file cannot be used. Lights are built from iesLight nodes
 * that point at test files or at a temporary folder, then prepared. The unweighted radiance of a
 * light sample serves as the base against which the weighted radiance of a hit is measured. Euler
 * matrices are compared with an external script, which reads them from a JSON file.
 */
#include "core/lights/emitter_ies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/geometry/surface_hit.h"
#include "core/lights/light_hit.h"
#include "core/lights/photometric/photometric_loader.h"
#include "core/sampling/wavelength_sets.h"
#include "core/shapes/point_surface.h"
#include "core/testing/light_scene_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "core/testing/shape_test_support.h"
#include "core/world/instance.h"
#include "core/world/material_makers.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

const std::string kPhotometricFolder = std::string(VESSA_PHOTOMETRIC_TESTDATA) + "/files";

struct PhotometricLight : testing::LightSceneFixture {
    std::vector<std::unique_ptr<EmitterIES>> made;

    // The file is set as folder, name and extension, and the extension later decides which loader
    // reads it.
    vessa_sdk::Node lightNode(const std::string& dir, const char* file, const char* ext,
                              double rotationX = 0, const char* name = "ies") {
        vessa_sdk::Node node = create("iesLight", name);
        EXPECT_TRUE(node.setPath(dir.c_str(), file, ext));
        node.input("rotationX").setReal(rotationX);
        return node;
    }
    EmitterIES& light(const vessa_sdk::Node& node) {
        // Held by pointer, so an earlier light's reference outlives the making of a second one.
        made.push_back(std::make_unique<EmitterIES>(node));
        made.back()->prepare();
        return *made.back();
    }
};

TEST(EulerRotation, AxesAndScipysExtrinsicOrder) {
    // A quarter turn about x gives the rows (1, 0, 0), (0, 0, 1) and (0, -1, 0), which fixes the
    // sign of the sine.
    const math::Mat3d quarter = eulerRotation(std::acos(-1.0) / 2, 0, 0, "xyz");
    const double expected[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(quarter.m[i], expected[i], 1e-15) << i;

    // The fixed seed repeats the same 20 triples in each run. The range of 6.3 goes just past a
    // full turn on both sides.
    std::mt19937 random(107);
    std::uniform_real_distribution<double> angle(-6.3, 6.3);
    std::ostringstream json;
    // With 17 significant digits a double survives the way through text unchanged.
    json.precision(17);
    json << "[";
    for (int n = 0; n < 20; ++n) {
        const double x = angle(random), y = angle(random), z = angle(random);
        const math::Mat3d m = eulerRotation(x, y, z, "xyz");
        json << (n ? "," : "") << "{\"angles\": [" << x << "," << y << "," << z
             << "], \"matrix\": [";
        for (int i = 0; i < 9; ++i) json << (i ? "," : "") << m.m[i];
        json << "]}";
    }
    json << "]";
    qm::testing::TempFolder folder;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // script reads it.
    std::ofstream(folder / "euler.json") << json.str();
    EXPECT_EQ(qm::testing::runOracle(VESSA_PHOTOMETRIC_TESTDATA, "photometric_oracle.py",
                                     "euler " + folder / "euler.json"),
              0);
    // Another order multiplies in its own sequence.
    const math::Mat3d xzy = eulerRotation(0.3, 0.5, 0.7, "xzy");
    // The same angles in two orders must give different matrices, or the order argument would have
    // no effect.
    const math::Mat3d xyz = eulerRotation(0.3, 0.5, 0.7, "xyz");
    EXPECT_GT(std::fabs(xzy.m[1] - xyz.m[1]), 1e-3);
}

TEST_F(PhotometricLight, TheRotatedAxisReadsTheEndsOfTheVerticalRange) {
    for (double degrees : {0.0, 90.0, 33.0, -120.0}) {
        SCOPED_TRACE(degrees);
        const EmitterIES& ies = light(lightNode(kPhotometricFolder, "lambert", ".ies", degrees));
        // Row 2 of R is the direction that R takes to +z.
        const float* r = ies.rotation.m;
        // Both angles start at -1, outside their ranges, so a call that left them unwritten would
        // show.
        float theta = -1, phi = -1;
        // The rows of a rotation are orthonormal, so multiplying row 2 by the matrix gives (0, 0,
        // 1), where the vertical angle is 0. Its negative gives pi.
        ies.fileAngles(float3(r[6], r[7], r[8]), theta, phi);
        EXPECT_NEAR(theta, 0, 1e-3);
        ies.fileAngles(float3(-r[6], -r[7], -r[8]), theta, phi);
        EXPECT_NEAR(theta, 3.1415927f, 1e-3);
        // Row 0 is taken to (1, 0, 0): on the horizon, at horizontal angle 0.
        ies.fileAngles(float3(r[0], r[1], r[2]), theta, phi);  // local +x
        EXPECT_NEAR(theta, 1.5707963f, 1e-6);
        EXPECT_NEAR(phi, 0, 1e-6);
    }
    // The input is in degrees, and 90 must give the same matrix as the quarter turn in radians
    // above.
    const EmitterIES& quarter = light(lightNode(kPhotometricFolder, "lambert", ".ies", 90));
    const float expected[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(quarter.rotation.m[i], expected[i], 1e-7);
}

TEST_F(PhotometricLight, TheFileWeightsOnlyRaysThatHitTheLight) {
    const EmitterIES& ies = light(lightNode(kPhotometricFolder, "lambert", ".ies"));
    // The node's multiplier is left at its default, which this shows to be 1: 1 * 0.006.
    EXPECT_FLOAT_EQ(ies.intensityScale, 0.006f);
    ASSERT_EQ(ies.table.values.size(), 19u);
    PointSurface point;
    testing::PlacedShape placed(point, testing::placement(1, 1, 1, 0, 0, 2));
    const WavelengthSet set = testing::gridSet(60);
    float base[8];
    // radianceToward does not consult the file, so it supplies the unweighted radiance.
    ies.radianceToward(base, set, LightSample{}, float3(0, 0, -1), nullptr);
    // A dark base would let each comparison below pass with zeros.
    ASSERT_GT(base[0], 0.0f);

    struct Case {
        float3 emitted;
        float weight;  // of the file, times the base radiance
    };
    const float down = 1000 / 3.14159265f;  // the file's candela at theta 0 (rounded as written)
    // The file describes a cosine distribution: 1000 / pi, about 318.3, along the axis and about
    // 225.1 at 45 degrees. At the horizon and on the far side it gives nothing.
    const Case cases[] = {
        {float3(0, 0, 1), 318.3099f},
        {float3::normalized(float3(1, 0, 1)), down * std::cos(0.7853982f)},
        {float3(1, 0, 0), 0},
        {float3::normalized(float3(0.2f, 0.1f, -1)), 0},
        {float3(0, 0, -1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emitted.z);
        LightHit hit;
        hit.instance = &placed.instance;
        // The hit holds the arriving ray's direction, so the emitted one is reversed.
        hit.direction = c.emitted * -1.0f;
        float out[8], toward[8];
        ies.radianceAtHit(out, set, hit);
        ies.radianceToward(toward, set, LightSample{}, c.emitted, nullptr);
        for (int j = 0; j < 8; ++j) {
            // The tolerance is 0.2 % of the peak rather than of the weight, which leaves some room
            // in the rows whose weight is zero.
            EXPECT_NEAR(out[j], base[j] * c.weight, 2e-3 * base[j] * 318.31f);
            EXPECT_EQ(toward[j], base[j]);
        }
    }
}

TEST_F(PhotometricLight, MissingOrWrongFilesMakeADarkLightThatReportsOnce) {
    qm::testing::TempFolder folder;
    struct Case {
        const char* file;
        const char* ext;
        const char* message;  // "" for none
    };
    // The extension picks the loader and thus the start of the message. A ".txt" file yields no
    // path, so no loader gets to report.
    const Case cases[] = {
        {"nowhere", ".ies", "IES loader: Failed reading file: "},
        {"nowhere", ".ldt", "LDT loader: Failed reading file: "},
        {"notes", ".txt", ""},
    };
    std::ofstream(folder / "notes.txt") << "not a luminaire\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + c.ext);
        const std::string log = qm::testing::consoleOutputOf([&] {
            // Two lights of one file, and the first re-read.
            EmitterIES& first = light(lightNode(folder.path(), c.file, c.ext, 0, "one"));
            EmitterIES& second = light(lightNode(folder.path(), c.file, c.ext, 0, "two"));
            // The re-read tries the same file a third time, and that must not add a message.
            first.update(first.node);
            for (const EmitterIES* ies : {&first, &second}) {
                EXPECT_EQ(ies->intensityScale, 0.0f);
                float out[8];
                LightHit hit;
                // The hit has no instance, which is harmless here because the scale of zero has
                // already made the radiance black.
                ies->radianceAtHit(out, testing::gridSet(10), hit);
                for (float v : out) EXPECT_EQ(v, 0.0f);
            }
        });
        if (*c.message) {
            const std::string path = folder / (std::string(c.file) + c.ext);
            EXPECT_NE(log.find(c.message + path), std::string::npos) << log;
        }
        // The first and last occurrence coincide when the text appears once, and also when it does
        // not appear at all, as in the ".txt" row.
        EXPECT_EQ(log.find("loader:"), log.rfind("loader:")) << log;
    }
    // The extension's case does not matter; another extension gives no path.
    std::ofstream(folder / "upper.IES") << "IESNA:LM-63-2002\n";
    EXPECT_EQ(photometricFilePath(lightNode(folder.path(), "upper", ".IES")),
              String((folder / "upper.IES").c_str()));
    EXPECT_EQ(photometricFilePath(lightNode(kPhotometricFolder, "isym2", ".ldt")),
              String((kPhotometricFolder + "/isym2.ldt").c_str()));
    EXPECT_EQ(photometricFilePath(lightNode(folder.path(), "notes", ".txt")), String());
}

TEST_F(PhotometricLight, MultiplierZeroDarkensAValidTable) {
    vessa_sdk::Node node = lightNode(kPhotometricFolder, "isym4", ".ldt");
    node.input("multiplier").setReal(0);
    const EmitterIES& ies = light(node);
    EXPECT_EQ(ies.intensityScale, 0.0f);
    // The table is filled, so the darkness above comes from the multiplier and not from a failed
    // load.
    EXPECT_EQ(ies.table.horizontalCount, 7u);
    const MaterialMaker maker = materialMaker(MaterialClass::EmitterIes);
    ASSERT_TRUE(maker.make && maker.update);
    std::unique_ptr<Material> material = maker.make(node);
    ASSERT_NE(dynamic_cast<EmitterIES*>(material.get()), nullptr);
}

}  // namespace
}  // namespace qm::vessa
