#pragma once

#include <algorithm>

#include "corelib/log_dev.h"
#include "corelib/vessa_vector.h"
#include "sdk/mesh/repeated_points.h"

namespace qm::vessa {

// A count as the type the log's "%llu" reads.
inline unsigned long long ull(uint64 value) {
    return static_cast<unsigned long long>(value);
}

// Makes `array` own its elements (a borrowed view is copied), so they can change in place.
// False, the array unchanged, when the copy can't be had.
template <class T>
bool ownElements(Vector<T>& array) {
    if (!array.borrowed()) return true;
    Vector<T> copy;
    if (!copy.create(array.size())) return false;
    std::copy_n(array.data(), array.size(), copy.data());
    array = std::move(copy);
    return true;
}

// `out` becomes `count` elements starting with a copy of `from`; false when it can't be had.
template <class T>
bool grownCopy(Vector<T>& out, const Vector<T>& from, uint64 count) {
    if (!out.create(count)) return false;
    std::copy_n(from.data(), std::min<uint64>(from.size(), count), out.data());
    return true;
}

// The distinct positions of `points` and each point's index among them; false, logged to the
// developer log, when the search can't have its arrays.
inline bool searchDistinct(Vector<uint32>& distinctOf, Vector<math::Vec3f>& distinct,
                           const Vector<math::Vec3f>& points) {
    if (Geometry::SearchRepeatedPoints(distinctOf, distinct, points)) return true;
    logDevError("SearchRepeatedPoints failed");
    return false;
}

}  // namespace qm::vessa
