#pragma once

#include "corelib/string.h"
#include "sdk/colour/image_io.h"

namespace qm::vessa_sdk::nodes {

// The processors from `space` to "linear" and back, for nodes that read or write colours in a
// space other than the render's; both null for an empty name or "linear" (ignoring case), where
// nothing needs converting, and each null when nothing converts that way.
void processorsForSpace(const String& space, impl::ColorProcessorHandle& toLinear,
                        impl::ColorProcessorHandle& fromLinear);

}  // namespace qm::vessa_sdk::nodes
