#pragma once

#include <cmath>

#include "corelib/math_types.h"
#include "nodes/framework/input_info.h"
#include "sdk/api/interfaces/i_input.h"

// What the bump, normal and displacement maps share.
namespace qm::vessa_sdk::nodes::detail {

// Texels, heights and slopes smaller than this count as zero.
constexpr double kNegligible = 1e-12;

template <class T>
bool isConnected(const InputInfo<T>& binding) {
    return binding.input && binding.input->connected();
}

inline bool isZeroTexel(const math::Vec3& t) {
    return std::fabs(t.x) < kNegligible && std::fabs(t.y) < kNegligible &&
           std::fabs(t.z) < kNegligible;
}

inline double lengthOf(const math::Vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace qm::vessa_sdk::nodes::detail
