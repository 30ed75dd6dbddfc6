#pragma once

#include "corelib/buf_ref.h"
#include "corelib/data_type.h"
#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/api/interfaces/typed_values.h"

namespace qm::vessa_sdk::interfaces {

// One output of a node: a named, typed value without storage, computed by the node's Eval entry
// point whenever it is read, and the list of inputs connected to it. The primary interface of an
// output (IAttr is its other); operations in slot order, after the three of IRefCounted.
class QM_API IOutput : public IRefCounted {
public:
    virtual uint64 hash(const StringVector& seen) const = 0;
    virtual bool canConnect(IInput* input) const = 0;
    virtual bool connect(IInput* input) = 0;
    virtual bool disconnect(IInput* input) = 0;
    virtual bool connected() const = 0;
    virtual bool connectedTo(IInput* input) const = 0;
    virtual DataType bufferType() const = 0;
    // The connected inputs, in the order they connected.
    virtual uint64 inputCount() const = 0;
    virtual IInput* input(const String& name) const = 0;
    virtual IInput* input(uint64 index) const = 0;

    // Typed reads through evaluation with the caller's context, or a fresh one for null.
#define VESSA_SDK_OUTPUT_READ(Word, Type) virtual bool as##Word(Type& out, EvalCtx* ctx) const = 0;
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_OUTPUT_READ)
#undef VESSA_SDK_OUTPUT_READ

    virtual bool isNull() const = 0;

    // The node that owns the output, read without a virtual call or a cast: every connected
    // read asks for it per shading sample. Set once by the implementation; not counted.
    INode* ownerNode() const { return m_ownerNode; }

protected:
    ~IOutput() override = default;

    INode* m_ownerNode = nullptr;
};

}  // namespace qm::vessa_sdk::interfaces
