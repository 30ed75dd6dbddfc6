/*
 * Turns the lists that operations return into vectors of handles.
 */
#include "sdk/model/handle_conversions.h"

#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"

namespace qm::vessa_sdk::impl {

namespace {

template <class Vector, class Iterator>
Vector toVector(Iterator* items) {
    Vector result;
    // Takes over the caller's reference, so the list is released on every return, after its items
    // have their own handles.
    const auto list = adopt<RefersTo<Iterator>>(items);
    if (!list) return result;
    for (auto* item = items->first(); item; item = items->next())
        result.push_back(typename Vector::value_type(item));
    return result;
}

}  // namespace

NodeVector toNodeVector(interfaces::INodeIterator* nodes) {
    return toVector<NodeVector>(nodes);
}

PathVector toPathVector(interfaces::IPathIterator* paths) {
    return toVector<PathVector>(paths);
}

}  // namespace qm::vessa_sdk::impl
