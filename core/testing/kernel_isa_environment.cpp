// The ray-tracing test programs run once more per instruction set of the kernel, each run told
// its set by VESSA_TEST_KERNEL_ISA: a result that depends on the kernel's code path then shows on
// any processor that offers the set, not only on one whose best set it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core/geometry/embree.h"

namespace qm::vessa::testing {
namespace {

class KernelInstructionSet : public ::testing::Environment {
public:
    void SetUp() override {
        const char* isa = std::getenv("VESSA_TEST_KERNEL_ISA");
        if (!isa || !*isa) return;
        chooseKernelInstructionSet(isa);
        RTCDevice probe = rtcNewDevice(nullptr);
        if (!probe && rtcGetDeviceError(nullptr) == RTC_ERROR_UNSUPPORTED_CPU)
            GTEST_SKIP() << "This processor does not offer the kernel instruction set " << isa;
        ASSERT_NE(probe, nullptr) << "No ray-tracing device for the instruction set " << isa;
        rtcReleaseDevice(probe);
        std::printf("Ray-tracing kernel instruction set: %s\n", isa);
    }
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new KernelInstructionSet);

}  // namespace
}  // namespace qm::vessa::testing
