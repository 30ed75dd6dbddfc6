/*
 * Checks feature detection first on made-up processors, then on the machine running the tests. A
 * fake source serves register values from a map; the tests fill in leaves and the extended control
 * register, run detectCpuFeatures and compare the flags and texts that result. The last two tests
 * use the public queries instead, which share one record for the whole process, and compare them
 * with /proc/cpuinfo and with each other.
 */
#include "corelib/cpu_features.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "corelib/cpu_features_impl.h"

namespace {

using qm::uint32;
using qm::uint64;
using qm::hw::impl::CpuFeatures;
using qm::hw::impl::CpuidRegisters;
using qm::hw::impl::detectCpuFeatures;

// A processor described leaf by leaf; leaves it does not list read as zeros.
class FakeCpu final : public qm::hw::impl::CpuidSource {
public:
    // Fills the two leaves that state how far the basic and extended ranges go. The vendor text
    // needs at least 12 characters and is split over EBX, EDX and ECX, the order in which
    // detection puts it together.
    FakeCpu(const char* vendor, uint32 highestBasic, uint32 highestExtended) {
        CpuidRegisters& leaf0 = leaves[0];
        leaf0.eax = highestBasic;
        std::memcpy(&leaf0.ebx, vendor, 4);
        std::memcpy(&leaf0.edx, vendor + 4, 4);
        std::memcpy(&leaf0.ecx, vendor + 8, 4);
        leaves[0x80000000u].eax = highestExtended;
    }

    CpuidRegisters cpuid(uint32 leaf, uint32 subleaf) const override {
        // The map is keyed by leaf alone, so a query for another subleaf would silently get the
        // registers of subleaf 0.
        EXPECT_EQ(subleaf, 0u);
        const auto it = leaves.find(leaf);
        return it == leaves.end() ? CpuidRegisters{} : it->second;
    }
    uint64 xgetbv0() const override {
        ++xgetbvCalls;
        return xcr0;
    }

