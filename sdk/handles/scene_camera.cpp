#include <algorithm>

#include "sdk/api/vessa.h"
#include "sdk/handles/ipr_scale.h"
#include "sdk/values/real_to_integer.h"

namespace qm::vessa_sdk {

namespace impl {

double iprScale(const Node& camera, bool interactive) {
    if (!camera || !interactive) return 1.0;
    const Input setting = camera.scene().settings(true).input("iprScale");
    double percent = 100.0;
    if (!setting || !setting.impl()->asReal(percent, true, nullptr)) percent = 100.0;
    return std::clamp(percent * 0.01, 0.1, 1.0);
}

}  // namespace impl

math::Vec2u Scene::resolution(Node camera, bool interactive, bool flag) {
    if (!camera) return math::Vec2u(0, 0);
    const double scale = impl::iprScale(camera, interactive);
    const math::Vec2d asked = camera.input("resolution").asVec2();
    // Compared as unsigned, as the renderer's image sizes are.
    const auto side = [scale](double pixels) {
        return std::max(static_cast<unsigned>(realToInt32(scale * pixels)), 32u);
    };
    return renderedResolution(math::Vec2u(side(asked.x), side(asked.y)), flag);
}

math::RegionT<int> Scene::region(Node camera, bool interactive, bool flag, bool constrain) {
    const Node regionNode = camera ? camera.input("region").asNode(false) : Node();
    if (!regionNode) return math::RegionT<int>();
    const double scale = impl::iprScale(camera, interactive);
    const math::Vec2d offset = regionNode.input("offset").asVec2();
    const math::Vec2d size = regionNode.input("size").asVec2();
    const math::Vec2d scaledOffset(offset.x * scale, offset.y * scale);
    const math::Vec2d scaledSize(size.x * scale, size.y * scale);
    const math::Vec2u pixels = resolution(camera, interactive, flag);
    if (constrain) {
        return constrainRegion(scaledSize, scaledOffset, math::Vec2d(pixels.x, pixels.y));
    }
    return math::RegionT<int>(
        {realToInt32(std::max(scaledSize.x, 0.0)), realToInt32(std::max(scaledSize.y, 0.0))},
        {realToInt32(scaledOffset.x), realToInt32(scaledOffset.y)});
}

}  // namespace qm::vessa_sdk
