#pragma once

#include "corelib/export.h"
#include "corelib/math_types.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk::interfaces {

// One instance path: the route through the transform hierarchy from a root transform down to a
// leaf node. Operations in slot order, after the three of IRefCounted.
class QM_API IPath : public IRefCounted {
public:
    // The node names joined with "|", root first.
    virtual String path() const = 0;
    virtual uint64 hash() const = 0;
    virtual bool dirty() const = 0;
    // A new iterator over the nodes, owned by the caller.
    virtual INodeIterator* nodes() const = 0;
    virtual uint64 count() const = 0;
    virtual bool contains(INode* node) const = 0;
    virtual INode* root() const = 0;
    virtual INode* leaf() const = 0;
    // The node index + 1 places above the leaf.
    virtual INode* parent(uint64 index) const = 0;
    // The world matrix at `time`; `instance` picks an instance of an instancer on the path, all
    // ones for none.
    virtual math::Mat4 transform(double time, uint64 instance) const = 0;
    virtual bool visible() const = 0;
    virtual INode* material() const = 0;
    virtual INode* subdivision() const = 0;

protected:
    ~IPath() override = default;
};

}  // namespace qm::vessa_sdk::interfaces
