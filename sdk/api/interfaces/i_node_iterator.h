#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk::interfaces {

// A snapshot of a node list holding a reference to each node, walked as
// `for (INode* n = it->first(); n; n = it->next())`. Operations in slot order, after the three
// of IRefCounted.
class QM_API INodeIterator : public IRefCounted {
public:
    virtual uint64 count() const = 0;
    virtual bool contains(INode* node) const = 0;
    // Null for an empty list.
    virtual INode* first() = 0;
    // Null past the end; the call after that starts again at the first node.
    virtual INode* next() = 0;

protected:
    ~INodeIterator() override = default;
};

}  // namespace qm::vessa_sdk::interfaces
