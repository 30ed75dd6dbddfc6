// Every leaf kind the render world builds a surface for, made as a host makes it: a node of the
// built-in type created, its inputs set and parented under an xform through the SDK's handles.
// The engine scene prepares the document, the space partition is built over it, and one camera
// ray meets the kind where its closed form says, with the closed form's normal.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/shapes/curve_set.h"
#include "core/shapes/fractal.h"
#include "core/testing/leaf_inputs_test_support.h"
#include "core/testing/render_world_test_support.h"
#include "core/testing/space_partition_test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/testing/image_file_test_support.h"

namespace qm::vessa::testing {
namespace {

// A local hit: the distance along the ray and the unit outward normal there.
struct LocalHit {
    double t;
    double3 normal;
};

// The roots of |o + t d - c|^2 = r^2 above 0, nearest first.
std::vector<double> sphereRoots(const double3& o, const double3& d, const double3& c, double r) {
    const double3 oc = o - c;
    const double a = double3::dot(d, d), b = double3::dot(oc, d), k = double3::dot(oc, oc) - r * r;
    const double disc = b * b - a * k;
    if (disc < 0) return {};
    std::vector<double> roots;
    for (const double t : {(-b - std::sqrt(disc)) / a, (-b + std::sqrt(disc)) / a})
        if (t > 0) roots.push_back(t);
    return roots;
}

std::optional<LocalHit> nearest(std::optional<LocalHit> a, std::optional<LocalHit> b) {
    if (!a) return b;
    if (!b) return a;
    return a->t <= b->t ? a : b;
}

std::optional<LocalHit> sphereHit(const double3& o, const double3& d, const double3& c, double r) {
    const std::vector<double> roots = sphereRoots(o, d, c, r);
    if (roots.empty()) return std::nullopt;
    return LocalHit{roots[0], (o + d * roots[0] - c) * (1 / r)};
}

// Where the ray crosses the local plane z = 0, if `inside` holds there.
std::optional<LocalHit> planeHit(const double3& o, const double3& d,
                                 const std::function<bool(double x, double y)>& inside) {
    const double t = -o.z / d.z;
    const double3 p = o + d * t;
    if (!(t > 0) || !inside(p.x, p.y)) return std::nullopt;
    return LocalHit{t, double3(0, 0, 1)};
}

// A tube of radius r about the segment from a to b, without its ends.
std::optional<LocalHit> tubeHit(const double3& o, const double3& d, const double3& a,
                                const double3& b, double r) {
    const double length = double3::length(b - a);
    const double3 axis = (b - a) * (1 / length);
    const auto across = [&](const double3& v) { return v - axis * double3::dot(v, axis); };
    const double3 oa = across(o - a), da = across(d);
    for (const double t : sphereRoots(oa, da, double3(0, 0, 0), r)) {
        const double along = double3::dot(o + d * t - a, axis);
        if (along >= 0 && along <= length) return LocalHit{t, across(o + d * t - a) * (1 / r)};
    }
    return std::nullopt;
}

constexpr double kPi = 3.14159265358979323846;

struct KindsWorld;
struct Kind;
void PrintTo(const Kind& kind, std::ostream* out);

// One kind: how the host makes it, the local point the camera ray is aimed at, and the local hit
// its closed form gives for a local ray (none for a miss).
struct Kind {
    const char* name;
    const char* type;
    // Stands the local z axis up (world y): for shapes the camera would see along their axis.
    bool upright;
    std::function<void(KindsWorld&, vessa_sdk::Node leaf)> make;
    std::function<double3(const KindsWorld&)> aim;
    std::function<std::optional<LocalHit>(const KindsWorld&, const double3& o, const double3& d)>
        closedForm;
    // The single-precision shape tests leave about 1e-4 in a normal at five units away.
    double normalTolerance = 2e-3;
};

// The document with a pinhole camera at (0.1, 0.05, -5) looking along +z, and the kind's leaf
// under an xform turned 20 degrees about y (and stood up when asked) and moved to
// (0.15, -0.1, 0.4).
struct KindsWorld : RenderWorldFixture, ::testing::WithParamInterface<Kind> {
    vessa_sdk::Node camera, holder, leaf;
    double3 axes[3];
    const double3 offset{0.15, -0.1, 0.4};
    // What the mesh of the grass views.
    std::vector<float3> quadPoints;
    std::vector<math::Vec4u> quadPolygon{{0, 1, 2, 3}};
    // What making the kind logged: a name or kind of input the type lacks would show here.
    std::string makeLog;
    // Where a kind keeps the files it reads.
    qm::testing::TempFolder folder;

