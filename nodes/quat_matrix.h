#pragma once

#include "corelib/math_types.h"

// Quaternion helpers shared by the transforms, the sun direction and camera navigation.
// Quaternions are (x, y, z, w) with the scalar part last.
namespace qm::math {

// The Hamilton product a ⊗ b: the rotation b followed by the rotation a.
Quatd hamiltonProduct(const Quatd& a, const Quatd& b);

// The rotation matrix of q after normalising it by its four-component length: rows are the images
// of the unit x, y and z axes, for row vectors multiplied from the left. A zero quaternion gives
// the identity.
Mat3d rotationMatrix(const Quatd& q);

}  // namespace qm::math
