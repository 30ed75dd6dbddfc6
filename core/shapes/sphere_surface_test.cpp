// Spheres seen from far away, and spheres of any size: every ray aimed well inside the outline
// hits, with the distance and the normal of the closed form in double, whether the sphere is a
// sphere surface, one of a sphere set, a sphere of a hair patch or a mesh's render-as sphere (all
// share one intersection).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "core/shapes/mesh.h"
#include "core/shapes/sphere_surface.h"
#include "core/testing/shape_test_support.h"
#include "core/testing/strand_test_support.h"

namespace qm::vessa {
namespace {

using testing::missed;
using testing::placement;
using testing::ShapeWorld;

constexpr double kTenthOfADegree = 0.1 * M_PI / 180;

// The nearer crossing of the traced float ray with a sphere, by the textbook quadratic in double:
// exact enough at these distances to judge the surfaces against.
struct Crossing {
    double t = 0;
    double3 normal;
};
bool closedForm(Crossing& out, const RTCRayHit& query, const float4& sphere) {
    const double3 o = double3(query.ray.org_x, query.ray.org_y, query.ray.org_z) -
                      double3(sphere.x, sphere.y, sphere.z);
    const double3 d(query.ray.dir_x, query.ray.dir_y, query.ray.dir_z);
    const double r = sphere.w;
    const double a = double3::dot(d, d), b = 2 * double3::dot(d, o);
    const double c = double3::dot(o, o) - r * r;
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return false;
    const double t = (-b - std::sqrt(disc)) / (2 * a);
    if (!(t > 0)) return false;
    out = {t, double3::normalized(o + d * t)};
    return true;
}

double angleBetween(const double3& a, const double3& b) {
    return std::atan2(double3::length(double3::cross(a, b)), double3::dot(a, b));
}

// A ray from `distance` radii away in a random direction, through a random point of the disk of
// 0.9 radii across the sphere as seen from there; its direction has a random length, as the
// local rays of scaled instances have.
RTCRayHit rayAimedInside(const float4& sphere, double distance, std::mt19937& random) {
    std::normal_distribution<double> gauss;
    std::uniform_real_distribution<double> uniform;
    const double3 centre(sphere.x, sphere.y, sphere.z);
    const double r = sphere.w;
    const double3 view = double3::normalized({gauss(random), gauss(random), gauss(random)});
    const double3 across = double3::normalized(
        double3::cross(view, std::fabs(view.x) < 0.9 ? double3(1, 0, 0) : double3(0, 1, 0)));
    const double3 up = double3::cross(view, across);
    const double rho = 0.9 * r * std::sqrt(uniform(random)), phi = 2 * M_PI * uniform(random);
    const double3 origin = centre + view * (distance * r);
    const double3 target = centre + across * (rho * std::cos(phi)) + up * (rho * std::sin(phi));
    const double length = std::pow(10.0, 6 * uniform(random) - 3);
    const double3 direction = double3::normalized(target - origin) * length;
    return ShapeWorld::query(narrow(origin), narrow(direction));
}

// Misses and the largest normal error over the rays aimed at `sphere`, one of the spheres of
// `surface` placed alone in its own world.
struct Errors {
    int misses = 0;
    double worstAngle = 0;
    double worstDistance = 0;  // relative
};
Errors traceAt(Intersector& surface, const float4& sphere, double distance, int rays) {
    ShapeWorld world;
    world.place(surface, placement(1, 1, 1, 0, 0, 0));
    std::mt19937 random(7);
    Errors errors;
    for (int k = 0; k < rays; ++k) {
        RTCRayHit query = rayAimedInside(sphere, distance, random);
        Crossing expected;
        EXPECT_TRUE(closedForm(expected, query, sphere));
        intersect1(world.scene(), query);
        if (missed(query)) {
            ++errors.misses;
            continue;
        }
        const double3 normal(query.hit.Ng_x, query.hit.Ng_y, query.hit.Ng_z);
        errors.worstAngle = std::fmax(errors.worstAngle, angleBetween(normal, expected.normal));
        errors.worstDistance =
            std::fmax(errors.worstDistance, std::fabs(query.ray.tfar - expected.t) / expected.t);
    }
    return errors;
}

// Every surface that holds spheres, made to hold the one sphere given.
struct SphereHolder {
    const char* name;
    std::unique_ptr<Intersector> (*make)(const float4& sphere);
};
const SphereHolder kHolders[] = {
    {"sphere surface",
     [](const float4& s) -> std::unique_ptr<Intersector> {
         auto surface = std::make_unique<SphereSurface>();
         surface->setRadius(s.w);
         return surface;
     }},
    {"sphere set",
     [](const float4& s) -> std::unique_ptr<Intersector> {
         auto surface = std::make_unique<Spheres>();
         *surface->spheres.push_back() = s;
         return surface;
     }},
    {"mesh rendered as a sphere",
     [](const float4& s) -> std::unique_ptr<Intersector> {
         auto sphere = std::make_unique<SphereSurface>();
         sphere->setRadius(s.w);
         auto mesh = std::make_unique<Mesh>();
         mesh->proxy = std::move(sphere);
         return mesh;
     }},
};

TEST(FarAndSmallSpheres, EveryRayAimedInsideHitsWithTheClosedFormNormal) {
    const double distances[] = {1e2, 1e3, 1e4, 1e5};
    const float radii[] = {1e-4f, 1, 1e4f};
    for (const SphereHolder& holder : kHolders) {
        for (const float radius : radii) {
            // Only the sphere set can hold a sphere away from its own origin.
            const bool offCentre = std::string(holder.name) == "sphere set";
            const float4 sphere = offCentre ? float4(3 * radius, -2 * radius, 5 * radius, radius)
                                            : float4(0, 0, 0, radius);
            const std::unique_ptr<Intersector> surface = holder.make(sphere);
            for (const double distance : distances) {
                const Errors errors = traceAt(*surface, sphere, distance, 200);
                SCOPED_TRACE(std::string(holder.name) + ", radius " + std::to_string(radius) +
                             ", " + std::to_string(distance) + " radii away");
                EXPECT_EQ(errors.misses, 0);
                EXPECT_LT(errors.worstAngle, kTenthOfADegree);
                EXPECT_LT(errors.worstDistance, 1e-6);
            }
        }
    }
}

// A hair patch of 0.1 mm thick hairs seen from half a metre: every ray aimed inside one of its
// spheres hits the nearest sphere the closed form finds along it, with that sphere's normal.
TEST(FarAndSmallSpheres, HairPatchFromHalfAMetre) {
    testing::InputsNode* node = nullptr;
    const vessa_sdk::Node handle = testing::makeInputsNode(node);
    const struct {
        const char* name;
        double value;
    } inputs[] = {{"sizeX", 0.05},        {"sizeY", 0.05},        {"hairs", 20},
                  {"lengthMax", 30},      {"lengthDeviation", 0}, {"thicknessBase", 0.1},
                  {"thicknessTip", 0.1},  {"inclinationBase", 0}, {"curveBegin", 0.3},
                  {"curveDuration", 0.6}, {"curveRotation", 0.4}};
    for (const auto& input : inputs) node->set(input.name, input.value);
    ShapeWorld world;
    Spheres patch;
    patch.buildHairPatch(handle);
    ASSERT_EQ(patch.spheres.size(), 140u);
    EXPECT_FLOAT_EQ(patch.spheres[0].w, 5e-5f);
    world.place(patch, placement(1, 1, 1, 0, 0, 0));

    std::mt19937 random(11);
    int misses = 0;
    double worstAngle = 0, worstDistance = 0;
    for (int k = 0; k < 2000; ++k) {
        const float4& aimedAt = patch.spheres[k % patch.spheres.size()];
        RTCRayHit query = rayAimedInside(aimedAt, 0.5 / 5e-5, random);
        Crossing nearest;
        nearest.t = INFINITY;
        for (const float4& sphere : patch.spheres) {
            Crossing crossing;
            if (closedForm(crossing, query, sphere) && crossing.t < nearest.t) nearest = crossing;
        }
        ASSERT_LT(nearest.t, INFINITY);
        intersect1(world.scene(), query);
        if (missed(query)) {
            ++misses;
            continue;
        }
        Crossing hit;
        if (!closedForm(hit, query, patch.spheres[query.hit.primID])) {
            ADD_FAILURE() << "ray " << k << " hit sphere " << query.hit.primID
                          << ", which it passes";
            continue;
        }
        const double3 normal(query.hit.Ng_x, query.hit.Ng_y, query.hit.Ng_z);
        worstAngle = std::fmax(worstAngle, angleBetween(normal, hit.normal));
        worstDistance = std::fmax(worstDistance, std::fabs(query.ray.tfar - nearest.t) / nearest.t);
    }
    EXPECT_EQ(misses, 0);
    EXPECT_LT(worstAngle, kTenthOfADegree);
    EXPECT_LT(worstDistance, 1e-6);
}

}  // namespace
}  // namespace qm::vessa
