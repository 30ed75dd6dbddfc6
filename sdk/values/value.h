#pragma once

#include <bit>
#include <type_traits>

#include "corelib/buf_ref.h"
#include "corelib/math_types.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/interfaces/typed_values.h"

namespace qm::vessa_sdk {

// The value a failed typed read leaves in its output: zero, except the unit quaternion, opaque
// black and the identity matrices.
template <class T>
T typedDefault() {
    return T{};
}
template <>
inline math::Quat typedDefault<math::Quat>() {
    return math::Quat(0, 0, 0, 1);
}
template <>
inline math::Rgba typedDefault<math::Rgba>() {
    return math::Rgba(0, 0, 0, 1);
}
template <>
inline math::Mat3 typedDefault<math::Mat3>() {
    return math::Mat3(1, 0, 0, 0, 1, 0, 0, 0, 1);
}
template <>
inline math::Mat4 typedDefault<math::Mat4>() {
    return math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// Doubles in the payload of the component kinds: 1 for Real, 2 to 4 for the vector kinds, 9 and
// 16 for the matrices; 0 for every other kind.
int componentCount(AttrType type);

// The one way structural hashes (of values, inputs, outputs and nodes) take in a 64-bit value.
inline uint64 hashCombine(uint64 h, uint64 v) {
    return h ^ (v + 0x9E3779B9ull + (h << 6) + (h >> 2));
}

// Whether a value of kind `from` converts into kind `to`; `narrowing` (may be null) receives
// whether the conversion loses components or range, false when the kinds are equal or the result
// is false.
bool canConvert(AttrType from, AttrType to, bool* narrowing);

}  // namespace qm::vessa_sdk

namespace qm::vessa_sdk::impl {

// One value of any kind: a kind tag and five 64-bit payload words, used from the first word on.
// Scalars and vectors sit in the words themselves; a Mat3 or Mat4 keeps its components in a heap
// block at the pointer word (null reads as all zero), so that the far more common small values
// do not pay for sixteen words. A plain record, copied bitwise: a copy holds the same pointers,
// and exactly one of the copies may later be cleared. The owner releases held data with clear()
// before it overwrites or destroys the value; heap blocks come from malloc and go back with free,
// except a matrix's, which comes from the shared pool of matrix blocks (block_pool.h) or, for the
// identity, is one read-only block that all its values share and none releases.
struct Value {
    // Payload words of the kinds that hold more than their components.
    enum Word : int {
        kPointerWord =
            0,  // String text, Node, Buffer data, Array or Object elements (value_elements.h)
        kCountWord = 1,        // Buffer elements, Array elements, Object members
        kByteSizeWord = 2,     // Buffer data bytes, element list bytes
        kElementTypeWord = 3,  // Buffer DataType, Array element AttrType
        kOffsetWord = 4,       // Buffer byte offset taken from the source reference
    };
    static constexpr int kWordCount = 5;
    // A buffer copy is allocated this much larger than its byte size.
    static constexpr uint64 kBufferSlack = 32;

    AttrType tag = AttrType_Null;
    uint64 payload[kWordCount] = {};

    Value() = default;
    // An empty value of the kind.
    explicit Value(AttrType kind) : tag(kind) {}

    AttrType type() const { return tag; }

    // Converts this value into the kind `dst` already has; false, with dst untouched, when
    // canConvert refuses. dst's earlier payload is overwritten without being released.
    bool convertTo(Value& dst, bool* narrowing) const;
    // Releases what the payload holds and zeroes all the words; the tag stays.
    void clear();

    bool freeString();
    // After a bitwise copy: this copy takes a matrix block of its own (or the shared block of the
    // identity, which clearing leaves alone), so either copy may be cleared. False, leaving
    // all-zero components, when the block cannot be allocated.
    bool detachMatrix();

    // Typed reads: `out` is set to typedDefault first and overwritten when the kind is readable
    // as its type. Node gives the stored pointer without a reference; Buffer a dense reference
    // to the stored elements.
#define VESSA_SDK_VALUE_GET(Word, Type) bool get##Word(Type& out) const;
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_VALUE_GET)
#undef VESSA_SDK_VALUE_GET

    // Typed writes: for a value of that very kind, release what it held and store the argument
    // (String: a heap copy, null for the empty text; Node: one reference; Buffer: a dense copy,
    // or the caller's block adopted when it hands over ownership); false, unchanged, otherwise.
#define VESSA_SDK_VALUE_SET(Word, Type) bool set##Word(Type value);
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_VALUE_SET)
#undef VESSA_SDK_VALUE_SET

    // Reads with a fallback: the conversion of the matching get, or `fallback` unchanged.
    double asReal(double fallback) const {
        return readOr(&Value::getReal, fallback);
    }
    uint64 asUInt(uint64 fallback) const {
        return readOr(&Value::getUInt, fallback);
    }
    math::Vec4 asVec4(math::Vec4 fallback) const {
        return readOr(&Value::getVec4, fallback);
    }
    math::Pos3 asPos3(math::Pos3 fallback) const {
        return readOr(&Value::getPos3, fallback);
    }
    math::Quat asQuat(math::Quat fallback) const {
        return readOr(&Value::getQuat, fallback);
    }
    math::Rgba toRgba(math::Rgba fallback) const {
        return readOr(&Value::getRgba, fallback);
    }
    math::Mat4 asMat4(math::Mat4 fallback) const {
        return readOr(&Value::getMat4, fallback);
    }
    String asString(String fallback) const {
        return readOr(&Value::getString, fallback);
    }

    // Whether `other` holds the same kind and the same value: texts and matrix components
    // compared, not the pointers to them.
    bool sameAs(const Value& other) const;

    // Text forms: a short description for messages, the literal of scene text, and the value's
    // part of an input's structural hash.
    String describe() const;
    String toLiteral() const;
    uint64 hash(const StringVector& excludedTypes) const;

    // Component `index` as a double, for the component kinds: a payload word, or an element of
    // a matrix's block. Beyond the kind's components it reads 0.
    double component(int index) const {
        if (holdsMatrix()) {
            const double* block = matrixBlock();
            return block && index < matrixSize() ? block[index] : 0.0;
        }
        return index < kWordCount ? std::bit_cast<double>(payload[index]) : 0.0;
    }
    // Writes component `index`; a matrix gets its block (zeroed) on the first write. False when
    // the index lies beyond the kind's room or the block cannot be allocated.
    bool setComponent(int index, double value);

    bool holdsMatrix() const {
        return tag == AttrType_Mat3 || tag == AttrType_Mat4;
    }
    // Components in a matrix's block: 9 or 16.
    int matrixSize() const {
        return tag == AttrType_Mat3 ? 9 : 16;
    }

private:
    const double* matrixBlock() const {
        return reinterpret_cast<const double*>(payload[kPointerWord]);
    }

    template <class T>
    T readOr(bool (Value::*read)(T&) const, T fallback) const {
        T out;
        return (this->*read)(out) ? out : fallback;
    }
};

static_assert(std::is_trivially_copyable_v<Value> && sizeof(Value) == 8 + Value::kWordCount * 8,
              "a Value is copied bitwise: a 32-bit tag, padding and five words");

}  // namespace qm::vessa_sdk::impl
