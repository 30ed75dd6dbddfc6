#pragma once

#include "core/vector2d.h"
#include "corelib/types.h"

// Size relations between the sample image's 1x and 2x images.
namespace qm::vessa::vsi {

template <class A, class B>
bool sameSize(const Vector2d<A>& a, const Vector2d<B>& b) {
    return a.width == b.width && a.height == b.height;
}

// `twice` is 2w x 2h for `once` of w x h.
template <class A, class B>
bool twiceTheSize(const Vector2d<A>& twice, const Vector2d<B>& once) {
    return uint64(twice.width) == 2 * uint64(once.width) &&
           uint64(twice.height) == 2 * uint64(once.height);
}

}  // namespace qm::vessa::vsi
