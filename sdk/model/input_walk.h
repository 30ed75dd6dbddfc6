#pragma once

#include "corelib/ds_vector.h"
#include "corelib/types.h"
#include "sdk/model/input.h"

// The one walk over an input tree: an input, then its elements or members depth first in list
// order. It keeps its own stack, so that no depth of nesting can exhaust the thread's stack.
namespace qm::vessa_sdk::impl {

// What a visit asks of the walk: go into the input's elements, pass over them, or end the walk.
enum class InputWalk { Descend, Skip, Stop };

// `enter(input)` comes before the input's elements are walked and tells what to do with them;
// `leave(input)` comes after them (right after `enter` when they are skipped, or for kinds without
// elements). Only Array and Object inputs have elements; the count is asked again at every step,
// since a visit may change the value. False when a visit stopped the walk.
template <class Enter, class Leave>
bool walkInputTree(Input* root, Enter&& enter, Leave&& leave) {
    struct Frame {
        Input* input;
        uint64 next;
    };
    ds::Vector<Frame> stack;
    const auto open = [&](Input* input) {
        const InputWalk step = enter(input);
        if (step == InputWalk::Stop) return false;
        const bool listed = input->type() == AttrType_Array || input->type() == AttrType_Object;
        if (step == InputWalk::Descend && listed)
            stack.push_back(Frame{input, 0});
        else
            leave(input);
        return true;
    };
    if (!root || !open(root)) return !root;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.input->inputCount()) {
            Input* done = top.input;
            stack.pop_back();
            leave(done);
            continue;
        }
        auto* element = static_cast<Input*>(top.input->input(top.next++));
        if (element && !open(element)) return false;
    }
    return true;
}

// The walk with `enter` alone.
template <class Enter>
bool walkInputTree(Input* root, Enter&& enter) {
    return walkInputTree(root, enter, [](Input*) {});
}

}  // namespace qm::vessa_sdk::impl