    void SetUp() override {
        RenderWorldFixture::SetUp();
        const vessa_sdk::Node cameraXform = under(world, "xform", "cameraXform");
        setMatrix(cameraXform, math::Mat4d::translation(0.1, 0.05, -5));
        camera = activeCamera(cameraXform, "camera");
        camera["pinhole"] = true;

        const Kind& kind = GetParam();
        const double angle = 20 * kPi / 180;
        const auto turned = [&](const double3& v) {
            return double3(v.x * std::cos(angle) + v.z * std::sin(angle), v.y,
                           -v.x * std::sin(angle) + v.z * std::cos(angle));
        };
        const double3 plain[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const double3 standing[3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
        for (int i = 0; i < 3; ++i) axes[i] = turned(kind.upright ? standing[i] : plain[i]);
        holder = under(world, "xform", "holder");
        setMatrix(holder, math::Mat4d::fromAxes(axes[0], axes[1], axes[2], offset));
        leaf = under(holder, kind.type, "leaf");
        makeLog = logOf([&] { kind.make(*this, leaf); });
    }
    double3 toWorld(const double3& local) const {
        return axes[0] * local.x + axes[1] * local.y + axes[2] * local.z + offset;
    }
    double3 directionToWorld(const double3& local) const {
        return axes[0] * local.x + axes[1] * local.y + axes[2] * local.z;
    }
    double3 toLocal(const double3& p) const {
        const double3 v = p - offset;
        return double3(double3::dot(v, axes[0]), double3::dot(v, axes[1]),
                       double3::dot(v, axes[2]));
    }
    double3 directionToLocal(const double3& v) const {
        return double3(double3::dot(v, axes[0]), double3::dot(v, axes[1]),
                       double3::dot(v, axes[2]));
    }

    // The engine's preparation and render-world build, then the space partition as the engine
    // core builds it, with its clip planes.
    bool prepareAndBuild(std::string& log) {
        bool ok = false;
        log = logOf([&] {
            bool changed = false;
            ok = scene->setSdkScene(sdk) && scene->prepare(1, false) &&
                 scene->buildRenderWorld(UpdateFlags({UpdateFlag::Geometry}), &changed);
        });
        if (!ok) return false;
        if (!scene->spacePartition.scene) scene->spacePartition.create(scene->embreeDevice);
        scene->spacePartition.clipPlanes = &scene->clipPlaneRecords;
        scene->spacePartition.build(*scene);
        return waitForBuild(scene->spacePartition) &&
               (scene->spacePartition.flags & SpacePartition::kCommitted);
    }
    // The render copy's node of the given name.
    vessa_sdk::Node copied(const char* name) const { return scene->sdkScene.findNode(name); }
    // The four control points of the one blade of grass the render world grew on the leaf.
    const float4* blade() const {
        const auto* entry = scene->grassSurfaceMap.find(copied("leaf"));
        const auto* grass = entry ? dynamic_cast<const CurveSet*>(entry->value) : nullptr;
        return grass && grass->controlPoints.size() == 4 ? grass->controlPoints.data() : nullptr;
    }
};

void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.name;
}

double3 pointOf(const float4& p) {
    return double3(p.x, p.y, p.z);
}

const Kind kKinds[] = {
    {"sphere", "sphere", false, [](KindsWorld&, vessa_sdk::Node leaf) { leaf["radius"] = 0.8; },
     [](const KindsWorld&) { return double3(0.3, -0.2, 0); },
     [](const KindsWorld&, const double3& o, const double3& d) {
         return sphereHit(o, d, double3(0, 0, 0), 0.8);
     }},
    {"box", "box", false,
     [](KindsWorld&, vessa_sdk::Node leaf) {
         setReals(leaf, {{"sizeX", 1.2}, {"sizeY", 0.8}, {"sizeZ", 1.0}, {"radius", 0.05}});
     },
     [](const KindsWorld&) { return double3(0.2, 0.1, 0); },
     [](const KindsWorld&, const double3& o, const double3& d) -> std::optional<LocalHit> {
         // The slab entry; the aim keeps it on the flat part of a face, inside the rounding.
         const double half[3] = {0.6, 0.4, 0.5}, oc[3] = {o.x, o.y, o.z}, dc[3] = {d.x, d.y, d.z};
         double entry = -1e300, exit = 1e300;
         int face = -1;
         for (int axis = 0; axis < 3; ++axis) {
             const double a = (-half[axis] - oc[axis]) / dc[axis];
             const double b = (half[axis] - oc[axis]) / dc[axis];
             if (std::min(a, b) > entry) {
                 entry = std::min(a, b);
                 face = axis;
             }
             exit = std::min(exit, std::max(a, b));
         }
         if (entry > exit || entry <= 0) return std::nullopt;
         const double3 p = o + d * entry;
         const double pc[3] = {p.x, p.y, p.z};
         for (int axis = 0; axis < 3; ++axis)
             if (axis != face && std::fabs(pc[axis]) > half[axis] - 0.05) ADD_FAILURE();
         double n[3] = {0, 0, 0};
         n[face] = dc[face] > 0 ? -1 : 1;
         return LocalHit{entry, double3(n[0], n[1], n[2])};
     }},
    {"plane", "plane", false,
     [](KindsWorld&, vessa_sdk::Node leaf) {
         setReals(leaf, {{"sizeX", 2.0}, {"sizeY", 1.5}});
     },
     [](const KindsWorld&) { return double3(0.4, -0.3, 0); },
     [](const KindsWorld&, const double3& o, const double3& d) {
         return planeHit(
             o, d, [](double x, double y) { return std::fabs(x) <= 1.0 && std::fabs(y) <= 0.75; });
     }},
    {"disk", "disk", false, [](KindsWorld&, vessa_sdk::Node leaf) { leaf["radius"] = 0.7; },
     [](const KindsWorld&) { return double3(0.3, 0.2, 0); },
     [](const KindsWorld&, const double3& o, const double3& d) {
         return planeHit(o, d, [](double x, double y) { return x * x + y * y <= 0.49; });
     }},
    {"cylinder", "cylinder", true,
     [](KindsWorld&, vessa_sdk::Node leaf) {
         setReals(leaf, {{"radius", 0.5}, {"height", 1.5}});
     },
     [](const KindsWorld&) { return double3(0.1, 0, 0.2); },
     [](const KindsWorld&, const double3& o, const double3& d) {
         std::optional<LocalHit> hit =
             tubeHit(o, d, double3(0, 0, -0.75), double3(0, 0, 0.75), 0.5);
         for (const double z : {-0.75, 0.75}) {
             const double t = (z - o.z) / d.z;
             const double3 p = o + d * t;
             if (t > 0 && p.x * p.x + p.y * p.y <= 0.25)
                 hit = nearest(hit, LocalHit{t, double3(0, 0, z > 0 ? 1 : -1)});
         }
         return hit;
     }},
    {"polygon", "polygon", false,
     [](KindsWorld&, vessa_sdk::Node leaf) {
         leaf["radius"] = 0.8;
         leaf["sides"] = 5u;
     },
     [](const KindsWorld&) { return double3(0.1, 0.1, 0); },
     [](const KindsWorld&, const double3& o, const double3& d) {
         return planeHit(o, d, [](double x, double y) {
             // Inside every edge of the pentagon whose first corner lies on +x.
             for (int k = 0; k < 5; ++k) {
                 const double a0 = 2 * kPi * k / 5, a1 = 2 * kPi * (k + 1) / 5;
                 const double ax = 0.8 * std::cos(a0), ay = 0.8 * std::sin(a0);
                 const double bx = 0.8 * std::cos(a1), by = 0.8 * std::sin(a1);
                 if ((bx - ax) * (y - ay) - (by - ay) * (x - ax) < 0) return false;
             }
             return true;
         });
     }},
    // A ramp of 3 x 2 heights read from an image file, 0.2 to 0.6 from left to right: the
    // grid is the plane z = 0.4 + 0.4 x over the unit square.
    {"gridSurface", "gridSurface", false,
     [](KindsWorld& w, vessa_sdk::Node leaf) {
         const std::string path = w.folder / "ramp.exr";
         EXPECT_TRUE(vessa_sdk::testing::runOiiotool(
             "--pattern fill:left=0.2:right=0.6 3x2 1 -d float -o " + path));
         leaf["mode"] = "raw";
         EXPECT_TRUE(leaf.setPath(String(path.c_str())));
     },
     [](const KindsWorld&) { return double3(0.2, 0.1, 0.48); },
     [](const KindsWorld&, const double3& o, const double3& d) -> std::optional<LocalHit> {
         const double t = (0.4 + 0.4 * o.x - o.z) / (d.z - 0.4 * d.x);
         const double3 p = o + d * t;
         if (!(t > 0) || std::fabs(p.x) > 0.5 || std::fabs(p.y) > 0.5) return std::nullopt;
         return LocalHit{t, double3::normalized(double3(-0.4, 0, 1))};
     }},
    // No closed form: the set's own march along the local ray, which its own tests check
    // against the map iterated in numpy.
    {"fractal", "fractal", false, [](KindsWorld&, vessa_sdk::Node) {},
     [](const KindsWorld&) { return double3(0, 0, 0); },
     [](const KindsWorld&, const double3& o, const double3& d) -> std::optional<LocalHit> {
         float t;
         float3 normal;
         if (!Fractal().march(t, normal, float3(float(o.x), float(o.y), float(o.z)),
                              float3(float(d.x), float(d.y), float(d.z))))
             return std::nullopt;
         return LocalHit{t, double3(normal.x, normal.y, normal.z)};
     },
     // Its normal is a difference of estimates 6e-6 apart, taken at a point that the instance's
     // single-precision inverse moves by about 1e-6 from ours.
     1e-2},
    // One upright hair on a patch too small to move its root off the origin, all of its length
    // straight, 200 mm thick and 1 m long: a ball of radius 0.1 at the root and six at the tip.
    {"spheres", "spheres", false,
     [](KindsWorld&, vessa_sdk::Node leaf) { oneStraightHair(leaf, 200); },
     [](const KindsWorld&) { return double3(0.04, 0.02, 0); },
     [](const KindsWorld&, const double3& o, const double3& d) {
         return nearest(sphereHit(o, d, double3(0, 0, 0), 0.1),
                        sphereHit(o, d, double3(0, 0, 1), 0.1));
     }},
    // A ball beside the plane: its half towards the camera is cut away, so the ray meets the
    // inside of the far half.
    {"clipPlane", "clipPlane", false,
     [](KindsWorld& w, vessa_sdk::Node) { w.under(w.holder, "sphere", "ball")["radius"] = 0.8; },
     [](const KindsWorld&) { return double3(0.2, 0.1, 0); },
     [](const KindsWorld&, const double3& o, const double3& d) -> std::optional<LocalHit> {
         for (const double t : sphereRoots(o, d, double3(0, 0, 0), 0.8))
             if ((o + d * t).z > 0) return LocalHit{t, (o + d * t) * (1 / 0.8)};
         return std::nullopt;
     }},
    {"blobSystem", "blobSystem", false, [](KindsWorld&, vessa_sdk::Node) {},
     [](const KindsWorld&) { return double3(0, 0, 0); },
     [](const KindsWorld&, const double3&, const double3&) -> std::optional<LocalHit> {
         return std::nullopt;
     }},
    // A square of side 4 mm grows one blade (density x area = 1.5) of round, straight grass
    // 20 cm long and 2 cm thick, standing up; the ray is aimed at the side of its middle.
    {"grass", "mesh", true,
     [](KindsWorld& w, vessa_sdk::Node leaf) {
         w.quadPoints = {{-0.002f, -0.002f, 0},
                         {0.002f, -0.002f, 0},
                         {0.002f, 0.002f, 0},
                         {-0.002f, 0.002f, 0}};
         MeshNodeScene::view(leaf["polygons"], w.quadPolygon, DataType::Vec4u);
         vessa_sdk::Input steps = leaf["steps"];
         if (steps.inputCount() == 0) steps.appendElement();
         MeshNodeScene::view(steps[uint64(0)]["points"], w.quadPoints, DataType::Pos3f);
         leaf["grass"] = oneBladeGrass(w.sdk, "lawn", 20);
     },
     [](const KindsWorld& w) {
         const float4* blade = w.blade();
         if (!blade) return double3(0, 0, 0);
         return (pointOf(blade[0]) + pointOf(blade[3])) * 0.5 + double3(0.008, 0, 0);
     },
     [](const KindsWorld& w, const double3& o, const double3& d) -> std::optional<LocalHit> {
         const float4* blade = w.blade();
         if (!blade) return std::nullopt;
         return tubeHit(o, d, pointOf(blade[0]), pointOf(blade[3]), blade[0].w);
     }},
    // The camera looks through one glass element: its axial ray leaves the front vertex along
    // the axis, and meets the ball there.
    {"thickLens", "sphere", false,
     [](KindsWorld& w, vessa_sdk::Node leaf) {
         leaf["radius"] = 0.8;
         w.camera.input("lens") = w.sdk.createNode("thickLens", "glass");
     },
     nullptr,
     [](const KindsWorld&, const double3& o, const double3& d) {
         return sphereHit(o, d, double3(0, 0, 0), 0.8);
     }},
};

TEST_P(KindsWorld, OneCameraRayMeetsTheKindWhereItsClosedFormSays) {
    const Kind& kind = GetParam();
    EXPECT_EQ(makeLog, "");
    std::string log;
    ASSERT_TRUE(prepareAndBuild(log)) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unsupported"), std::string::npos) << log;
    Camera* const lens = scene->currentCamera;
    ASSERT_NE(lens, nullptr);

    float2 raster(320, 240);
    if (kind.aim) {
        double distance;
        ASSERT_TRUE(lens->projectToRasterFromEye(distance, raster, toWorld(kind.aim(*this))));
    } else {
        EXPECT_EQ(lens, static_cast<Camera*>(&scene->thickLens));
    }
    float3 origin, direction;
    float weights[8];
    ASSERT_GT(
        lens->generateRayFloat(origin, direction, weights, nullptr, raster, float2(0.5f, 0.5f), 0),
        0);
    if (!kind.aim) {
        // The axial ray passes the element undeviated, from its front vertex.
        EXPECT_NEAR(origin.x, 0.1f, 1e-6);
        EXPECT_NEAR(origin.y, 0.05f, 1e-6);
        EXPECT_NEAR(origin.z, -5.0f, 1e-6);
        EXPECT_NEAR(direction.z, 1.0f, 1e-6);
    }
    const double3 o(origin.x, origin.y, origin.z), d(direction.x, direction.y, direction.z);
    const std::optional<LocalHit> expected =
        kind.closedForm(*this, toLocal(o), directionToLocal(d));

    RTCRayHit query;
    scene->spacePartition.intersectRay(query, origin, direction, 0, SpacePartition::kRayLimit);
    if (!expected) {
        EXPECT_EQ(query.hit.geomID, RTC_INVALID_GEOMETRY_ID);
        EXPECT_EQ(scene->surfaceMap.find(copied("leaf")), nullptr);
        return;
    }
    ASSERT_NE(query.hit.geomID, RTC_INVALID_GEOMETRY_ID);
    EXPECT_NEAR(query.ray.tfar, expected->t, 2e-4);
    ASSERT_LT(query.hit.instID[0], scene->instances.size());
    const Instance* instance = scene->instances[query.hit.instID[0]];
    ASSERT_NE(instance, nullptr);
    // The hit belongs to the leaf's own surface (the clip plane's to the ball it cuts).
    const char* hitName = std::string(kind.type) == "clipPlane" ? "ball" : "leaf";
    EXPECT_EQ(instance->surface->node, copied(hitName));
    if (std::string(kind.type) == "clipPlane") {
        EXPECT_NE(scene->surfaceMap.find(copied("leaf")), nullptr);
        EXPECT_EQ(scene->clipPlaneRecords.records.size(), 1u);
    }
    float3 facing;
    UvChannels uvs;
    instance->surface->facingAt(facing, uvs, query, *instance, false);
    double3 normal = directionToWorld(expected->normal);
    if (double3::dot(normal, d) > 0) normal = normal * -1.0;
    EXPECT_NEAR(facing.x, normal.x, kind.normalTolerance);
    EXPECT_NEAR(facing.y, normal.y, kind.normalTolerance);
    EXPECT_NEAR(facing.z, normal.z, kind.normalTolerance);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindsWorld, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::vessa::testing
