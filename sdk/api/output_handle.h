#pragma once

#include "corelib/buf_ref.h"
#include "corelib/data_type.h"
#include "corelib/export.h"
#include "corelib/math_types.h"
#include "corelib/ref_counted.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/attr_handle.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/api/interfaces/i_output.h"
#include "sdk/api/interfaces/typed_values.h"

namespace qm::vessa_sdk {

class Input;
class Node;

// The host's handle of one output of a node: the value its node computes for it on every read,
// and the inputs connected to it. Every method asks one operation of the output; an orphan
// answers the neutral value of the result and says nothing, except index().
class QM_API Output : public AttrHandle<interfaces::IOutput> {
public:
    using AttrHandle::AttrHandle;

    // ---- Readers ----
    // asBool(ctx) .. asBuffer(ctx): the node computes the output in ctx (a fresh context for
    // null). A failed evaluation gives the orphan's answer, whatever it wrote.
#define VESSA_SDK_OUTPUT_HANDLE_READ(Word, Type) \
    VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type) as##Word(EvalCtx* ctx = nullptr) const;
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_OUTPUT_HANDLE_READ)
#undef VESSA_SDK_OUTPUT_HANDLE_READ

    // The colour of a vector or colour output at texture coordinate uv, for swatches: computed
    // with the point (u, v, 0) and UV set 0 (u, v). Values above 1 are read as 0..255, as any
    // colour read of a vector is. Outputs of other kinds, and failures, give opaque black.
    math::Rgba sample(math::Vec2 uv) const;

    // ---- Connections and hashing ----
    bool canConnect(Input input) const;
    bool connect(Input input);
    bool operator+=(Input input);
    // Only a connection to this output is removed.
    void disconnect(Input input);
    void operator-=(Input input);
    bool connected() const;
    bool connectedTo(Input input) const;
    uint64 inputCount() const;
    // The connected inputs in the order they connected.
    Input input(uint64 index) const;
    Input operator[](uint64 index) const;
    // Every connected input, the count asked again after each one.
    InputVector inputs() const;
    DataType bufferType() const;
    uint64 hash(StringVector ignore = StringVector()) const;
    // Output implementations alive in the process.
    static int64 instanceCount();
};

}  // namespace qm::vessa_sdk

// The handles return one another by value: each header completes the others for its users.
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
