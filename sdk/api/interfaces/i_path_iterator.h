#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk::interfaces {

// The instance paths found by a query, each holding a reference, walked like a node iterator.
// Operations in slot order, after the three of IRefCounted.
class QM_API IPathIterator : public IRefCounted {
public:
    virtual uint64 count() const = 0;
    // Whether that very path object is listed.
    virtual bool contains(IPath* path) const = 0;
    // Whether any listed path passes through the node.
    virtual bool contains(INode* node) const = 0;
    virtual IPath* first() = 0;
    virtual IPath* next() = 0;

protected:
    ~IPathIterator() override = default;
};

}  // namespace qm::vessa_sdk::interfaces
