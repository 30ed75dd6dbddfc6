#pragma once

#include <algorithm>
#include <cstddef>

#include "corelib/string.h"
#include "nodes/framework/binding_types.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk::nodes {

// A binding name as a literal, usable as a template argument.
template <std::size_t N>
struct BindingText {
    constexpr BindingText(const char (&text)[N]) { std::copy_n(text, N, chars); }
    char chars[N];
};

// The process-wide String of a binding name: made on first use and never destroyed, so every
// record of every node shares it and constructing a binding allocates nothing.
template <BindingText text>
const String& bindingName() {
    static const String& name = *new String(text.chars);
    return name;
}

// One input of a node bound by name for its node type's code: the input found by Init (not
// counted; the node owns it), its value as cached by the last Prep, whether Eval may take that
// cached value as it is, and whether the input is a texture coordinate, which is never constant.
template <class T>
struct InputInfo {
    using Value = T;

    // Unnamed: the element bindings that a Prep names from an array input's elements.
    InputInfo() = default;
    explicit InputInfo(const String& bindingName) : name(bindingName) {}

    // Forgets the input and the cached value.
    void clear() {
        input = nullptr;
        value = T();
        constant = false;
        uvCoord = false;
    }

    // The Eval read: the cached value when constant; otherwise the input's value read through
    // its connection with `ctx` (which may be null), or the cached value when that read fails.
    // Per shading sample: one flag test for an unconnected input, no allocation, lock or log.
    T current(EvalCtx* ctx) const {
        if (constant || !input) return value;
        T read{};
        return BindingType<T>::read(*input, read, true, ctx) ? read : value;
    }

    String name;
    const interfaces::IInput* input = nullptr;
    T value{};
    bool constant = true;
    bool uvCoord = false;
};

// One output of a node bound by name: Eval compares the output it is asked for with `output`.
struct OutputInfo {
    explicit OutputInfo(const String& bindingName) : name(bindingName) {}

    String name;
    const interfaces::IOutput* output = nullptr;
};

// A record field binding the input or output of the field's own name.
#define VESSA_NODE_INPUT(Type, field)                 \
    ::qm::vessa_sdk::nodes::InputInfo<Type> field {   \
        ::qm::vessa_sdk::nodes::bindingName<#field>() \
    }
#define VESSA_NODE_OUTPUT(field)                      \
    ::qm::vessa_sdk::nodes::OutputInfo field {        \
        ::qm::vessa_sdk::nodes::bindingName<#field>() \
    }

}  // namespace qm::vessa_sdk::nodes
