/*
 * Checks how the scene turns nodes into surfaces: which class and owner list a node type gets,
 * which values the surface takes from its inputs, and what becomes of materials, emitter nodes and
 * replaced surfaces. surfaceFor makes or finds the surface of a node and updateSurface then fills
 * it, so a node that needs a surface must go through the factory first. Both take the list of
 * nodes already updated in the pass. The expected slots and sizes build on two reserved surfaces
 * and ten reserved instances.
 */
#include <gtest/gtest.h>

#include "core/shapes/bevel_box_surface.h"
#include "core/shapes/cylinder_surface.h"
#include "core/shapes/disk_surface.h"
#include "core/shapes/fractal.h"
#include "core/shapes/ground_surface.h"
#include "core/shapes/mesh.h"
#include "core/shapes/point_surface.h"
#include "core/shapes/quad_surface.h"
#include "core/shapes/sphere_surface.h"
#include "core/testing/geometry_scene_test_support.h"

namespace qm::vessa {
namespace {

using SurfaceFactory = testing::GeometrySceneFixture;

TEST_F(SurfaceFactory, EveryTypeGetsItsClassInItsOwnerList) {
    struct Case {
        const char* type;
        const PtrVector<Surface> Scene::*owner;  // null: no surface
        // Text the log must contain; a case that has one also expects success to come back false.
        const char* logged;
    };
    const Case cases[] = {
        {"mesh", &Scene::meshes, ""},
        {"gridSurface", &Scene::meshes, ""},
        {"disk", &Scene::disks, ""},
        {"polygon", &Scene::polygons, ""},
        {"plane", &Scene::quads, ""},
        {"sphere", &Scene::spheres, ""},
        {"cylinder", &Scene::cylinders, ""},
        {"clipPlane", &Scene::clipPlanes, ""},
        {"areaLight", &Scene::quads, ""},
        {"pointLight", &Scene::pointSurfaces, ""},
        {"spotLight", &Scene::disks, ""},
        {"directionalLight", &Scene::disks, ""},
        {"sun", nullptr, ""},
        {"blobSystem", nullptr, ""},
        {"oddGeometry", nullptr, "Unsupported oddGeometry (geometry) node: oddGeometryNode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each node is named after its type, which gives the oddGeometryNode in the message
        // expected above.
        const vessa_sdk::Node made = under(world, c.type, (std::string(c.type) + "Node").c_str());
        bool success = true;
        Surface* surface = nullptr;
        const std::string log = logOf([&] { surface = surfaceOf(made, &success); });
        if (*c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "");
        }
        EXPECT_EQ(success, !*c.logged);
        if (!c.owner) {
            EXPECT_EQ(surface, nullptr);
            // A type without a surface must not leave an entry in the map either.
            EXPECT_EQ(scene->surfaceMap.find(made), nullptr);
            continue;
        }
        // Fatal on null, since the checks below read through the pointer.
        ASSERT_NE(surface, nullptr);
        // owner is a pointer to a data member, so it has to be applied to the scene inside
        // parentheses before contains can be called on the list.
        EXPECT_TRUE(((*scene).*(c.owner)).contains(surface));
        EXPECT_EQ(scene->surfaces[uint64(surface->index)], surface);
        EXPECT_EQ(scene->surfaceMap.find(made)->value, surface);
        // Asked again, the factory hands back the same surface.
        EXPECT_EQ(surfaceOf(made), surface);
    }
    // Slots 0 and 1 are reserved, so the first user surface sits in slot 2 and must carry that
    // number as its index.
    EXPECT_EQ(scene->surfaces[2]->index, 2);
}

TEST_F(SurfaceFactory, FlagsOfTheFactories) {
    Surface* mesh = surfaceOf(under(world, "mesh", "m"));
    Surface* disk = surfaceOf(under(world, "disk", "d"));
    Surface* quad = surfaceOf(under(world, "plane", "p"));
    Surface* box = surfaceOf(under(world, "box", "b"));
    EXPECT_TRUE(mesh->allowsScaledEmitter);
    EXPECT_TRUE(disk->isPlanar);
    EXPECT_FALSE(disk->allowsScaledEmitter);
    EXPECT_TRUE(quad->isPlanar && quad->allowsScaledEmitter);
    // A box may have no surface, in which case this passes without reading the flag.
    EXPECT_TRUE(box == nullptr || box->refusesEmitter);
}

// A null result is not a failure by itself: a mesh already in the updated list is skipped and
// success stays true. The flag is what tells such a skip from an unsupported node.
TEST_F(SurfaceFactory, AMeshAlreadyUpdatedInThisPassGetsNothing) {
    const vessa_sdk::Node mesh = under(world, "mesh", "m");
    vessa_sdk::NodeVector updated;
    updated.push_back(mesh);
    bool success = true;
    EXPECT_EQ(scene->surfaceFor(mesh, updated, success), nullptr);
    EXPECT_TRUE(success);
}

TEST_F(SurfaceFactory, ShapeParametersFromInputs) {
    const vessa_sdk::Node area = under(world, "areaLight", "area");
    // Capitalized here and in lower case in the shape change test; both spellings have to give a
    // disk.
    area["shape"].setString("Disk");
    area["sizeX"].setReal(0);
    area["sizeY"].setReal(5);
    auto* areaDisk = static_cast<DiskSurface*>(update(area));
    ASSERT_TRUE(scene->disks.contains(areaDisk));
    // Half of the 0.001 that a sizeX of 0 becomes on the plane below: 0.001 / 2 = 0.0005. The
    // sizeY of 5 does not enlarge the disk.
    EXPECT_FLOAT_EQ(areaDisk->radius, 0.0005f);

    const vessa_sdk::Node plane = under(world, "plane", "plane");
    plane["sizeX"].setReal(0);
    plane["sizeY"].setReal(3);
    auto* quad = static_cast<QuadSurface*>(update(plane));
    EXPECT_FLOAT_EQ(quad->width, 0.001f);
    EXPECT_FLOAT_EQ(quad->height, 3.0f);

    // The scale sits on the parent, so the spot light inherits it: radius 2 under a scale of 10
    // along z is expected as 2 / 10 = 0.2. The sphere further down keeps its radius of 3 under the
    // same parent.
    setMatrix(world, math::Mat4d::scale(1, 1, 10));
    const vessa_sdk::Node spot = under(world, "spotLight", "spot");
    spot["radius"].setReal(2);
    Material* spotMaterial = nullptr;
    auto* spotDisk = static_cast<DiskSurface*>(update(spot, &spotMaterial));
    EXPECT_FLOAT_EQ(spotDisk->radius, 0.2f);
    // The material handed out is the one filed under the light's own node; that of an area light
    // is filed under its emitter node instead.
    EXPECT_EQ(spotMaterial, scene->materialMap.find(spot)->value);

    const vessa_sdk::Node polygon = under(world, "polygon", "poly");
    polygon["sides"].setUInt(4);
    polygon["radius"].setReal(2);
    PolygonalSurface* poly = nullptr;
    // The side count is read as the unsigned value it is stored as, with no conversion logged.
    EXPECT_EQ(logOf([&] { poly = static_cast<PolygonalSurface*>(update(polygon)); }), "");
    EXPECT_EQ(poly->sides, 4u);
    // A full turn shared out over the sides: 6.2831855 / 4 is about 1.5708 radians.
    EXPECT_FLOAT_EQ(poly->angleStep, 6.2831855f / 4);

    const vessa_sdk::Node sphere = under(world, "sphere", "ball");
    sphere["radius"].setReal(3);
    EXPECT_FLOAT_EQ(static_cast<SphereSurface*>(update(sphere))->radius, 3.0f);
    const vessa_sdk::Node cylinder = under(world, "cylinder", "can");
    // No input is set on this node, so 1 and 2 are the default radius and height.
    auto* can = static_cast<CylinderSurface*>(update(cylinder));
    EXPECT_FLOAT_EQ(can->radius, 1.0f);
    EXPECT_FLOAT_EQ(can->height, 2.0f);
}

// With no surface to look up, updateSurface returns false, logs the node's name and leaves
// material null.
TEST_F(SurfaceFactory, ASunGetsNeitherSurfaceNorMaterial) {
    const vessa_sdk::Node sun = under(world, "sun", "sun");
    vessa_sdk::NodeVector updated, invalid;
    bool success = true;
    EXPECT_EQ(scene->surfaceFor(sun, updated, success), nullptr);
    Material* material = nullptr;
    const std::string log = logOf([&] {
        EXPECT_FALSE(
            scene->updateSurface(world.firstPathTo(sun), invalid, updated, material, success));
    });
    EXPECT_NE(log.find("Intersector for node sun not found."), std::string::npos) << log;
    EXPECT_EQ(material, nullptr);
}

// A blob system gets no surface, and so nothing to update: no message, and the path goes on.
TEST_F(SurfaceFactory, ABlobSystemHasNoSurfaceAndNothingToUpdate) {
    const vessa_sdk::Node blob = under(world, "blobSystem", "blob");
    vessa_sdk::NodeVector updated, invalid;
    bool success = true;
    Material* material = nullptr;
    const std::string log = logOf([&] {
        EXPECT_EQ(scene->surfaceFor(blob, updated, success), nullptr);
        EXPECT_TRUE(
            scene->updateSurface(world.firstPathTo(blob), invalid, updated, material, success));
    });
    EXPECT_EQ(log, "");
    EXPECT_TRUE(success);
    EXPECT_EQ(material, nullptr);
}

// Updating an area light makes an emitter node, named after the light with _e added, and the
// light's material belongs to that node. The two output values differ here only in the unit they
// give: intensity 3 and multiplier 0.5 come out as an energy of 12 for both.
TEST_F(SurfaceFactory, AreaLightEmitterNode) {
    struct Case {
        const char* output;
        const char* unit;
    };
    for (const Case& c : {Case{"watts", "lumen"}, Case{"SCALEBYAREA", "lux"}}) {
        SCOPED_TRACE(c.output);
        // One name per case, so the second light does not meet the emitter of the first.
        const std::string name = std::string("lamp_") + c.unit;
        const vessa_sdk::Node area = under(world, "areaLight", name.c_str());
        area["output"].setString(c.output);
        area["intensity"].setReal(3);
        area["multiplier"].setReal(0.5);
        area["color"].setRgba({0.25, 0.5, 0.75, 1});
        Material* material = nullptr;
        update(area, &material);
        const vessa_sdk::Node emitter = sdk.findNode((name + "_e").c_str());
        ASSERT_TRUE(emitter);
        EXPECT_TRUE(emitter.isTypeOf("emitter"));
        EXPECT_DOUBLE_EQ(emitter["energy"].asReal(false), 12.0);
        EXPECT_EQ(emitter["unit"].asString(false), c.unit);
        EXPECT_DOUBLE_EQ(emitter["color"].asRgba(false).g, 0.5);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material, scene->materialMap.find(emitter)->value);
        // A second update reuses the emitter it made.
        update(area);
        // A duplicate would have been given the next name, as in the test below, so the absence of
        // _e1 shows the reuse.
        EXPECT_FALSE(sdk.findNode((name + "_e1").c_str()));
    }
}

// lamp_e was created directly and not by an update, so its name alone must not make it the light's
// emitter. The update makes lamp_e1 and files the material there; taking over the existing node
// would overwrite its energy of 77.
TEST_F(SurfaceFactory, AHostNodeOfTheEmittersNameIsLeftAlone) {
    const vessa_sdk::Node host = sdk.createNode("emitter", "lamp_e");
    host["energy"].setReal(77);
    const vessa_sdk::Node area = under(world, "areaLight", "lamp");
    Material* material = nullptr;
    update(area, &material);
    EXPECT_DOUBLE_EQ(host["energy"].asReal(false), 77.0);
    const vessa_sdk::Node made = sdk.findNode("lamp_e1");
    ASSERT_TRUE(made);
    EXPECT_EQ(material, scene->materialMap.find(made)->value);
}

// Follows one light from disk to polygon. The disk takes slot 2 and the sphere slot 3; once the
// disk is gone the sphere drops to 2 and the polygon ends in 3, which makes two reserved and two
// user surfaces. The disk's instance goes too, so the instance count is back at the ten reserved
// ones.
TEST_F(SurfaceFactory, AShapeChangeReplacesAndFreesTheOldSurface) {
    const vessa_sdk::Node area = under(world, "areaLight", "area");
    area["shape"].setString("disk");
    Surface* disk = update(area);
    ASSERT_TRUE(scene->disks.contains(disk));
    scene->createInstance(world.firstPathTo(area), 5, disk, math::Mat4d::scale(1, 1, 1),
                          scene->materials[0], {}, true, false);
    const vessa_sdk::Node later = under(world, "sphere", "later");
    Surface* behind = update(later);

    area["shape"].setString("polygon");
    // Updated before the factory saw the new shape, the old surface is not taken for it.
    vessa_sdk::NodeVector updated, invalid;
    bool success = true;
    Material* material = nullptr;
    const std::string log = logOf([&] {
        EXPECT_FALSE(
            scene->updateSurface(world.firstPathTo(area), invalid, updated, material, success));
    });
    EXPECT_NE(log.find("Intersector for node area not found."), std::string::npos) << log;
    // This time the factory sees the new shape and swaps the surface. The disk pointer dangles
    // after this call, so the check below asks whether the list is empty instead of searching for
    // it.
    Surface* polygon = update(area);
    EXPECT_TRUE(scene->polygons.contains(polygon));
    EXPECT_TRUE(scene->disks.empty());
    // The old shape left every list with its instance; the sphere moved forward.
    EXPECT_EQ(behind->index, 2);
    EXPECT_EQ(polygon->index, 3);
    EXPECT_EQ(scene->surfaces.size(), 4u);
    EXPECT_EQ(scene->instances.size(), 10u);
    EXPECT_EQ(scene->surfaceMap.find(area)->value, polygon);
}

// The mesh has nothing but grass set, so its update fails. updateSurface still returns true and
// reports the failure through the invalid list and the surface's valid flag; a false return is
// what a node with a missing surface gets.
TEST_F(SurfaceFactory, AMeshThatFailsToUpdateIsListedOnceAndGetsNoGrass) {
    const vessa_sdk::Node bare = under(world, "mesh", "bare");
    bare["grass"].setNode(sdk.createNode("grass", "lawn"));
    vessa_sdk::NodeVector updated, invalid;
    bool success = true;
    // The surface has to be made first, because updateSurface looks it up and does not make one
    // itself.
    ASSERT_NE(scene->surfaceFor(bare, updated, success), nullptr);
    Material* material = nullptr;
    // The captured log is dropped: what the failing update writes is not part of this test.
    logOf([&] {
        EXPECT_TRUE(
            scene->updateSurface(world.firstPathTo(bare), invalid, updated, material, success));
    });
    EXPECT_TRUE(updated.contains(bare));
    EXPECT_TRUE(invalid.contains(bare));
    // The failed surface stays in the map, marked invalid, and that mark is what lets
    // pruneSurfaces remove it later.
    EXPECT_FALSE(scene->surfaceMap.find(bare)->value->valid);
    EXPECT_EQ(scene->grassSurfaceMap.find(bare), nullptr);
    // Updated once in this pass: a second path to it gets no surface from the factory.
    EXPECT_EQ(scene->surfaceFor(bare, updated, success), nullptr);
}

}  // namespace
}  // namespace qm::vessa