    // Tests write here directly; indexing a leaf that is not there yet creates it with zeros.
    std::map<uint32, CpuidRegisters> leaves;
    uint64 xcr0 = 0;
    // Mutable because xgetbv0() is const but has to count its calls.
    mutable int xgetbvCalls = 0;
};

// The two leaf 1 ECX bits detection wants before it reads XCR0. Bit 28 also sets hwAVX.
constexpr uint32 kOsXsaveAndAvx = (1u << 27) | (1u << 28);

// Names the register by letter instead of sharing the detection tables, so an error in those
// tables is not repeated here.
struct BitCase {
    bool CpuFeatures::*flag;
    const char* name;
    uint32 leaf;
    char reg;  // 'b', 'c' or 'd'
    int bit;
};

// Where each flag lives, as the processor manuals place it.
const BitCase kBitCases[] = {
    {&CpuFeatures::hwMMX, "MMX", 1, 'd', 23},
    {&CpuFeatures::hwSSE, "SSE", 1, 'd', 25},
    {&CpuFeatures::hwSSE2, "SSE2", 1, 'd', 26},
    {&CpuFeatures::hwSSE3, "SSE3", 1, 'c', 0},
    {&CpuFeatures::hwSSSE3, "SSSE3", 1, 'c', 9},
    {&CpuFeatures::hwFMA3, "FMA3", 1, 'c', 12},
    {&CpuFeatures::hwSSE41, "SSE41", 1, 'c', 19},
    {&CpuFeatures::hwSSE42, "SSE42", 1, 'c', 20},
    {&CpuFeatures::hwAES, "AES", 1, 'c', 25},
    {&CpuFeatures::hwAVX, "AVX", 1, 'c', 28},
    {&CpuFeatures::hwRDRAND, "RDRAND", 1, 'c', 30},
    {&CpuFeatures::hwBMI1, "BMI1", 7, 'b', 3},
    {&CpuFeatures::hwAVX2, "AVX2", 7, 'b', 5},
    {&CpuFeatures::hwBMI2, "BMI2", 7, 'b', 8},
    {&CpuFeatures::hwMPX, "MPX", 7, 'b', 14},
    {&CpuFeatures::hwAVX512_F, "AVX512_F", 7, 'b', 16},
    {&CpuFeatures::hwAVX512_DQ, "AVX512_DQ", 7, 'b', 17},
    {&CpuFeatures::hwADX, "ADX", 7, 'b', 19},
    {&CpuFeatures::hwAVX512_IFMA, "AVX512_IFMA", 7, 'b', 21},
    {&CpuFeatures::hwAVX512_PF, "AVX512_PF", 7, 'b', 26},
    {&CpuFeatures::hwAVX512_ER, "AVX512_ER", 7, 'b', 27},
    {&CpuFeatures::hwAVX512_CD, "AVX512_CD", 7, 'b', 28},
    {&CpuFeatures::hwSHA, "SHA", 7, 'b', 29},
    {&CpuFeatures::hwAVX512_BW, "AVX512_BW", 7, 'b', 30},
    {&CpuFeatures::hwAVX512_VL, "AVX512_VL", 7, 'b', 31},
    {&CpuFeatures::hwPREFETCHWT1, "PREFETCHWT1", 7, 'c', 0},
    {&CpuFeatures::hwAVX512_VBMI, "AVX512_VBMI", 7, 'c', 1},
    {&CpuFeatures::hwIsX64, "IsX64", 0x80000001u, 'd', 29},
    {&CpuFeatures::hwABM, "ABM", 0x80000001u, 'c', 5},
    {&CpuFeatures::hwSSE4a, "SSE4a", 0x80000001u, 'c', 6},
    {&CpuFeatures::hwXOP, "XOP", 0x80000001u, 'c', 11},
    {&CpuFeatures::hwFMA4, "FMA4", 0x80000001u, 'c', 16},
};

// Returns a reference so that a test can set a bit in place. Any letter other than 'b' and 'c'
// selects EDX.
uint32& registerOf(CpuidRegisters& r, char reg) {
    return reg == 'b' ? r.ebx : reg == 'c' ? r.ecx : r.edx;
}

// Setting one bit sets its own flag and no other hardware flag.
TEST(CpuFeatures, EachBitSetsItsOwnFlag) {
    for (const BitCase& c : kBitCases) {
        SCOPED_TRACE(c.name);
        // A fresh processor for each case, with both highest leaves large enough for all three
        // detection tables to apply.
        FakeCpu cpu("GenuineIntel", 7, 0x80000001u);
        registerOf(cpu.leaves[c.leaf], c.reg) |= 1u << c.bit;
        const CpuFeatures features = detectCpuFeatures(cpu);
        // Flags are told apart by comparing member pointers. Two swapped rows in a detection table
        // would show up here as one flag missing and another set unexpectedly.
        for (const BitCase& other : kBitCases)
            EXPECT_EQ(features.*other.flag, other.flag == c.flag) << other.name;
    }
}

TEST(CpuFeatures, Leaf7FlagsNeedLeaf7) {
    // Leaf 7 is filled with ones below, but the highest basic leaf is 6, so none of those bits may
    // reach a flag.
    FakeCpu cpu("GenuineIntel", 6, 0x80000001u);
    cpu.leaves[1].ecx = kOsXsaveAndAvx;
    cpu.leaves[7] = {~0u, ~0u, ~0u, ~0u};
    cpu.xcr0 = 0xE7;
    const CpuFeatures f = detectCpuFeatures(cpu);
    EXPECT_TRUE(f.osAVX512);  // the system test does not look at leaf 7
    EXPECT_FALSE(f.hwAVX512_F);
    EXPECT_FALSE(f.canUseAVX512);
    for (const BitCase& c : kBitCases)
        if (c.leaf == 7) {
            EXPECT_FALSE(f.*c.flag) << c.name;
        }
    // AVX depends on leaf 1 and XCR0 only, so the ignored leaf 7 does not affect it.
    EXPECT_TRUE(f.canUseAVX);
}

TEST(CpuFeatures, ExtendedFlagsNeedExtendedLeaf) {
    // The highest extended leaf is one short of 0x80000001, so the ones stored there must be
    // ignored.
    FakeCpu cpu("AuthenticAMD", 1, 0x80000000u);
    cpu.leaves[0x80000001u] = {~0u, ~0u, ~0u, ~0u};
    const CpuFeatures f = detectCpuFeatures(cpu);
    EXPECT_FALSE(f.hwIsX64);
    EXPECT_FALSE(f.hwFMA4);
    // With nothing present the first list is empty, which leaves two spaces between "[+]" and
    // "[-]".
    EXPECT_EQ(qm::hw::impl::hwInfo(f),
              "x86 AMD [+]  [-] SSE4.1 SSE4.2 SSE4a AVX AVX2 AVX-512 FMA3 RDRAND");
}

TEST(CpuFeatures, AvxWithoutSystemSupport) {
    FakeCpu cpu("GenuineIntel", 7, 0x80000001u);
    cpu.leaves[1].ecx = kOsXsaveAndAvx;
    // 0x03 & 0x06 is 0x02: one of the two required state bits is missing, so the system half of
    // canUseAVX fails while the processor half holds.
    cpu.xcr0 = 0x03;  // x87 and SSE state only
    const CpuFeatures f = detectCpuFeatures(cpu);
    EXPECT_TRUE(f.hwAVX);
    EXPECT_FALSE(f.osAVX);
    EXPECT_FALSE(f.canUseAVX);
    EXPECT_EQ(qm::hw::impl::osInfo(f), "x64 Linux [-] AVX [-] AVX-512");
}

TEST(CpuFeatures, ExtendedControlRegisterReadOnlyWhenSystemEnabledXsave) {
    FakeCpu cpu("GenuineIntel", 7, 0x80000001u);
    cpu.leaves[1].ecx = 1u << 28;  // AVX, but no OSXSAVE: XGETBV would fault
    // This value would enable both system flags if it were used, so the false results below do not
    // come from an empty register.
    cpu.xcr0 = 0xE7;
    const CpuFeatures f = detectCpuFeatures(cpu);
    EXPECT_EQ(cpu.xgetbvCalls, 0);
    EXPECT_FALSE(f.osAVX);
    EXPECT_FALSE(f.osAVX512);
}

struct StateCase {
    uint64 xcr0;
    bool osAVX, osAVX512;
    const char* osInfo;
};

TEST(CpuFeatures, SystemStateMasks) {
    // Traced against the masks 0x06 and 0xE6: 0x07 holds only the first, 0xE7 holds both, 0x67 &
    // 0xE6 is 0x66 and fails the second, and 0xE3 & 0x06 is 0x02, which fails the first and with
    // it AVX-512.
    const StateCase cases[] = {
        {0x07, true, false, "x64 Linux [+] AVX [-] AVX-512"},
        {0xE7, true, true, "x64 Linux [+] AVX [+] AVX-512"},
        {0x67, true, false, "x64 Linux [+] AVX [-] AVX-512"},   // bit 7 missing
        {0xE3, false, false, "x64 Linux [-] AVX [-] AVX-512"},  // AVX state missing
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.xcr0);
        FakeCpu cpu("GenuineIntel", 7, 0x80000001u);
        cpu.leaves[1].ecx = kOsXsaveAndAvx;
        cpu.xcr0 = c.xcr0;
        const CpuFeatures f = detectCpuFeatures(cpu);
        // One read has to serve both system flags.
        EXPECT_EQ(cpu.xgetbvCalls, 1);
        EXPECT_EQ(f.osAVX, c.osAVX);
        EXPECT_EQ(f.osAVX512, c.osAVX512);
        EXPECT_EQ(qm::hw::impl::osInfo(f), c.osInfo);
    }
}

