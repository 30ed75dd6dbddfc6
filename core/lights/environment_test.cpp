/*
 * Places unit disks ten units from the origin as suns, then checks how a dome binds one, how rays
 * hit it and what radiance it shows. Each light goes through `SunDisk::place`, which builds disk,
 * emitter and instance together and keeps them alive for the whole test. The ray tests send the
 * same ray through a double and a single precision intersection and compare both with closed-form
 * results. The radiance test needs the sun bound before `prepare`, then compares the dome's output
 * with direct calls of the solar model.
 */
#include "core/world/environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/engine/render_world_flags.h"
#include "core/lights/color_dome.h"
#include "core/lights/emitter_directional.h"
#include "core/lights/hosek_model.h"
#include "core/lights/sky_model_data.h"
#include "core/shapes/disk_surface.h"
#include "core/testing/engine_scene_test_support.h"
#include "core/testing/light_scene_test_support.h"
#include "core/world/instance.h"

namespace qm::vessa {
namespace {

using testing::gridSet;

constexpr double kSunDistance = 10;

// A disk of radius 1 facing the world from kSunDistance along `toward`, as the render world
// places a sun: its local z points away from the sun, its local x along `across`.
math::Mat4d diskPlacement(const math::Vec3d& toward, const math::Vec3d& across) {
    const math::Vec3d z = math::Vec3d::normalized(toward) * -1.0;
    // Removes the part of `across` along z, so x is perpendicular to it. `across` must not be
    // parallel to `toward`: nothing would be left to normalize.
    const math::Vec3d x = math::Vec3d::normalized(across - z * math::Vec3d::dot(across, z));
    const math::Vec3d y = math::Vec3d::cross(z, x);
    // The identity supplies the bottom row 0, 0, 0, 1; the writes below fill only the upper three
    // rows.
    math::Mat4d m = math::Mat4d::scale(1, 1, 1);
    const math::Vec3d columns[3] = {x, y, z};
    // The matrix is row-major: axis c goes down column c, at entries c, 4 + c and 8 + c, which
    // leaves 3, 7 and 11 for the translation.
    for (int c = 0; c < 3; ++c) {
        m.m[c] = columns[c].x;
        m.m[4 + c] = columns[c].y;
        m.m[8 + c] = columns[c].z;
    }
    // z points away from the sun, so -10 * z puts the disk's centre at +10 along `toward`.
    m.m[3] = -kSunDistance * z.x;
    m.m[7] = -kSunDistance * z.y;
    m.m[11] = -kSunDistance * z.z;
    return m;
}

struct SunDisk : testing::LightSceneFixture {
    // The instance holds raw pointers to the disk and emitter beside it. It is declared last, so
    // it is destroyed first, while both still exist.
    struct Placed {
        DiskSurface disk;
        std::unique_ptr<EmitterDirectional> emitter;
        std::unique_ptr<Instance> instance;
    };
    // Held by pointer because growing the vector must not move a `Placed`: instances, domes and
    // distant disks keep addresses into it. References returned by `place` therefore survive later
    // calls.
    std::vector<std::unique_ptr<Placed>> placed;

