#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"

namespace qm::vessa_sdk {

// What a layout entry presents. The codes are part of the public interface.
enum LayoutType : int32 {
    LayoutType_Invalid = 0,
    LayoutType_Layout = 1,       // the root group of a node type
    LayoutType_Header = 2,       // a titled group of entries
    LayoutType_Input = 3,        // an input that is neither an object nor an object array
    LayoutType_Object = 4,       // an object input; the entries lay out its members
    LayoutType_ObjectArray = 5,  // an object-array input; the entries lay out one element
    LayoutType_Separator = 6,
};

}  // namespace qm::vessa_sdk

namespace qm::vessa_sdk::interfaces {

// One entry of the tree that tells a user interface how to present a node type's inputs.
// Operations in slot order, after the three of IRefCounted.
class QM_API ILayout : public IRefCounted {
public:
    virtual LayoutType type() const = 0;
    // The header text, the input's name, "layout" for a root, empty for a separator.
    virtual String name() const = 0;
    // The input's path within its node, every "[0]" written "[*]"; empty unless an input.
    virtual String path() const = 0;
    // The label for the language (else the current one, else English), as stored.
    virtual String label(const String& lang) const = 0;
    // Whether the group starts expanded.
    virtual bool expand() const = 0;
    // The kind and element kind of the input shown; Null for the other entries.
    virtual AttrType attrType() const = 0;
    virtual AttrType arrayType() const = 0;
    virtual uint64 layoutCount() const = 0;
    // The child at `index` (below layoutCount), without a reference of the caller's own.
    virtual ILayout* layout(uint64 index) const = 0;
    virtual bool isInvalid() const = 0;
    virtual bool isLayout() const = 0;
    virtual bool isHeader() const = 0;
    virtual bool isInput() const = 0;
    virtual bool isObject() const = 0;
    virtual bool isObjectArray() const = 0;
    virtual bool isSeparator() const = 0;

protected:
    ~ILayout() override = default;
};

}  // namespace qm::vessa_sdk::interfaces
