// A solver as the per-pass sample image sees it, with figures the test sets.
#pragma once

#include <string>

#include "core/image/vsi_old.h"
#include "core/vector2d.h"

namespace qm::vessa::testing {

struct VsiOwnerDouble : VsiOldOwner {
    uint64 id = 5;
    uint64 earlier = 0;
    double seconds = 0;
    bool aborting = false;
    uint64 vsiHostId() const override { return id; }
    uint64 vsiEarlierSeconds() const override { return earlier; }
    double vsiRenderSeconds() const override { return seconds; }
    bool vsiAborting() const override { return aborting; }
};

// A buffer's elements as bytes, for comparisons that must be exact.
template <class T>
std::string bytesOf(const Vector2d<T>& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.data),
                       buffer.elementCount() * sizeof(T));
}

}  // namespace qm::vessa::testing
