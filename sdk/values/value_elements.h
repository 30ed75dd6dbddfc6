#pragma once

#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::impl {

class Input;

// Array and object values hold their elements as inputs of the node model, which sits above the
// values: these two answers are the model's (defined with the inputs), so a value can let go of
// its elements and hash them without knowing the input class.
void releaseElement(Input* element);
uint64 elementHash(const Input* element, const StringVector& excludedTypes);

// The list of an Array or Object value. A single element sits in the pointer word itself, so
// that the many lists of one element (a transform's one step, an instance's one child, a step's
// one member) cost no block; two or more live in a heap block of pointers that grows by
// doubling. The count word says which, and the byte size stays the count's pointers either way.

// Element `index`, below the count.
inline Input* elementAt(const Value& value, uint64 index) {
    const uint64 word = value.payload[Value::kPointerWord];
    if (value.payload[Value::kCountWord] <= 1) return reinterpret_cast<Input*>(word);
    return reinterpret_cast<Input* const*>(word)[index];
}

// Appends `element` to the list; false, changing nothing, when no memory is left for the block.
bool appendElementTo(Value& value, Input* element);

// Takes element `index` (below the count) out of the list, the later ones moving down.
void removeElementFrom(Value& value, uint64 index);

// Frees the block of a list of two or more, after its elements were released.
void freeElementList(Value& value);

}  // namespace qm::vessa_sdk::impl
