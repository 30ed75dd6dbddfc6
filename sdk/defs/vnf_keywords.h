#pragma once

#include "corelib/data_type.h"
#include "corelib/string.h"
#include "sdk/api/attr_type.h"
#include "sdk/values/value.h"

// The words that name value types in the "type" of definition inputs and outputs, and the
// defaults and editing steps the definition parser gives a type.
namespace qm::vessa_sdk::impl {

// Attribute keywords are the lower-case names of the kinds ("real", "vec3"); Null for any
// other word. Matching is exact: "Real" is no keyword.
AttrType attrTypeFromKeyword(const String& keyword);
bool isAttrTypeKeyword(const String& keyword);
// Buffer element keywords are the lower-case names of the element types that have one ("float",
// "vec3f"); the scalar table is consulted before the compound one. Null for any other word.
DataType dataTypeFromKeyword(const String& keyword);
bool isBufferElementKeyword(const String& keyword);
bool isScalarElementKeyword(const String& keyword);

// Whether a "type" text ends in "[]": an array, or a buffer of the element it names.
inline bool isListTypeText(const String& text) {
    const uint64 length = text.len();
    return length >= 2 && text.buf()[length - 2] == '[' && text.buf()[length - 1] == ']';
}

// Sets the value's kind to `type` with that kind's default payload: zero, the unit quaternion,
// opaque black, the identity matrices. Other kinds keep their payload; only the kind changes.
void defaultValueForType(Value& value, AttrType type);
// Vec2 to Rgba: the kinds whose default is one short tuple of doubles.
bool isTupleType(AttrType type);

// A step below 1e-12 in size is replaced by one that suits the span from `lower` to `upper`.
void autoStep(double& step, double lower, double upper);

}  // namespace qm::vessa_sdk::impl
