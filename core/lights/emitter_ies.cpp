/*
 * Makes a point light whose radiance, for a ray that hits it, is weighted by a measured
 * photometric table. update reads the inputs, loads the table and stores the rotation.
 * radianceAtHit then brings the emitted direction into the light's frame, lets fileAngles turn it
 * into the file's two angles and multiplies by the table's value there.
 */
#include "core/lights/emitter_ies.h"

#include <cmath>
#include <memory>

#include "core/lights/light_hit.h"
#include "core/lights/photometric/photometric_loader.h"
#include "core/materials/node_inputs.h"
#include "core/world/instance.h"
#include "core/world/material_makers.h"

namespace qm::vessa {

namespace {

const ScopedMaterialMaker g_iesMaker(MaterialClass::EmitterIes, nodeReadMaker<EmitterIES>());

constexpr double kDegree = 0.017453292519943295;

double storedDegrees(const vessa_sdk::Node& node, const char* name) {
    return inputIfAny(node, name).asReal(false) * kDegree;
}

}  // namespace

math::Mat3d eulerRotation(double x, double y, double z, const char* order) {
    return math::Mat3d::fromEuler(x, y, z, order);
}

EmitterIES::EmitterIES(const vessa_sdk::Node& lightNode) : EmitterPoint(lightNode, BaseOnly{}) {
    update(lightNode);
}

bool EmitterIES::update(const vessa_sdk::Node& from) {
    readPointInputs(from);
    intensityScale = float(inputIfAny(from, "multiplier").asReal(true) * 0.006);
    // Has to follow the line above, which would otherwise overwrite the zero that darkens a light
    // without a file.
    if (!PhotometricLoader::load(table, photometricFilePath(from))) intensityScale = 0;
    const math::Mat3d turned =
        eulerRotation(storedDegrees(from, "rotationX"), storedDegrees(from, "rotationY"),
                      storedDegrees(from, "rotationZ"), "xyz");
    for (int i = 0; i < 9; ++i) rotation.m[i] = float(turned.m[i]);
    return true;
}

void EmitterIES::fileAngles(const float3& local, float& theta, float& phi) const {
    const float* r = rotation.m;
    const float3 l(r[0] * local.x + r[1] * local.y + r[2] * local.z,
                   r[3] * local.x + r[4] * local.y + r[5] * local.z,
                   r[6] * local.x + r[7] * local.y + r[8] * local.z);
    phi = std::atan2(l.y, l.x);
    // The arctangent ends at -pi to pi, while the horizontal angle runs from 0 to 2 pi: -90
    // degrees becomes 270.
    if (phi < 0) phi += 6.2831855f;
    // Near the horizon the division below would blow up, so the angle is set to a right angle
    // directly.
    if (std::fabs(l.z) >= 1e-24f) {
        // Below the horizon by the sign of z, so that straight down (an arctangent of -0) is pi.
        theta = std::atan(std::sqrt(l.x * l.x + l.y * l.y) / l.z);
        // For (1, 0, -1) the arctangent is -pi/4, and adding pi gives 3 pi/4.
        if (l.z < 0) theta += 3.1415927f;
    } else {
        theta = 1.5707963f;
    }
}

void EmitterIES::radianceAtHit(float (&out)[8], const WavelengthSet& wavelengths,
                               const LightHit& hit) const {
    uniformRadiance(out, wavelengths);
    if (table.values.empty() || !hit.instance) return;
    // The emitted direction in the placed light's own frame: the transpose of its 3 x 3 part.
    const float3 e = hit.direction * -1.0f;
    const float* t = hit.instance->transformF.m;
    const float3 v(e.x * t[0] + e.y * t[4] + e.z * t[8], e.x * t[1] + e.y * t[5] + e.z * t[9],
                   e.x * t[2] + e.y * t[6] + e.z * t[10]);
    float theta = 0, phi = 0;
    fileAngles(v, theta, phi);
    const float weight = table.lookup(theta, phi);
    for (float& value : out) value *= weight;
}

}  // namespace qm::vessa
