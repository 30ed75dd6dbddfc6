// Registers a fuzz target with the one program that holds them all: the program runs the target
// named as it was invoked (a link per target), so that each source need not be a program of its
// own. A source keeps its names in a namespace of its own, so that sources can compile together.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vessa_fuzz {

// What a target does once before its first input (may be null), and with each input; both as
// libFuzzer's own entry points take them.
using TargetInit = int (*)(int* argc, char*** argv);
using TargetRun = int (*)(const uint8_t* data, size_t size);

struct FuzzTarget {
    const char* name;
    TargetInit init;
    TargetRun run;
};

// Adds a target to the program's list; runs during static initialisation. Returns true.
bool registerTarget(const FuzzTarget& target);

// The target the program's invocation name `program` (argv[0]) names: its base name with `suffix`
// removed from its end. An unknown name prints the targets there are and exits with 2.
const FuzzTarget& chooseTarget(const char* program, const char* suffix);

}  // namespace vessa_fuzz

// VESSA_FUZZ_TARGET(NAME, INIT, RUN): registers the target NAME, the source's base name.
#define VESSA_FUZZ_TARGET(name, init, run)           \
    static const bool vessa_fuzz_registered_##name = \
        ::vessa_fuzz::registerTarget({#name, init, run})
