#pragma once

#include <tuple>

#include "corelib/math_types.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "nodes/framework/input_info.h"

namespace qm::vessa_sdk::nodes {

// The part of a projected texture's record that places it: how the texture is projected, in
// which space, and the image's resolution and aspect for the texture coordinates. The node model
// embeds one in every node and keeps it for nodes whose type derives from "texture3d"; the node
// library's Texture3dInfo record is a TextureInfo followed by this part.
struct Texture3dPlacement {
    // Turns the projection and space texts into their codes (surface 0 and uniform 1 for names
    // outside the lists), and decomposes the cached xform for the texture coordinates.
    void parseModes();

    auto bindings() { return std::tie(projection, space, xform); }

    InputInfo<String> projection{bindingName<"projection">()};
    InputInfo<String> space{bindingName<"space">()};
    InputInfo<math::Mat4> xform{bindingName<"xform">()};
    int32 projectionCode = 0;
    int32 spaceCode = 0;
    math::Vec2 resolution{0.0, 0.0};
    double aspect = 1.0;
    // xform's cached value as translation, rotation and scale: what the texture coordinates map
    // by while the binding is constant, so that no shading sample decomposes it again.
    math::Xformd mapping{math::Vec3d(), math::Quatd(0, 0, 0, 1), math::Vec3d(1, 1, 1)};
};

}  // namespace qm::vessa_sdk::nodes
