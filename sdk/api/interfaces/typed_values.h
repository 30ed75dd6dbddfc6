#pragma once

#include "corelib/buf_ref.h"
#include "corelib/math_types.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::interfaces {
class INode;
}

// The sixteen value types of the typed reads and writes, in the order every typed block of the
// interfaces lists them. X(Word, Type): Word is the word in the operation names (`asReal`,
// `setDefaultReal`), Type the C++ type the operation takes or fills. One list, so the blocks of
// IInput, IAttrInfo and their implementations can never drift apart.
#define VESSA_SDK_TYPED_VALUES(X)                        \
    X(Bool, bool)                                        \
    X(Int, ::qm::int64)                                  \
    X(UInt, ::qm::uint64)                                \
    X(Real, double)                                      \
    X(Vec2, ::qm::math::Vec2)                            \
    X(Vec3, ::qm::math::Vec3)                            \
    X(Vec4, ::qm::math::Vec4)                            \
    X(Pos2, ::qm::math::Pos2)                            \
    X(Pos3, ::qm::math::Pos3)                            \
    X(Quat, ::qm::math::Quat)                            \
    X(Rgba, ::qm::math::Rgba)                            \
    X(Mat3, ::qm::math::Mat3)                            \
    X(Mat4, ::qm::math::Mat4)                            \
    X(String, ::qm::String)                              \
    X(Node, ::qm::vessa_sdk::interfaces::INode*)         \
    X(Buffer, ::qm::BufRef)
