#pragma once

#include "corelib/string.h"

namespace qm::vessa_sdk::impl {

class Input;

// The paths of inputs that left their node or parent while a handle or record kept them, as they
// were then. Few inputs ever have one and a scene holds millions, so the paths live in one table
// of the process rather than in a field of every input; each input says whether it has an entry.
// Thread-safe.
namespace frozen_paths {

void keep(const Input* input, const String& path);
// The kept path of `input`, which has one.
String of(const Input* input);
void forget(const Input* input);

}  // namespace frozen_paths

}  // namespace qm::vessa_sdk::impl
