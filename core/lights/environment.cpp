/*
 * Keeps an environment's sun and answers rays and radiance queries about it, with neutral defaults
 * for the sky: black, no importance map and no density. setSun derives direction, angles and size
 * from an instance, prepareSunStates turns them into sky model states, and sunDiskRadiance reads
 * those states, so they have to run in that order. The intersection functions test the sun's disk
 * first and then the distant disks.
 */
#include "core/world/environment.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/engine/render_world_flags.h"
#include "core/lights/emitter_directional.h"
#include "core/lights/hosek_model.h"
#include "core/lights/sky_model_data.h"
#include "core/materials/node_inputs.h"
#include "core/sampling/wavelength_sets.h"
#include "core/shapes/disk_surface.h"
#include "core/world/instance.h"

namespace qm::vessa {

namespace {

// The distance a missed disk test reports: 1e24 as a float, held in double.
constexpr double kNoDiskHit = double(1e24f);
// One over the sun's angular diameter, 0.5327457906377089 degrees, in radians.
constexpr double kPerSunDiameter = 107.54806611329197;

// Row `row` of a row-major 4 x 4 transform (translation last) applied to (x, y, z, w): w 1 for a
// point, 0 for a direction.
template <class T>
T transformRow(const T* m, int row, T x, T y, T z, T w) {
    const T* r = m + 4 * row;
    return r[0] * x + r[1] * y + r[2] * z + r[3] * w;
}

// The double ray in the instance's frame against its disk, nearer than `tmax`; writes the hit.
bool hitsDisk(RayHit& hit, const Ray& ray, double tmax, const Disk& disk,
              const Instance& instance) {
    const double* m = instance.inverse.m;
    const double3& o = ray.origin;
    const double3& d = ray.direction;
    const auto point = [&](int row) { return transformRow(m, row, o.x, o.y, o.z, 1.0); };
    const auto vector = [&](int row) { return transformRow(m, row, d.x, d.y, d.z, 0.0); };
    const Ray local{double3(point(0), point(1), point(2)),
                    double3(vector(0), vector(1), vector(2))};
    RayHit found;
    // A separate record carries the distance limit into the test, so the caller's hit stays
    // untouched on a miss.
    found.t = tmax;
    if (!disk.intersect(found, local, 0)) return false;
    hit.t = found.t;
    hit.u = found.u;
    hit.v = found.v;
    hit.primitiveId = 0;
    hit.instanceId = instance.index;
    return true;
}

// The float ray against the instance's disk through its single-precision inverse; shortens the
// ray and writes the hit.
bool hitsDisk(RTCRayHit& query, const Disk& disk, const Instance& instance) {
    const float* m = instance.inverseF.m;
    const RTCRay& ray = query.ray;
    const auto point = [&](int row) {
        return transformRow(m, row, ray.org_x, ray.org_y, ray.org_z, 1.0f);
    };
    const auto vector = [&](int row) {
        return transformRow(m, row, ray.dir_x, ray.dir_y, ray.dir_z, 0.0f);
    };
    const float w = vector(2);
    // A ray almost parallel to the disk's plane is dropped before the division by w.
    if (std::fabs(w) < 1e-16f) return false;
    // The local direction is not normalised, so t is the same parameter as on the world ray and
    // can be compared with tfar directly.
    const float t = -point(2) / w;
    // The negated form also rejects a NaN distance.
    if (!(t > 0 && t < ray.tfar)) return false;
    const float x = point(0) + t * vector(0);
    const float y = point(1) + t * vector(1);
    const float r = disk.radius;
    if (!(x * x + y * y <= r * r)) return false;
    query.ray.tfar = t;
    query.hit.primID = 0;
    query.hit.geomID = 0;
    // Maps the disk's bounding square to 0..1: x = -r gives u = 0 and x = r gives 1, while v runs
    // the other way, with y = r giving 0.
    query.hit.u = 0.5f + x / (2 * r);
    query.hit.v = 0.5f - y / (2 * r);
    query.hit.instID[0] = instance.index;
    return true;
}

}  // namespace

Environment::~Environment() = default;

void Environment::prepare(Scene&) {}

// Both outputs are cleared, so a caller never keeps stale pointers when the answer is false.
bool Environment::importanceMap(const Intersector*& map, const Emitter*& emitter) const {
    map = nullptr;
    emitter = nullptr;
    return false;
}

float Environment::directionPdf(uint32) const {
    // A negative value, which no real density can take, stands for having none.
    return -1;
}

bool Environment::sharesLighting(const Environment& other) const {
    return this == &other;
}

void Environment::skyRadiance(float (&out)[8], const WavelengthSet&, const float3&, float) const {
    std::fill(std::begin(out), std::end(out), 0.0f);
}

void Environment::setSun(Instance* sun) {
    // Clearing the sun resets only the three pointers; direction, angles and size keep their last
    // values, and the intersection functions skip the sun because they test the pointers.
    if (!sun) {
        sunSurface = nullptr;
        sunEmitter = nullptr;
        sunInstance = nullptr;
        return;
    }
    // Either cast gives null when the instance has another kind of surface or material, which is
    // why users check each pointer separately.
    sunSurface = dynamic_cast<const DiskSurface*>(sun->surface);
    sunEmitter = dynamic_cast<const Emitter*>(sun->material);
    sunInstance = sun;

    // The disk faces the world along its local z: the sun lies the other way.
    const double* m = sun->inverse.m;
    // Uses the inverse's third row, which for a rotation is the disk's z axis in world space; an
    // identity transform gives (0, 0, -1).
    const math::Vec3d toward(-(m[8] + m[12]), -(m[9] + m[13]), -(m[10] + m[14]));
    const double length = math::Vec3d::length(toward);
    // A zero or non-finite vector leaves the previous direction in place.
    if (length > 0 && std::isfinite(length))
        sunDirection = math::Vec3f(float(toward.x / length), float(toward.y / length),
                                   float(toward.z / length));

    // An emitter not prepared yet has not read its multiplier: the sun's own is 1.
    const auto* directional = dynamic_cast<const EmitterDirectional*>(sunEmitter);
    sunMultiplier = directional && directional->isPrepared() ? directional->sunMultiplier : 1.0f;

    const float z = sunDirection.z;
    if (z >= 0) {
        // At the zenith the sine is 0 and the azimuth undefined, so fixed values replace the
        // divisions below. Elsewhere z = 0.6 gives a sine of 0.8.
        if (z > 0.99999994f) {
            sunCosZenith = 1;
            sunSinZenith = 0;
            sunAzimuthSin = 1;
            sunAzimuthCos = 0;
        } else {
            sunCosZenith = z;
            sunSinZenith = std::sqrt(1 - z * z);
            sunAzimuthSin = sunDirection.y / sunSinZenith;
            sunAzimuthCos = sunDirection.x / sunSinZenith;
        }
    } else {
        // A sun below the horizon is treated as standing on it, which makes sunElevation return 0.
        sunCosZenith = 0;
        sunSinZenith = 1;
        sunAzimuthSin = sunDirection.y;
        sunAzimuthCos = sunDirection.x;
    }

    const vessa_sdk::Node node = sunEmitter ? sunEmitter->node : vessa_sdk::Node();
    const double horizon = inputIfAny(node, "horizon").asReal(true);
    // The angle is in degrees, held to 0..45; NaN is caught first because clamp would pass it on.
    // The term runs from 0 at 0 degrees to about -0.293 at 45.
    horizonTerm = float(
        std::cos((std::isnan(horizon) ? 0.0 : std::clamp(horizon, 0.0, 45.0)) * 0.017453292) - 1);
    sunSizeRatio = sunEmitter ? float(sunEmitter->directionalLightSize() * kPerSunDiameter) : 1.0f;
}

double Environment::sunElevation() const {
    return std::max(std::numbers::pi / 2 - std::acos(double(sunCosZenith)), 0.0);
}

void Environment::prepareSunStates() {
    skyModel = embeddedSkyModel();
    // Without a model the states are left alone, and sunDiskRadiance answers black.
    if (!skyModel) return;
    // Every bin has the same albedo here: one state serves all.
    skyStates[0].init(*skyModel, sunElevation(), 3, 0.2, sunSizeRatio);
    std::fill(skyStates.begin() + 1, skyStates.end(), skyStates[0]);
}

void Environment::sunDiskRadiance(float (&out)[8], const WavelengthSet& wavelengths,
                                  const float3& direction, float scale) const {
    if (direction.z < 0 || !skyModel) {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return;
    }
    // Rounding can push z slightly past 1, where acos would return NaN. The model is given the
    // elevation, so straight up, theta 0, becomes pi / 2.
    const double theta = std::acos(std::clamp(double(direction.z), -1.0, 1.0));
    // Directions beyond 90 degrees from the sun count as 90 degrees.
    const double gamma =
        std::acos(std::clamp(double(math::Vec3f::dot(direction, sunDirection)), 0.0, 1.0));
    hosekSunRadiance8(*skyModel, skyStates, out, wavelengths.wavelength, wavelengths.bin,
                      std::numbers::pi / 2 - theta, gamma);
    for (float& value : out) value *= scale;
}

void Environment::intersectSunDisk(const EnvironmentSlots& slots, RayHit& hit, const Ray& ray,
                                   double tmax, const Environment& environment) {
    // Starts as a miss; hitsDisk overwrites these values only when it finds a hit.
    hit.t = kNoDiskHit;
    hit.instanceId = ~uint32(0);
    if (environment.sunEmitter && environment.sunSurface && environment.sunInstance &&
        hitsDisk(hit, ray, tmax, *environment.sunSurface, *environment.sunInstance))
        return;
    const bool goingDown = ray.direction.z < 0;
    for (const DistantDisk& disk : slots.distantDisks) {
        if (!disk.surface || !disk.instance) continue;
        if (goingDown && disk.emitter && (disk.emitter->lightFlags & kLightHiddenBelowHorizon))
            continue;
        // The first disk hit ends the search, so the order of the slots decides between
        // overlapping disks, not their distance.
        if (hitsDisk(hit, ray, tmax, *disk.surface, *disk.instance)) return;
    }
}

bool Environment::intersectSunDiskRay(const EnvironmentSlots& slots, RTCRayHit& ray,
                                      const Environment& environment) {
    if (environment.sunEmitter && environment.sunSurface && environment.sunInstance &&
        hitsDisk(ray, *environment.sunSurface, *environment.sunInstance))
        return true;
    // Reached only when the sun was missed; the query is still unchanged then, so each disk is
    // tested against the ray's full length.
    for (const DistantDisk& disk : slots.distantDisks)
        if (disk.surface && disk.instance && hitsDisk(ray, *disk.surface, *disk.instance))
            return true;
    return false;
}

}  // namespace qm::vessa
