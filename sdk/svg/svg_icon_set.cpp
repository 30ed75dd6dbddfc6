#include "sdk/svg/svg_icon_set.h"

namespace qm::vessa_sdk::impl {

namespace {

constexpr SvgIconEntry kBuiltInIcons[] = {
#define VESSA_SDK_SVG_ICON(name) {#name "_svg", name##_svg},
#include "embedded/svg_icon_list.inc"
#undef VESSA_SDK_SVG_ICON
};

// The table is filled while the library loads; only names and accessors go in, so no icon is
// inflated before it is asked for.
[[maybe_unused]] const bool kRegisteredAtLoad = registerSvgIcons(kBuiltInIcons);

}  // namespace

std::span<const SvgIconEntry> builtInSvgIcons() {
    return kBuiltInIcons;
}

}  // namespace qm::vessa_sdk::impl
