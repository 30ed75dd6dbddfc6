#include "core/lights/emitter_ies.h"

#include <cmath>
#include <memory>

#include "core/lights/light_hit.h"
#include "core/lights/photometric_loader.h"
#include "core/materials/node_inputs.h"
#include "core/world/instance.h"
#include "core/world/material_makers.h"

namespace qm::vessa {

namespace {

const ScopedMaterialMaker g_iesMaker(
    MaterialClass::EmitterIes,
    {[](const vessa_sdk::Node& node) { return std::make_unique<EmitterIES>(node); },
     [](Material& material, const MaterialUpdate& update) {
         return static_cast<EmitterIES&>(material).update(update.source(material));
     }});

constexpr double kDegree = 0.017453292519943295;

math::Mat3d product(const math::Mat3d& a, const math::Mat3d& b) {
    math::Mat3d out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += a.m[i * 3 + k] * b.m[k * 3 + j];
            out.m[i * 3 + j] = sum;
        }
    return out;
}

math::Mat3d axisRotation(char axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    math::Mat3d out;
    switch (axis) {
        case 'x':
            out.m[0] = 1, out.m[4] = c, out.m[5] = s, out.m[7] = -s, out.m[8] = c;
            break;
        case 'y':
            out.m[0] = c, out.m[2] = -s, out.m[4] = 1, out.m[6] = s, out.m[8] = c;
            break;
        default:
            out.m[0] = c, out.m[1] = s, out.m[3] = -s, out.m[4] = c, out.m[8] = 1;
            break;
    }
    return out;
}

double storedDegrees(const vessa_sdk::Node& node, const char* name) {
    return inputIfAny(node, name).asReal(false) * kDegree;
}

}  // namespace

math::Mat3d eulerRotation(double x, double y, double z, const char* order) {
    math::Mat3d out;
    out.m[0] = out.m[4] = out.m[8] = 1;
    for (const char* axis = order; axis && *axis; ++axis) {
        const double angle = *axis == 'x' ? x : *axis == 'y' ? y : z;
        out = product(out, axisRotation(*axis, angle));
    }
    return out;
}

EmitterIES::EmitterIES(const vessa_sdk::Node& lightNode) : EmitterPoint(lightNode, BaseOnly{}) {
    update(lightNode);
}

bool EmitterIES::update(const vessa_sdk::Node& from) {
    readPointInputs(from);
    intensityScale = float(inputIfAny(from, "multiplier").asReal(true) * 0.006);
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
    if (phi < 0) phi += 6.2831855f;
    if (std::fabs(l.z) >= 1e-24f) {
        // Below the horizon by the sign of z, so that straight down (an arctangent of -0) is pi.
        theta = std::atan(std::sqrt(l.x * l.x + l.y * l.y) / l.z);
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
