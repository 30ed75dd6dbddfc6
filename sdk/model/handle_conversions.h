// How the handles turn the interface results that arrive with a reference of their own.
#pragma once

#include "corelib/ref_counted.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/interfaces/i_path_iterator.h"

namespace qm::vessa_sdk::impl {

// A handle of an object that arrives with one reference for the receiver (a new path, a new
// list): the handle takes its own and the one that came is dropped, so the count stays.
template <class Handle, class Interface>
Handle adopt(Interface* object) {
    Handle handle(object);
    if (object) object->decRef();
    return handle;
}

// One handle per listed node or path, in the list's order. The list arrives with the caller's
// reference, which is released here: an iterator of nobody else's is destroyed on return, and
// with it its own references to the items. A null list gives an empty vector.
NodeVector toNodeVector(interfaces::INodeIterator* nodes);
PathVector toPathVector(interfaces::IPathIterator* paths);

}  // namespace qm::vessa_sdk::impl
