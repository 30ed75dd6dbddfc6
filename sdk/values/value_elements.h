#pragma once

#include "corelib/string_vector.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

class Input;

// Array and object values hold their elements as inputs of the node model, which sits above the
// values: these two answers are the model's (defined with the inputs), so a value can let go of
// its elements and hash them without knowing the input class.
void releaseElement(Input* element);
uint64 elementHash(const Input* element, const StringVector& excludedTypes);

}  // namespace qm::vessa_sdk::impl
