/*
 * Runs the x86 cpuid and xgetbv instructions behind the CpuidSource interface, through one shared,
 * stateless object; on other processors xgetbv0 answers 0.
 */
#include "corelib/cpu_features_impl.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace qm::hw::impl {

namespace {

class ProcessorCpuid final : public CpuidSource {
public:
    CpuidRegisters cpuid(uint32 leaf, uint32 subleaf) const override {
        CpuidRegisters r;
#if defined(__x86_64__) || defined(__i386__)
        __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#else
        (void)leaf;
        (void)subleaf;
#endif
        return r;
    }

    uint64 xgetbv0() const override {
#if defined(__x86_64__) || defined(__i386__)
        uint32 low = 0, high = 0;
        // The instruction faults unless the operating system has enabled XSAVE, so callers must
        // check the OSXSAVE bit of cpuid leaf 1 first.
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        return uint64(high) << 32 | low;
#else
        return 0;
#endif
    }
};

}  // namespace

const CpuidSource& processorCpuid() {
    static const ProcessorCpuid source;
    return source;
}

}  // namespace qm::hw::impl
