// libFuzzer's entry points for the program of all fuzz targets: the target is the one its
// invocation name (a link named after it) names, chosen once before the first input.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.h"

namespace {

vessa_fuzz::TargetRun g_run = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const vessa_fuzz::FuzzTarget& target = vessa_fuzz::chooseTarget((*argv)[0], "");
    g_run = target.run;
    return target.init ? target.init(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return g_run(data, size);
}