TEST(CpuFeatures, Vendors) {
    // A highest extended leaf of 0 keeps the extended table out. The temporary processor is gone
    // after this statement, which is fine because the record is returned by value.
    const CpuFeatures intel = detectCpuFeatures(FakeCpu("GenuineIntel", 1, 0));
    EXPECT_TRUE(intel.isIntel);
    EXPECT_FALSE(intel.isAMD);

    const CpuFeatures amd = detectCpuFeatures(FakeCpu("AuthenticAMD", 1, 0));
    EXPECT_TRUE(amd.isAMD);
    EXPECT_FALSE(amd.isIntel);

    // Another vendor: neither flag, its own text, and the hardware line says Intel.
    const CpuFeatures other = detectCpuFeatures(FakeCpu("CentaurHauls", 1, 0));
    EXPECT_FALSE(other.isAMD);
    EXPECT_FALSE(other.isIntel);
    EXPECT_EQ(other.vendor, "CentaurHauls");
    EXPECT_EQ(qm::hw::impl::hwInfo(other).left(9), "x86 Intel");
}

TEST(CpuFeatures, HardwareLineListsPresentThenAbsent) {
    FakeCpu cpu("AuthenticAMD", 7, 0x80000001u);
    // The expected names follow the order of the list in hwInfo, not the bit order: FMA3 is bit
    // 12, the lowest set here, yet comes last among the present ones.
    cpu.leaves[1].ecx = (1u << 19) | (1u << 28) | (1u << 12);  // SSE4.1, AVX, FMA3
    cpu.leaves[7].ebx = 1u << 16;                              // AVX-512 F
    cpu.leaves[0x80000001u].edx = 1u << 29;                    // long mode
    EXPECT_EQ(qm::hw::impl::hwInfo(detectCpuFeatures(cpu)),
              "x64 AMD [+] SSE4.1 AVX AVX-512 FMA3 [-] SSE4.2 SSE4a AVX2 RDRAND");
}

// ---- the machine running the tests ----

struct CpuInfo {
    std::string vendor;
    std::set<std::string> flags;
};

