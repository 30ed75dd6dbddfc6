/*
 * Looks up the pair of colour processors that a node needs to work in linear values.
 */
#include "nodes/framework/colour_space_processors.h"

#include "sdk/colour/color_processors.h"

namespace qm::vessa_sdk::nodes {

void processorsForSpace(const String& space, impl::ColorProcessorHandle& toLinear,
                        impl::ColorProcessorHandle& fromLinear) {
    // Cleared first, so the early return also drops processors left from an earlier space.
    toLinear = fromLinear = nullptr;
    const String linear("linear");
    if (space.isEmpty() || space.compareNoCase(linear) == 0) return;
    toLinear = colorProcessorFor(space, linear, String(), String());
    fromLinear = colorProcessorFor(linear, space, String(), String());
}

}  // namespace qm::vessa_sdk::nodes
