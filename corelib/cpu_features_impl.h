#pragma once

#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::hw::impl {

// Every flag of the feature record, in record order.
#define QM_CPU_FEATURE_FLAGS(X)                                                                 \
    X(isAMD)                                                                                    \
    X(isIntel) X(osX64) X(osAVX) X(osAVX512) X(hwMMX) X(hwIsX64) X(hwABM) X(hwRDRAND) X(hwBMI1) \
        X(hwBMI2) X(hwADX) X(hwPREFETCHWT1) X(hwMPX) X(hwSSE) X(hwSSE2) X(hwSSE3) X(hwSSSE3)    \
            X(hwSSE41) X(hwSSE42) X(hwSSE4a) X(hwAES) X(hwSHA) X(hwAVX) X(hwXOP) X(hwFMA3)      \
                X(hwFMA4) X(hwAVX2) X(hwAVX512_F) X(hwAVX512_PF) X(hwAVX512_ER) X(hwAVX512_CD)  \
                    X(hwAVX512_VL) X(hwAVX512_BW) X(hwAVX512_DQ) X(hwAVX512_IFMA) X(hwAVX512_VBMI)

struct CpuFeatures {
    String vendor;
    bool canUseAVX = false;
    bool canUseAVX512 = false;
#define QM_CPU_FEATURE_FIELD(name) bool name = false;
    QM_CPU_FEATURE_FLAGS(QM_CPU_FEATURE_FIELD)
#undef QM_CPU_FEATURE_FIELD
};

struct CpuidRegisters {
    uint32 eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Where detection reads the processor from; tests pass a processor of their own.
class CpuidSource {
public:
    virtual CpuidRegisters cpuid(uint32 leaf, uint32 subleaf) const = 0;
    // Extended control register 0. Only called when the system has enabled XSAVE.
    virtual uint64 xgetbv0() const = 0;

protected:
    ~CpuidSource() = default;
};

// The processor this code runs on (all zeros on a processor without CPUID).
const CpuidSource& processorCpuid();

CpuFeatures detectCpuFeatures(const CpuidSource& source);
String hwInfo(const CpuFeatures& features);
String osInfo(const CpuFeatures& features);

}  // namespace qm::hw::impl
