#pragma once

#include "corelib/export.h"
#include "corelib/math_types.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/interfaces/i_path.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa_sdk {

// One instance path through the transform hierarchy, root first: what the renderer sees as one
// instance of its leaf node. An orphan path is visible and has the identity transform.
class QM_API Path : public RefersTo<interfaces::IPath> {
public:
    using RefersTo::RefersTo;

    // The node names joined with "|".
    String path() const;
    uint64 hash() const;
    bool dirty() const;
    NodeVector nodes() const;
    uint64 count() const;
    bool contains(Node node) const;
    Node root() const;
    Node leaf() const;
    // The node level + 1 places above the leaf.
    Node parent(uint64 level = 0) const;
    // The world matrix at `time`; `instance` picks one instance of an instancer on the path.
    math::Mat4 transform(double time = 0.0, uint64 instance = ~uint64(0)) const;
    bool visible() const;
    Node material() const;
    Node subdivision() const;
};

}  // namespace qm::vessa_sdk
