// A solver as the per-pass sample image sees it, with figures the test sets.
#pragma once

#include <string>
#include <vector>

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
    // Post-processing reports as (fraction, step, step count); a shown render progress as -1.
    struct Report {
        float fraction;
        int64 step;
        uint32 stepCount;
    };
    void vsiNotifyProgress(float fraction, uint32 step, uint32 stepCount) override {
        reports.push_back({fraction, step, stepCount});
    }
    void vsiShowProgress() override { reports.push_back({0.0f, -1, 0}); }
    std::vector<Report> reports;
};

// A buffer's elements as bytes, for comparisons that must be exact.
template <class T>
std::string bytesOf(const Vector2d<T>& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.data),
                       buffer.elementCount() * sizeof(T));
}

}  // namespace qm::vessa::testing
