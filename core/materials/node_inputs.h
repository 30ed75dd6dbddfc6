#pragma once

#include <algorithm>

#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The input of that name of a node or of an object element; an empty handle, which reads as its
// kind's default, without the message a missing name logs. The materials read scene nodes, whose
// types a scene file may define without the inputs the built-in ones have.
template <class Holder>
vessa_sdk::Input inputIfAny(const Holder& holder, const char* name) {
    return holder.hasInput(name) ? holder.input(name) : vessa_sdk::Input();
}

// A percentage as a fraction in [0, 1]; NaN and anything not above 0 give 0.
inline float fractionOfPercent(double percent) {
    const double fraction = percent * 0.01;
    return fraction > 0 ? float(std::min(fraction, 1.0)) : 0.0f;
}

}  // namespace qm::vessa
