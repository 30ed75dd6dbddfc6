/*
 * Turns raw CPUID and XGETBV output into a record of feature flags and answers the public queries
 * from it. Detection reads registers through a source object, copies single bits into flags by
 * walking tables, then joins what the processor has with the register state the system saves to
 * get the two canUse flags. The public functions go through features(), which runs detection on
 * the real processor at first use and keeps the result. The text builders in impl take a record as
 * argument, so they work just as well on one detected from a substitute source.
 */
#include "corelib/cpu_features.h"

#include <cstring>

#include "corelib/cpu_features_impl.h"

namespace qm::hw {

namespace impl {

namespace {

enum Register { EBX, ECX, EDX };

// One feature bit of one CPUID leaf.
struct FeatureBit {
    // A pointer to member lets one loop write any flag of the record: bit 5 of EBX in leaf 7 lands
    // in hwAVX2.
    bool CpuFeatures::*flag;
    Register reg;
    int bit;
};

constexpr FeatureBit kLeaf1Bits[] = {
    {&CpuFeatures::hwMMX, EDX, 23},    {&CpuFeatures::hwSSE, EDX, 25},
    {&CpuFeatures::hwSSE2, EDX, 26},   {&CpuFeatures::hwSSE3, ECX, 0},
    {&CpuFeatures::hwSSSE3, ECX, 9},   {&CpuFeatures::hwFMA3, ECX, 12},
    {&CpuFeatures::hwSSE41, ECX, 19},  {&CpuFeatures::hwSSE42, ECX, 20},
    {&CpuFeatures::hwAES, ECX, 25},    {&CpuFeatures::hwAVX, ECX, 28},
    {&CpuFeatures::hwRDRAND, ECX, 30},
};

constexpr FeatureBit kLeaf7Bits[] = {
    {&CpuFeatures::hwBMI1, EBX, 3},        {&CpuFeatures::hwAVX2, EBX, 5},
    {&CpuFeatures::hwBMI2, EBX, 8},        {&CpuFeatures::hwMPX, EBX, 14},
    {&CpuFeatures::hwAVX512_F, EBX, 16},   {&CpuFeatures::hwAVX512_DQ, EBX, 17},
    {&CpuFeatures::hwADX, EBX, 19},        {&CpuFeatures::hwAVX512_IFMA, EBX, 21},
    {&CpuFeatures::hwAVX512_PF, EBX, 26},  {&CpuFeatures::hwAVX512_ER, EBX, 27},
    {&CpuFeatures::hwAVX512_CD, EBX, 28},  {&CpuFeatures::hwSHA, EBX, 29},
    {&CpuFeatures::hwAVX512_BW, EBX, 30},  {&CpuFeatures::hwAVX512_VL, EBX, 31},
    {&CpuFeatures::hwPREFETCHWT1, ECX, 0}, {&CpuFeatures::hwAVX512_VBMI, ECX, 1},
};

constexpr FeatureBit kExtendedLeaf1Bits[] = {
    {&CpuFeatures::hwIsX64, EDX, 29}, {&CpuFeatures::hwABM, ECX, 5},
    {&CpuFeatures::hwSSE4a, ECX, 6},  {&CpuFeatures::hwXOP, ECX, 11},
    {&CpuFeatures::hwFMA4, ECX, 16},
};

// Overwrites each listed flag with its bit, clearing as well as setting; flags outside the table
// keep their value. N is deduced from the table, so a new row needs no count.
template <size_t N>
void setFlags(CpuFeatures& features, const CpuidRegisters& regs, const FeatureBit (&bits)[N]) {
    for (const FeatureBit& b : bits) {
        const uint32 value = b.reg == EBX ? regs.ebx : b.reg == ECX ? regs.ecx : regs.edx;
        features.*b.flag = (value >> b.bit) & 1;
    }
}

// Extended control register 0: SSE and AVX state (bits 1, 2); AVX-512 opmask and upper
// register state (bits 5, 6, 7).
constexpr uint64 kAvxState = 0x06;
// 0x06 plus 0xE0 (bits 5, 6 and 7), so this mask includes the AVX state.
constexpr uint64 kAvx512State = 0xE6;

constexpr uint32 kOsXsaveBit = 1u << 27;
constexpr uint32 kAvxBit = 1u << 28;

}  // namespace

CpuFeatures detectCpuFeatures(const CpuidSource& source) {
    CpuFeatures features;
    features.osX64 = true;

    // XGETBV faults unless the system has enabled XSAVE, so it runs only after that check.
    const CpuidRegisters leaf1 = source.cpuid(1, 0);
    if ((leaf1.ecx & kOsXsaveBit) && (leaf1.ecx & kAvxBit)) {
        const uint64 xcr0 = source.xgetbv0();
        // Comparing with the whole mask requires both bits: an XCR0 of 0x03 gives 0x02, not 0x06,
        // and osAVX stays false.
        features.osAVX = (xcr0 & kAvxState) == kAvxState;
        features.osAVX512 = features.osAVX && (xcr0 & kAvx512State) == kAvx512State;
    }

    const CpuidRegisters leaf0 = source.cpuid(0, 0);
    char vendor[12];
    // The vendor text is spread over EBX, EDX and ECX in that order: "Genu", "ineI", "ntel". The
    // array has no terminator, so its length is passed explicitly below.
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    features.vendor = String(vendor, sizeof vendor);
    features.isIntel = std::memcmp(vendor, "GenuineIntel", 12) == 0;
    features.isAMD = std::memcmp(vendor, "AuthenticAMD", 12) == 0;

    const uint32 highestBasicLeaf = leaf0.eax;
    const uint32 highestExtendedLeaf = source.cpuid(0x80000000u, 0).eax;
    if (highestBasicLeaf >= 1) setFlags(features, leaf1, kLeaf1Bits);
    // A processor may answer a leaf above its highest with unrelated data, so the flags of such a
    // leaf keep their false defaults instead.
    if (highestBasicLeaf >= 7) setFlags(features, source.cpuid(7, 0), kLeaf7Bits);
    if (highestExtendedLeaf >= 0x80000001u)
        setFlags(features, source.cpuid(0x80000001u, 0), kExtendedLeaf1Bits);

    // Must follow the tables, which fill the hw flags. AVX instructions fault if the system has
    // not enabled their state, so hwAVX alone is not enough.
    features.canUseAVX = features.hwAVX && features.osAVX;
    features.canUseAVX512 = features.hwAVX512_F && features.osAVX512;
    return features;
}

String hwInfo(const CpuFeatures& f) {
    const struct {
        const char* name;
        bool present;
    } listed[] = {{"SSE4.1", f.hwSSE41}, {"SSE4.2", f.hwSSE42}, {"SSE4a", f.hwSSE4a},
                  {"AVX", f.hwAVX},      {"AVX2", f.hwAVX2},    {"AVX-512", f.hwAVX512_F},
                  {"FMA3", f.hwFMA3},    {"RDRAND", f.hwRDRAND}};
    String present, absent;
    for (const auto& feature : listed) {
        String& list = feature.present ? present : absent;
        // The space goes before every name but the first, so an empty list adds nothing to the
        // text.
        if (!list.isEmpty()) list << ' ';
        list << feature.name;
    }
    String text(f.hwIsX64 ? "x64" : "x86");
    text << (f.isAMD ? " AMD" : " Intel") << " [+] " << present << " [-] " << absent;
    return text;
}

String osInfo(const CpuFeatures& f) {
    String text(f.osX64 ? "x64" : "x86");
    text << " Linux" << (f.osAVX ? " [+] " : " [-] ") << "AVX" << (f.osAVX512 ? " [+] " : " [-] ")
         << "AVX-512";
    return text;
}

}  // namespace impl

namespace {

// Filled by the first query of any thread; never destroyed, never changed.
const impl::CpuFeatures& features() {
    // Initialisation of a local static runs once even when threads race here. The record is never
    // deleted, so queries still work while other static objects are being destroyed.
    static const impl::CpuFeatures* const record =
        new impl::CpuFeatures(impl::detectCpuFeatures(impl::processorCpuid()));
    return *record;
}

}  // namespace

// Defines the public query that returns the field of the same name. The two canUse flags are not
// in QM_CPU_FEATURE_FLAGS and are therefore added by hand.
#define QM_CPU_FEATURE_QUERY(name) \
    bool name() {                  \
        return features().name;    \
    }
QM_CPU_FEATURE_FLAGS(QM_CPU_FEATURE_QUERY)
QM_CPU_FEATURE_QUERY(canUseAVX)
QM_CPU_FEATURE_QUERY(canUseAVX512)
#undef QM_CPU_FEATURE_QUERY

String vendorString() {
    return features().vendor;
}
String hwInfo() {
    return impl::hwInfo(features());
}
String osInfo() {
    return impl::osInfo(features());
}

}  // namespace qm::hw