    // A sun (or another directional light) of a "sun" node toward `toward`, as instance `index`.
    Instance& place(const math::Vec3d& toward, uint32 index,
                    const math::Vec3d& across = math::Vec3d(1, 0, 0)) {
        auto made = std::make_unique<Placed>();
        made->disk.setRadius(1);
        made->emitter = std::make_unique<EmitterDirectional>(create("sun", "sun"));
        made->instance = std::make_unique<Instance>(index, vessa_sdk::Path(), 0, &made->disk,
                                                    diskPlacement(toward, across),
                                                    made->emitter.get(), PartMaterialMap(), 0);
        placed.push_back(std::move(made));
        return *placed.back()->instance;
    }
    // Borrows all three pointers, so the result is valid only as long as `light` is.
    DistantDisk distant(const Placed& light) const {
        return {&light.disk, light.emitter.get(), light.instance.get()};
    }
};

TEST_F(SunDisk, BindingReadsTheSunsPlacement) {
    struct Case {
        const char* name;
        math::Vec3d toward;
        float cosZenith, sinZenith, azimuthSin, azimuthCos;
    };
    // The azimuth is the horizontal part divided by the zenith sine: tilted gives 0.64 / 0.8 = 0.8
    // and 0.48 / 0.8 = 0.6. Below the horizon the cosine is held at 0 and the sine at 1, so x =
    // 0.6 stays 0.6 and the pair is no longer of unit length. At the zenith there is no horizontal
    // part to divide, and sine 1, cosine 0 is expected.
    const Case cases[] = {
        {"zenith", {0, 0, 1}, 1, 0, 1, 0},
        {"tilted", {0.48, 0.64, 0.6}, 0.6f, 0.8f, 0.8f, 0.6f},
        {"below", {0.6, 0, -0.8}, 0, 1, 0, 0.6f},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ColorDome dome;
        Instance& sun = place(row.toward, 7);
        dome.setSun(&sun);
        EXPECT_EQ(dome.sunInstance, &sun);
        EXPECT_EQ(dome.sunEmitter, sun.material);
        EXPECT_EQ(dome.sunSurface, &placed.back()->disk);
        const math::Vec3d unit = math::Vec3d::normalized(row.toward);
        EXPECT_NEAR(dome.sunDirection.x, unit.x, 1e-6);
        EXPECT_NEAR(dome.sunDirection.y, unit.y, 1e-6);
        EXPECT_NEAR(dome.sunDirection.z, unit.z, 1e-6);
        EXPECT_NEAR(dome.sunCosZenith, row.cosZenith, 1e-6);
        EXPECT_NEAR(dome.sunSinZenith, row.sinZenith, 1e-6);
        EXPECT_NEAR(dome.sunAzimuthSin, row.azimuthSin, 1e-6);
        EXPECT_NEAR(dome.sunAzimuthCos, row.azimuthCos, 1e-6);
        // The sun's own size, not yet prepared: ratio 1, multiplier 1, no horizon.
        EXPECT_NEAR(dome.sunSizeRatio, 1, 1e-6);
        EXPECT_EQ(dome.sunMultiplier, 1);
        EXPECT_EQ(dome.horizonTerm, 0);
        dome.setSun(nullptr);
        EXPECT_EQ(dome.sunInstance, nullptr);
        EXPECT_EQ(dome.sunEmitter, nullptr);
        EXPECT_EQ(dome.sunSurface, nullptr);
    }
}

TEST_F(SunDisk, BindingReadsTheSunNodesHorizonSizeAndMultiplier) {
    Instance& sun = place({0, 0.6, 0.8}, 3);
    auto& emitter = *placed.back()->emitter;
    vessa_sdk::Node node = emitter.node;
    node.input("horizon").setReal(60);
    node.input("size").setReal(2 * 0.5327457906377089);
    node.input("multiplier").setReal(2.5);
    // Has to come after the inputs and before `setSun`: the test above binds an unprepared emitter
    // and sees only ratio 1, multiplier 1 and horizon term 0.
    emitter.prepare();
    ColorDome dome;
    dome.setSun(&sun);
    EXPECT_NEAR(dome.horizonTerm, std::cos(45 * std::numbers::pi / 180) - 1, 1e-6);
    EXPECT_NEAR(dome.sunSizeRatio, 2, 1e-6);
    EXPECT_EQ(dome.sunMultiplier, 2.5f);
}

// Both precisions over the same placed disk: the closed-form distance kSunDistance / cos, the
// local (u, v) of the hit, and every way to miss.
TEST_F(SunDisk, RaysHitTheDiskWhereItLies) {
    const math::Vec3d toward = math::Vec3d::normalized(math::Vec3d(0.3, -0.2, 0.9));
    // Already perpendicular to `toward`, so `diskPlacement` keeps it unchanged as local x and the
    // expected u can be computed from it directly.
    const math::Vec3d across = math::Vec3d::normalized(math::Vec3d::cross(toward, {0, 0, 1}));
    Instance& sun = place(toward, 5, across);
    ColorDome dome;
    dome.setSun(&sun);
    const math::Vec3d side = math::Vec3d::cross(toward * -1.0, across);  // the disk's local y

    struct Case {
        const char* name;
        math::Vec3d origin, direction;
        double tmax;
        bool hit;
        double t, u, v;
    };
    // The tangent of the slant is 0.05, so the hit lies 10 * 0.05 = 0.5 along local x, giving u =
    // 0.5 + 0.5 / 2 = 0.75 at a distance of about 10.0125.
    const math::Vec3d slanted = math::Vec3d::normalized(toward + across * 0.05);
    const double slantCos = math::Vec3d::dot(slanted, toward);
    const double slantX = kSunDistance / slantCos * math::Vec3d::dot(slanted, across);
    // Local -1..1 maps to 0..1, with v running against local y: the offset row's x = 0.5 gives u =
    // 0.75, its y = 0.25 gives v = 0.5 - 0.125 = 0.375. The misses are a ray outside the radius,
    // one parallel to the disk's plane, one cut off at 5 before the disk at 10, and one with the
    // disk behind it.
    const Case cases[] = {
        {"centre", {0, 0, 0}, toward, 1e30, true, kSunDistance, 0.5, 0.5},
        {"offset", across * 0.5 + side * 0.25, toward, 1e30, true, kSunDistance, 0.75, 0.375},
        {"slanted", {0, 0, 0}, slanted, 1e30, true, kSunDistance / slantCos, 0.5 + slantX / 2, 0.5},
        {"beside", across * 3.0, toward, 1e30, false, 0, 0, 0},
        {"parallel", {0, 0, 0}, across, 1e30, false, 0, 0, 0},
        {"beyond tmax", {0, 0, 0}, toward, kSunDistance / 2, false, 0, 0, 0},
        {"away", {0, 0, 0}, toward * -1.0, 1e30, false, 0, 0, 0},
    };
    // No distant disks are listed, so a hit can come only from the dome's sun.
    const EnvironmentSlots slots;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RayHit hit;
        Environment::intersectSunDisk(slots, hit, Ray{row.origin, row.direction}, row.tmax, dome);
        RTCRayHit query{};
        query.ray.org_x = float(row.origin.x);
        query.ray.org_y = float(row.origin.y);
        query.ray.org_z = float(row.origin.z);
        query.ray.dir_x = float(row.direction.x);
        query.ray.dir_y = float(row.direction.y);
        query.ray.dir_z = float(row.direction.z);
        query.ray.tfar = float(row.tmax);
        // The marker 99 shows whether the ids were written: a hit must replace it, with 0 for
        // primitive and geometry, and a miss must leave the instance id alone.
        query.hit.primID = query.hit.geomID = query.hit.instID[0] = 99;
        const bool single = Environment::intersectSunDiskRay(slots, query, dome);
        EXPECT_EQ(single, row.hit);
        if (!row.hit) {
            // A miss leaves the values a new `RayHit` starts with. The distance is the float 1e24
            // widened to double, which differs from the double literal 1e24.
            EXPECT_EQ(hit.t, double(1e24f));
            EXPECT_EQ(hit.instanceId, ~uint32(0));
            EXPECT_EQ(query.ray.tfar, float(row.tmax));
            EXPECT_EQ(query.hit.instID[0], 99u);
            continue;
        }
        EXPECT_NEAR(hit.t, row.t, 1e-9 * row.t);
        EXPECT_EQ(hit.instanceId, 5u);
        EXPECT_NEAR(hit.u, row.u, 1e-6);
        EXPECT_NEAR(hit.v, row.v, 1e-6);
        EXPECT_NEAR(query.ray.tfar, row.t, 1e-5 * row.t);
        EXPECT_EQ(query.hit.instID[0], 5u);
        EXPECT_EQ(query.hit.primID, 0u);
        EXPECT_EQ(query.hit.geomID, 0u);
        EXPECT_NEAR(query.hit.u, row.u, 1e-5);
        EXPECT_NEAR(query.hit.v, row.v, 1e-5);
    }
}

// The sun is tried first; distant disks hidden below the horizon are skipped by the double test
// only.
TEST_F(SunDisk, DistantDisksAfterTheSunAndTheBelowHorizonFlag) {
    const math::Vec3d down = math::Vec3d::normalized(math::Vec3d(0.2, 0.1, -0.9));
    place(down, 8);
    place(down, 9);
    // Both disks lie at the same place, so the distances tie and the earlier entry, instance 8, is
    // expected to win.
    const std::vector<DistantDisk> disks = {distant(*placed[0]), distant(*placed[1])};
    EnvironmentSlots slots;
    slots.distantDisks = disks;
    ColorDome dome;
    const auto doubleHit = [&] {
        RayHit hit;
        Environment::intersectSunDisk(slots, hit, Ray{{0, 0, 0}, down}, 1e30, dome);
        return hit.instanceId;
    };
    const auto singleHit = [&] {
        RTCRayHit query{};
        query.ray.dir_x = float(down.x);
        query.ray.dir_y = float(down.y);
        query.ray.dir_z = float(down.z);
        query.ray.tfar = 1e30f;
        // The zeroed query already holds instance id 0, so the returned flag has to decide; a miss
        // becomes ~0, as in `doubleHit`.
        return Environment::intersectSunDiskRay(slots, query, dome) ? query.hit.instID[0]
                                                                    : ~uint32(0);
    };
    EXPECT_EQ(doubleHit(), 8u);
    EXPECT_EQ(singleHit(), 8u);
    placed[0]->emitter->lightFlags |= kLightHiddenBelowHorizon;
    EXPECT_EQ(doubleHit(), 9u);
    EXPECT_EQ(singleHit(), 8u);
    placed[1]->emitter->lightFlags |= kLightHiddenBelowHorizon;
    EXPECT_EQ(doubleHit(), ~uint32(0));
    EXPECT_EQ(singleHit(), 8u);

    // A bound sun along the same ray wins over the list.
    dome.setSun(&place(down, 2));
    EXPECT_EQ(doubleHit(), 2u);
    EXPECT_EQ(singleHit(), 2u);
}

// A colour dome's sun is the model's at turbidity 3 and albedo 0.2, whatever the dome.
TEST_F(SunDisk, ColourDomesShowTheModelsSun) {
    const math::Vec3d toward = math::Vec3d::normalized(math::Vec3d(0, 0.8, 0.6));
    ColorDome dome;
    dome.setSun(&place(toward, 1));
    Scene scene;
    dome.prepare(scene);
    ASSERT_NE(dome.skyModel, nullptr);
    const double elevation = std::asin(0.6);
    for (const HosekState& state : {dome.skyStates[0], dome.skyStates[255]}) {
        EXPECT_EQ(state.turbidity, 3);
        EXPECT_EQ(state.albedo, 0.2);
        EXPECT_NEAR(state.elevation, elevation, 1e-6);
    }
    const WavelengthSet set = gridSet(40);
    const auto expected = [&](float(&out)[8], double gamma, float scale) {
        // The elevation argument is that of the viewed direction. Here the view is straight at the
        // sun, so it equals the sun's own.
        hosekSunRadiance8(*dome.skyModel, dome.skyStates, out, set.wavelength, set.bin,
                          std::numbers::pi / 2 - std::acos(dome.sunDirection.z), gamma);
        for (float& value : out) value *= scale;
    };
    float out[8], model[8];
    dome.skyRadiance(out, set, dome.sunDirection, 2);
    expected(model, 0, 2);
    for (int j = 0; j < 8; ++j) EXPECT_NEAR(out[j], model[j], 1e-6f * model[j]) << j;
    // Rules out a match of two all-zero results in the loop above.
    EXPECT_GT(out[0], 0);
    // Beyond 90 degrees from the sun counts as 90 degrees.
    const float3 away(0, -0.6f, 0.8f);
    dome.skyRadiance(out, set, away, 1);
    // The elevation now comes from the view's z of 0.8, not the sun's 0.6. At 90 degrees the disk
    // term is clamped to 0, so only the constant limb darkening coefficient remains and the
    // radiance need not be 0.
    hosekSunRadiance8(*dome.skyModel, dome.skyStates, model, set.wavelength, set.bin,
                      std::numbers::pi / 2 - std::acos(0.8), std::numbers::pi / 2);
    for (int j = 0; j < 8; ++j) EXPECT_FLOAT_EQ(out[j], model[j]) << j;
    // A view below the horizon must be black. `hosekSunRadiance8` only clamps a negative elevation
    // to its first segment, so the zero has to come from the dome.
    dome.skyRadiance(out, set, float3(0, 0.8f, -0.6f), 1);
    for (float value : out) EXPECT_EQ(value, 0);
}

}  // namespace
}  // namespace qm::vessa
