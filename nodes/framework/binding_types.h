#pragma once

#include "corelib/buf_ref.h"
#include "corelib/math_types.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/typed_values.h"

namespace qm::vessa_sdk::nodes {

// The AttrType that an input bound as T must have, and the read that fills a T: one per value type
// of the interfaces' typed reads, so the type check of Init and the reads of Prep and Eval can
// never disagree. The built-in records bind no Pos2, Pos3 or Quat input.
template <class T>
struct BindingType;

#define VESSA_NODES_BINDING_TYPE(Word, Type)                                        \
    template <>                                                                     \
    struct BindingType<Type> {                                                      \
        static constexpr AttrType code = AttrType_##Word;                           \
        static bool read(const interfaces::IInput& input, Type& out, bool evaluate, \
                         EvalCtx* ctx) {                                            \
            return input.as##Word(out, evaluate, ctx);                              \
        }                                                                           \
    };
VESSA_SDK_TYPED_VALUES(VESSA_NODES_BINDING_TYPE)
#undef VESSA_NODES_BINDING_TYPE

}  // namespace qm::vessa_sdk::nodes
