#pragma once

#include "corelib/math_types.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk::nodes {

// One input of a node bound by name for its node type's code: the input found by Init (not
// counted; the node owns it), its value as cached by the last Prep, and whether Eval may take
// that cached value as it is.
template <class T>
struct InputInfo {
    explicit InputInfo(const char* bindingName) : name(bindingName) {}

    // Forgets the input and the cached value.
    void clear() {
        input = nullptr;
        value = T();
        constant = false;
        uvCoord = false;
    }

    // The input's current value, read through its connection with `ctx` (which may be null);
    // the cached value when the binding is constant or unbound, or the read fails.
    T current(EvalCtx* ctx) const;

    String name;
    const interfaces::IInput* input = nullptr;
    T value{};
    bool constant = true;
    bool uvCoord = false;
};

template <>
String InputInfo<String>::current(EvalCtx* ctx) const;

// The part of a projected texture's record that places it: how the texture is projected, in
// which space, and the image's resolution and aspect for the texture coordinates. The node model
// embeds one in every node and keeps it for nodes whose type derives from "texture3d".
struct Texture3dInfo {
    // Turns the projection and space texts into their codes (surface 0 and uniform 1 for names
    // outside the lists).
    void parseModes();

    InputInfo<String> projection{"projection"};
    InputInfo<String> space{"space"};
    InputInfo<math::Mat4> xform{"xform"};
    int32 projectionCode = 0;
    int32 spaceCode = 0;
    math::Vec2 resolution{0.0, 0.0};
    double aspect = 1.0;
};

}  // namespace qm::vessa_sdk::nodes
