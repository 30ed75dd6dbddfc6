#pragma once

#include "core/lights/emitter_point.h"
#include "core/lights/photometric/photometric_table.h"
#include "corelib/math_types.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The rotation of Euler angles (radians) applied in `order` ("xyz", "xzy", ...): the product of
// the axes' matrices left to right, each of the form [[1, 0, 0], [0, c, s], [0, -s, c]]; an
// unknown order is "xyz".
math::Mat3d eulerRotation(double x, double y, double z, const char* order);

// A luminaire measured by its maker: "iesLight" nodes, a point light whose intensity toward
// each direction comes from an IES or EULUMDAT file, turned by three rotation angles. Only
// what the main solver sees of a ray that hit it is weighted by the file; its emitted rays and
// light samples are the point light's.
class EmitterIES : public EmitterPoint {
public:
    explicit EmitterIES(const vessa_sdk::Node& node);

    // Re-reads the node and the file; the light goes dark when the file does not load.
    bool update(const vessa_sdk::Node& from);

    void radianceAtHit(float (&out)[8], const WavelengthSet& wavelengths,
                       const LightHit& hit) const override;

    // The file's vertical and horizontal angles (radians) of an emitted direction in the
    // light's rotated frame.
    void fileAngles(const float3& local, float& theta, float& phi) const;

    math::Mat3f rotation;  // rows R0, R1, R2
    PhotometricTable table;
};

}  // namespace qm::vessa
