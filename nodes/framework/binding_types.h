#pragma once

#include "corelib/buf_ref.h"
#include "corelib/math_types.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/interfaces/i_input.h"

// The value types that node records bind inputs of. X(Word, Type): the AttrType is
// AttrType_<Word>, the cached value a Type and the typed read IInput::as<Word>. One list, so the
// type check of Init and the reads of Prep and Eval can never disagree.
#define VESSA_NODES_BINDING_TYPES(X)             \
    X(Bool, bool)                                \
    X(Int, ::qm::int64)                          \
    X(UInt, ::qm::uint64)                        \
    X(Real, double)                              \
    X(Vec2, ::qm::math::Vec2)                    \
    X(Vec3, ::qm::math::Vec3)                    \
    X(Vec4, ::qm::math::Vec4)                    \
    X(Rgba, ::qm::math::Rgba)                    \
    X(Mat3, ::qm::math::Mat3)                    \
    X(Mat4, ::qm::math::Mat4)                    \
    X(String, ::qm::String)                      \
    X(Node, ::qm::vessa_sdk::interfaces::INode*) \
    X(Buffer, ::qm::BufRef)

namespace qm::vessa_sdk::nodes {

// The AttrType that an input bound as T must have, and the read that fills a T.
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
VESSA_NODES_BINDING_TYPES(VESSA_NODES_BINDING_TYPE)
#undef VESSA_NODES_BINDING_TYPE

}  // namespace qm::vessa_sdk::nodes
