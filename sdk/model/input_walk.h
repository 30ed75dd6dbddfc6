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
    // The first levels stay on the thread's stack: most trees are a level or two deep, and a
    // cycle test walks every input of every node it reaches.
    constexpr uint64 kNearbyFrames = 8;
    Frame nearby[kNearbyFrames];
    ds::Vector<Frame> deeper;
    uint64 depth = 0;
    const auto top = [&]() -> Frame& {
        return depth <= kNearbyFrames ? nearby[depth - 1] : deeper[depth - 1 - kNearbyFrames];
    };
    const auto open = [&](Input* input) {
        const InputWalk step = enter(input);
        if (step == InputWalk::Stop) return false;
        if (step == InputWalk::Descend && input->hasElements()) {
            if (depth < kNearbyFrames)
                nearby[depth] = Frame{input, 0};
            else
                deeper.push_back(Frame{input, 0});
            ++depth;
        } else {
            leave(input);
        }
        return true;
    };
    if (!root || !open(root)) return !root;
    while (depth > 0) {
        Frame& frame = top();
        if (frame.next >= frame.input->elementCount()) {
            Input* done = frame.input;
            if (--depth >= kNearbyFrames) deeper.pop_back();
            leave(done);
            continue;
        }
        Input* element = frame.input->element(frame.next++);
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
