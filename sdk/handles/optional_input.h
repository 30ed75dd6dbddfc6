#pragma once

#include "sdk/api/input_handle.h"

namespace qm::vessa_sdk::impl {

// An input the holder's type may not define: an absent one is a null handle, read as the
// default, without the log line (and the ad hoc input) that asking a node for it by name gives.
template <class Holder>
Input optionalInput(const Holder& holder, const char* name) {
    return holder && holder.hasInput(name) ? holder.input(name) : Input();
}

}  // namespace qm::vessa_sdk::impl
