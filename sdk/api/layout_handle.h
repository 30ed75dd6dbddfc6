#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/interfaces/i_layout.h"

namespace qm::vessa_sdk {

// One entry of the tree that tells a user interface how to present a node type's inputs. An
// orphan entry is of type LayoutType_Invalid, expanded, and yet not isInvalid().
class QM_API Layout : public RefersTo<interfaces::ILayout> {
public:
    using RefersTo::RefersTo;

    LayoutType type() const;
    // The header text, the input's name, "layout" for a root, empty for a separator.
    String name() const;
    // The input's path within its node, every "[0]" written "[*]".
    String path() const;
    // The label for the language (else the current one, else English).
    String label(String lang = String()) const;
    bool expand() const;
    AttrType attrType() const;
    AttrType arrayType() const;
    uint64 layoutCount() const;
    // The child at index, which must be below layoutCount().
    Layout layout(uint64 index) const;
    Layout operator[](uint64 index) const { return layout(index); }
    // Every child, in index order.
    LayoutVector layouts() const;
    bool isInvalid() const;
    bool isLayout() const;
    bool isHeader() const;
    bool isInput() const;
    bool isObject() const;
    bool isObjectArray() const;
    bool isSeparator() const;
};

}  // namespace qm::vessa_sdk
