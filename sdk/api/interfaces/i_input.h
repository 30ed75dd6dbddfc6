#pragma once

#include "corelib/buf_ref.h"
#include "corelib/data_type.h"
#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/interfaces/attr_info_blocks.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/api/interfaces/typed_value_choice.h"
#include "sdk/api/interfaces/typed_values.h"

namespace qm::vessa_sdk::interfaces {

// One input of a node: a typed value, or a connection to an output of another node, with its
// description; an Array holds elements and an Object members. The primary interface of an input
// (IAttr and IInputContainer are its others); operations in slot order, after the three of
// IRefCounted.
class QM_API IInput : public IRefCounted {
public:
    // The structural hash of the value; inputs of nodes of the excluded types count as 0.
    virtual uint64 hash(const StringVector& excludedTypes) const = 0;
    // The meta input `name` of this input, created on first use; the per-input meta object
    // itself for an empty name or a Null type.
    virtual IInput* meta(const String& name, AttrType type) = 0;
    virtual bool isMeta() const = 0;
    virtual IInput* parent() const = 0;

    virtual bool canConnect(IOutput* output) const = 0;
    // A null output disconnects.
    virtual bool connect(IOutput* output) = 0;
    virtual void disconnect() = 0;
    virtual bool connected() const = 0;
    virtual IOutput* output() const = 0;
    // A disabled output is a connection parked in a meta record, to be brought back later.
    virtual bool canDisableOutput() const = 0;
    virtual bool outputDisabled() const = 0;
    virtual bool disableOutput(bool disable) = 0;
    virtual IOutput* disabledOutput() const = 0;
    virtual bool isDisabledOutputMeta() const = 0;
    virtual IInput* disabledInput() const = 0;

    virtual AttrType arrayType() const = 0;
    virtual DataType bufferType() const = 0;
    virtual IInput* appendElement() = 0;
    virtual bool containsElement(IInput* element) const = 0;

    // Typed reads: `evaluate` follows a connection through the connected output's node, `ctx`
    // is the caller's evaluation context or null. False leaves the type's default in `out`.
#define VESSA_SDK_INPUT_READ(Word, Type) \
    virtual bool as##Word(Type& out, bool evaluate, EvalCtx* ctx) const = 0;
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_READ)
#undef VESSA_SDK_INPUT_READ

    // Typed writes: the other input's stored value, then setBool .. setBuffer, with the text
    // setter set(const char*) just before setNode.
    virtual bool set(IInput* other) = 0;
#define VESSA_SDK_INPUT_WRITE_PROBE_Node ~, 1
#define VESSA_SDK_INPUT_WRITE(Word, Type)                          \
    VESSA_SDK_WORD_CHOICE(VESSA_SDK_INPUT_WRITE_PROBE_##Word, ,    \
                          virtual bool set(const char* text) = 0;) \
    virtual bool set##Word(Type value) = 0;
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_WRITE)
#undef VESSA_SDK_INPUT_WRITE
#undef VESSA_SDK_INPUT_WRITE_PROBE_Node

    // The value and the description's default in the literal form of scene text.
    virtual String valueToString() const = 0;
    virtual String defaultToString() const = 0;
    // Null as element kind takes an array of any kind.
    virtual bool isArray(AttrType elementType) const = 0;
    virtual bool isArrayElement(AttrType elementType) const = 0;
    virtual bool isObject() const = 0;
    virtual bool isObjectArray() const = 0;

    // The description's default and bounds (the input's own description, else its array's).
#define VESSA_SDK_ATTR_INFO_READ VESSA_SDK_ATTR_INFO_PURE_READ
#define VESSA_SDK_ATTR_INFO_WRITE VESSA_SDK_ATTR_INFO_PURE_WRITE
    VESSA_SDK_ATTR_INFO_BLOCKS
#undef VESSA_SDK_ATTR_INFO_READ
#undef VESSA_SDK_ATTR_INFO_WRITE

protected:
    ~IInput() override = default;
};

}  // namespace qm::vessa_sdk::interfaces
