#include "nodes/framework/colour_records.h"

#include <algorithm>
#include <limits>

namespace qm::vessa_sdk::nodes {

void ColorRampInfo::orderKeys() {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const ColorKey& a, const ColorKey& b) { return a.position < b.position; });
    for (uint64 i = 0; i < keys.size(); ++i) {
        const double gap = i == 0 ? 0.0 : keys[i].position - keys[i - 1].position;
        // Two infinite positions leave a NaN gap, which divides by nothing either.
        keys[i].inverseGap = gap >= std::numeric_limits<float>::min() ? 1.0 / gap : 0.0;
    }
}

}  // namespace qm::vessa_sdk::nodes
