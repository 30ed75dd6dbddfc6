#pragma once

#include "corelib/data_type.h"
#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/api/interfaces/typed_value_choice.h"
#include "sdk/api/interfaces/typed_values.h"

namespace qm::vessa_sdk::interfaces {

// What inputs and outputs have in common: identity, kind, description, labels and help. A second
// interface of its objects, without reference counting of its own; operations in slot order.
class QM_API IAttr {
public:
    virtual String name() const = 0;
    virtual AttrType type() const = 0;
    virtual String typeString() const = 0;
    // A short text of the value, for messages and user interfaces.
    virtual String desc() const = 0;
    virtual INode* node() const = 0;
    virtual String path() const = 0;
    // Position among the parent's elements or members, or among the node's inputs or outputs.
    virtual uint64 index() const = 0;
    virtual bool isInput() const = 0;
    virtual bool isOutput() const = 0;

    // Kind tests, isBool() .. isNode(), then isBuffer(element type), where Null takes any buffer.
#define VESSA_SDK_ATTR_IS_PROBE_Buffer ~, 1
#define VESSA_SDK_ATTR_IS(Word, Type)                                                        \
    VESSA_SDK_WORD_CHOICE(VESSA_SDK_ATTR_IS_PROBE_##Word, virtual bool is##Word() const = 0; \
                          , virtual bool is##Word(DataType elementType) const = 0;)
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_IS)
#undef VESSA_SDK_ATTR_IS
#undef VESSA_SDK_ATTR_IS_PROBE_Buffer

    virtual IAttrInfo* attrInfo() const = 0;
    virtual bool setAttrInfo(IAttrInfo* info) = 0;
    virtual bool accepts(const String& nodeType) const = 0;
    virtual bool accepts(INode* node) const = 0;
    virtual StringVector accepted() const = 0;
    virtual bool setAccepted(const StringVector& nodeTypes) = 0;
    virtual String label(const String& lang) const = 0;
    virtual bool setLabel(const String& text, const String& lang) = 0;
    virtual String help(const String& lang) const = 0;
    virtual bool setHelp(const String& text, const String& lang) = 0;

protected:
    ~IAttr() = default;
};

}  // namespace qm::vessa_sdk::interfaces
