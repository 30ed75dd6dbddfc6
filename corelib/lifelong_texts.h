#pragma once

#include "corelib/types.h"

namespace qm::impl {

class String;

// The short lifelong texts (String::makeLifelong: the built-in definitions' types, input and
// output names, element names) by their bytes, so that a String made of the same bytes, such as
// a host's literal naming an input, shares the lifelong record: it takes no block and no count,
// and the lookup it was made for meets the very record the input holds. Entries are never
// removed; lookups run without a lock beside entries made on other threads, and hold no
// reference: a lifelong record is never freed, so the pointer stays valid.

// Enters a record that was just made lifelong; a text too long to be looked up, or one whose
// bytes are entered already, is left out.
void enterLifelongText(String* record);
// The lifelong record of exactly these bytes, else null.
String* findLifelongText(const char* bytes, uint64 length);

}  // namespace qm::impl
