#include "sdk/svg/svg_icon_set.h"

namespace qm::vessa_sdk::impl {

namespace {

// The set is registered while the library loads; its table is filled and its bytes inflated only
// when an icon is first asked for.
[[maybe_unused]] const bool kRegisteredAtLoad = registerSvgIcons(builtInSvgIcons());

}  // namespace

SvgIconSet builtInSvgIcons() {
    return {svgIconSet, svgIconSetFiles()};
}

}  // namespace qm::vessa_sdk::impl
