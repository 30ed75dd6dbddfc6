// A light's per-call work runs on every render thread for every path that meets or leaves it:
// the set-up of a hit with a connected energy, the radiance at a hit and toward a receiver, and
// the emitted rays with their densities in every regime of the area, directional, spot, point and
// photometric lights (a spot's projected texture and a file's table included), and the radiance
// of the colour dome, the sky and their sun disks, with the disk tests, allocate nothing. This
// program counts every allocation of the process, so it runs alone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/geometry/surface_hit.h"
#include "core/lights/color_dome.h"
#include "core/lights/emitter_area.h"
#include "core/lights/emitter_cone.h"
#include "core/lights/emitter_directional.h"
#include "core/lights/emitter_ies.h"
#include "core/lights/emitter_point.h"
#include "core/lights/hosek_sky.h"
#include "core/lights/light_hit.h"
#include "core/lights/sky_model_data.h"
#include "core/shapes/disk_surface.h"
#include "core/shapes/quad_surface.h"
#include "core/testing/shading_hit_test_support.h"
#include "core/testing/shape_test_support.h"
#include "core/world/instance.h"
#include "corelib/testing/allocation_counter_test_support.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {
namespace {

using qm::testing::allocationsOf;

// Everything that may allocate (scene, emitters, prepared lights, benches, sample records) is
// built first. Then one counted lambda drives the per-call functions of seven lights, and the
// checks run after it.
TEST(LightAllocation, PerCallWorkAllocatesNothing) {
    // Without the hook the count would stay 0 whatever the lights did, so the test stops here
    // instead of passing emptily.
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    vessa_sdk::Scene sdk;
    ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
    vessa_sdk::Node number = sdk.createNode("number");
    number.input("value").setReal(40);
    vessa_sdk::Node glow = sdk.createNode("emitter", "glow");
    // The energy arrives through a connection from the number node, so glow covers a driven input
    // and not just a stored value. The textured spot's colour is wired the same way below.
    ASSERT_TRUE(glow.input("energy").connect(number.output("outValue")));
    vessa_sdk::Node cone = sdk.createNode("emitter", "cone");
    vessa_sdk::Node projector = sdk.createNode("emitterProjector");
    cone.input("projector").setNode(projector);
    vessa_sdk::Node sun = sdk.createNode("directionalLight", "sun");
    vessa_sdk::Node spotNode = sdk.createNode("spotLight", "spot");
    vessa_sdk::Node texturedNode = sdk.createNode("spotLight", "textured");
    ASSERT_TRUE(texturedNode.input("color").connect(number.output("outValue")));
    vessa_sdk::Node bulb = sdk.createNode("pointLight", "bulb");
    vessa_sdk::Node luminaire = sdk.createNode("iesLight", "luminaire");
    ASSERT_TRUE(luminaire.setPath(VESSA_PHOTOMETRIC_TESTDATA "/files", "lm63_2002", ".ies"));

    EmitterArea area(glow), projected(cone);
    EmitterDirectional directional(sun);
    EmitterCone spot(spotNode), textured(texturedNode);
    EmitterPoint point(bulb);
    EmitterIES ies(luminaire);
    // An empty table would let the photometric light pass without a single table lookup. The check
    // sits before prepare(), so the values must already be there once the light is constructed.
    ASSERT_FALSE(ies.table.values.empty());
    const std::vector<Emitter*> all{&area,     &projected, &directional, &spot,
                                    &textured, &point,     &ies};
    for (Emitter* light : all) {
        // These world bounds must agree with each other: for radius 1 the inverse disc area is 1 /
        // (pi * 1 * 1) = 0.31831 and the diagonal is 2 * 1 = 2. They are set before prepare(), so
        // it runs with the bounds in place.
        light->worldCenter = double3(0, 0, 5);
        light->worldRadius = 1;
        light->inverseWorldDiscArea = 0.3183098861837907;
        light->worldDiagonal = 2;
        light->prepare();
    }
    QuadSurface quad;
    quad.setSize(1, 1);
    testing::PlacedShape placed(quad, testing::placement(1, 1, 1, 0, 0, 0));
    const WavelengthSet& set = testing::builtWavelengthSets()[0];
    const Frame frame = testing::upFrame();
    StandardRandomManager random = testing::seededRandom(3);
    std::vector<std::unique_ptr<testing::HitBench>> hits;
    // Five of the seven lights get a hit bench; the point and photometric lights take part only in
    // the radiance and emission calls below. Each bench is tied to the placed quad, which has to
    // outlive it.
    for (const Emitter* light :
         std::vector<const Emitter*>{&area, &projected, &directional, &spot, &textured}) {
        hits.push_back(std::make_unique<testing::HitBench>(*light));
        hits.back()->state().lightInstance = &placed.instance;
    }
    LightHit hit;
    hit.instance = &placed.instance;
    hit.geometricNormal = float3(0, 0, 1);
    // A unit vector (0.36 + 0.64 = 1) whose dot product with the normal is -0.8, so the ray
    // travels against the normal and meets the side the normal points out of.
    hit.direction = float3(0, 0.6f, -0.8f);
    // Asks for the texture coordinates as well, so that their lookup falls under the count.
    hit.flags = LightHit::kWantsUvs;
    LightSample sample;
    sample.light = &placed.instance;
    sample.lightNormal = float3(0, 0, 1);
    UvChannels uvs = {};

    // A plain array, filled before counting starts, so walking the lights inside the lambda takes
    // no heap memory of its own.
    const Emitter* const lights[] = {&area,     &projected, &directional, &spot,
                                     &textured, &point,     &ies};
    double sum = 0;
    // Only what runs inside this lambda is counted. The radiance and emission functions get no
    // warm-up call here, so memory they took on first use would show up too.
    const long allocations = allocationsOf([&] {
        // 16 rounds over 7 lights and 2 points make 224 emission samples and as many density
        // queries, while the random manager carries its state on from one bench set-up to the
        // next.
        for (int n = 0; n < 16; ++n) {
            for (auto& bench : hits) sum += bench->setUp(float3(0, 0.6f, 0.8f), random) ? 1 : 0;
            for (const Emitter* light : lights) {
                float out[8], power[8];
                light->radianceAtHit(out, set, hit);
                sum += out[0];
                light->radianceToward(out, set, sample, float3(0, 0.6f, 0.8f), uvs);
                sum += out[0];
                // Far from the world, then inside it.
                for (const double3& point : {double3(0, 0, -20), double3(0, 0, 5)}) {
                    // The first point lies 25 units from the world centre, far outside the radius
                    // of 1; the second is the centre itself.
                    double3 origin, direction;
                    sum +=
                        light->sampleEmission(power, origin, point, direction, frame, {0.3, 0.7});
                    sum += light->directionPdf(double3(0.1, 0.2, 0.97), point, frame);
                }
            }
        }
    });
    EXPECT_EQ(allocations, 0);
    // Guards against a run in which every light stayed dark and every set-up failed. Adding up the
    // results also keeps them in use.
    EXPECT_GT(sum, 0);
}

// Follows the same pattern for the sky and the dome: build and prepare both around one shared sun
// instance, then count only the queries.
TEST(LightAllocation, EnvironmentQueriesAllocateNothing) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    vessa_sdk::Scene sdk;
    ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
    vessa_sdk::Node skyNode = sdk.createNode("skyDome", "sky");
    skyNode.input("lowerDome").setString("extend");
    vessa_sdk::Node domeNode = sdk.createNode("colorDome", "dome");
    Scene scene;
    HosekSky sky(embeddedSkyModel());
    // A sky that failed to update would leave little to measure, so the test ends here in that
    // case.
    ASSERT_TRUE(sky.update(skyNode));
    ColorDome dome;
    dome.update(domeNode);
    DiskSurface disk;
    disk.setRadius(1);
    EmitterDirectional sun(sdk.createNode("sun", "sun"));
    // Negating both y and z keeps the determinant at 1 * -1 * -1 = 1: a half turn about x, not a
    // mirror image. The disk's local +z axis ends up pointing along -z.
    math::Mat4d placement = math::Mat4d::scale(1, -1, -1);
    placement.m[11] = 10;
    Instance sunInstance(4, vessa_sdk::Path(), 0, &disk, placement, &sun, PartMaterialMap(), 0);
    for (Environment* environment : std::vector<Environment*>{&sky, &dome}) {
        // The sun is handed over before prepare(), so preparation runs with it already known. Both
        // environments hold the same instance, which must live as long as they are queried.
        environment->setSun(&sunInstance);
        environment->prepare(scene);
    }
    const WavelengthSet& set = testing::builtWavelengthSets()[0];
    const EnvironmentSlots slots;
    const Environment* const environments[] = {&sky, &dome};
    double sum = 0;
    const long allocations = allocationsOf([&] {
        // Two environments times four directions: straight along z, tilted, with a negative z, and
        // almost flat at z = 0.01. Each goes through both radiance functions and both disk tests.
        for (const Environment* environment : environments)
            for (const float3& d : {float3(0, 0, 1), float3(0.6f, 0, 0.8f), float3(0, 0.8f, -0.6f),
                                    float3(0, 0.9999f, 0.01f)}) {
                float out[8];
                environment->radiance(out, set, d);
                sum += out[0];
                environment->skyRadiance(out, set, d, 1);
                sum += out[0];
                // A new record for each direction, so no hit from an earlier ray can affect this
                // test.
                RayHit hit;
                Environment::intersectSunDisk(slots, hit, Ray{{0, 0, 0}, wide(d)}, 1e30,
                                              *environment);
                // The braces zero the whole record, which leaves the origin and the near limit at
                // 0; only the direction and the far limit need values.
                RTCRayHit query{};
                query.ray.dir_x = d.x;
                query.ray.dir_y = d.y;
                query.ray.dir_z = d.z;
                query.ray.tfar = 1e30f;
                sum += Environment::intersectSunDiskRay(slots, query, *environment) ? 1 : 0;
            }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(sum, 0);
}

}  // namespace
}  // namespace qm::vessa
