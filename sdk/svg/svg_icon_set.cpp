#include "sdk/svg/svg_icon_set.h"

namespace qm::vessa_sdk::impl {

namespace {

// The table is filled while the library loads; only names and places go in, so nothing is
// inflated before an icon is asked for.
[[maybe_unused]] const bool kRegisteredAtLoad = registerSvgIcons(builtInSvgIcons());

}  // namespace

SvgIconSet builtInSvgIcons() {
    return {svgIconSet, svgIconSetFiles()};
}

}  // namespace qm::vessa_sdk::impl