// If the file cannot be opened, the loop does not run and the result is empty, which makes the
// comparing test skip.
CpuInfo readProcCpuinfo() {
    CpuInfo info;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        // Blank lines separate the processors' blocks and have no colon.
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        // Keys are padded with tabs before the colon: "vendor_id\t" becomes "vendor_id". For a key
        // of blanks only, npos + 1 wraps to 0 and the whole key is erased.
        key.erase(key.find_last_not_of(" \t") + 1);
        std::istringstream values(line.substr(colon + 1));
        // The file repeats its block for each logical processor; the empty() checks keep the first
        // vendor and the first flag list.
        if (key == "vendor_id" && info.vendor.empty()) values >> info.vendor;
        if (key == "flags" && info.flags.empty())
            for (std::string flag; values >> flag;) info.flags.insert(flag);
    }
    return info;
}

struct KernelFlag {
    const char* name;  // as /proc/cpuinfo spells it
    // A plain function pointer, so each row can name a public query directly.
    bool (*query)();
    // The kernel may leave out a flag the processor reports (features it does not support or
    // that the hypervisor masks); the core set it always shows when present.
    bool mayBeHidden;
};

TEST(CpuFeatures, AgreeWithProcCpuinfo) {
    const CpuInfo info = readProcCpuinfo();
    if (info.flags.empty()) GTEST_SKIP() << "no /proc/cpuinfo flags on this machine";

    using namespace qm::hw;
    EXPECT_EQ(vendorString(), info.vendor.c_str());
    EXPECT_EQ(isAMD(), info.vendor == "AuthenticAMD");
    EXPECT_EQ(isIntel(), info.vendor == "GenuineIntel");

    // The kernel drops AVX and AVX-512 from its list when it does not save their state, so those
    // are compared with what can be used.
    const KernelFlag flags[] = {
        {"mmx", hwMMX, false},
        {"sse", hwSSE, false},
        {"sse2", hwSSE2, false},
        {"pni", hwSSE3, false},
        {"ssse3", hwSSSE3, false},
        {"fma", hwFMA3, false},
        {"sse4_1", hwSSE41, false},
        {"sse4_2", hwSSE42, false},
        {"aes", hwAES, false},
        {"avx", canUseAVX, false},
        {"avx512f", canUseAVX512, false},
        {"lm", hwIsX64, false},
        {"rdrand", hwRDRAND, true},
        {"bmi1", hwBMI1, true},
        {"avx2", hwAVX2, true},
        {"bmi2", hwBMI2, true},
        {"mpx", hwMPX, true},
        {"avx512dq", hwAVX512_DQ, true},
        {"adx", hwADX, true},
        {"avx512ifma", hwAVX512_IFMA, true},
        {"avx512pf", hwAVX512_PF, true},
        {"avx512er", hwAVX512_ER, true},
        {"avx512cd", hwAVX512_CD, true},
        {"sha_ni", hwSHA, true},
        {"avx512bw", hwAVX512_BW, true},
        {"avx512vl", hwAVX512_VL, true},
        {"prefetchwt1", hwPREFETCHWT1, true},
        {"avx512vbmi", hwAVX512_VBMI, true},
        {"abm", hwABM, true},
        {"sse4a", hwSSE4a, true},
        {"xop", hwXOP, true},
        {"fma4", hwFMA4, true},
    };
    for (const KernelFlag& flag : flags) {
        const bool listed = info.flags.count(flag.name) != 0;
        // For flags that may be hidden only one direction is tested: "rdrand" listed but not
        // detected fails, while detected but not listed passes. The others must agree both ways.
        if (flag.mayBeHidden)
            EXPECT_TRUE(!listed || flag.query()) << flag.name << " listed but not detected";
        else
            EXPECT_EQ(flag.query(), listed) << flag.name;
    }
    EXPECT_TRUE(osX64());
}

TEST(CpuFeatures, TextsOfThisMachine) {
    using namespace qm::hw;
    const qm::String os = osInfo();
    EXPECT_TRUE(os.startsWith("x64 Linux"));
    // The mark stands directly before its name, so this text appears only when the AVX-512 state
    // is enabled; the AVX mark cannot match it.
    EXPECT_EQ(os.contains(" [+] AVX-512"), osAVX512());
    const qm::String hw = hwInfo();
    EXPECT_TRUE(hw.startsWith(hwIsX64() ? "x64" : "x86"));
    EXPECT_EQ(hw.contains(" AMD "), isAMD());
    // AVX2 is in exactly one of the two lists, so its position relative to " [-] " tells which.
    // Neither "AVX" nor "AVX-512" contains "AVX2", so the search cannot stop at them.
    EXPECT_EQ(hw.find("AVX2") < hw.find(" [-] "), hwAVX2());
}

}  // namespace
