#pragma once

#include "corelib/export.h"
#include "corelib/string.h"

// What the processor reports through CPUID and what the operating system enables through the
// extended control register. Detected once, on the first query; afterwards each query is a read.
namespace qm::hw {

QM_API bool isAMD();
QM_API bool isIntel();
QM_API bool osX64();
QM_API bool osAVX();     // the AVX register state is saved by the system
QM_API bool osAVX512();  // the AVX and AVX-512 register state is saved by the system
QM_API bool hwMMX();
QM_API bool hwIsX64();
QM_API bool hwABM();
QM_API bool hwRDRAND();
QM_API bool hwBMI1();
QM_API bool hwBMI2();
QM_API bool hwADX();
QM_API bool hwPREFETCHWT1();
QM_API bool hwMPX();
QM_API bool hwSSE();
QM_API bool hwSSE2();
QM_API bool hwSSE3();
QM_API bool hwSSSE3();
QM_API bool hwSSE41();
QM_API bool hwSSE42();
QM_API bool hwSSE4a();
QM_API bool hwAES();
QM_API bool hwSHA();
QM_API bool hwAVX();
QM_API bool hwXOP();
QM_API bool hwFMA3();
QM_API bool hwFMA4();
QM_API bool hwAVX2();
QM_API bool hwAVX512_F();
QM_API bool hwAVX512_PF();
QM_API bool hwAVX512_ER();
QM_API bool hwAVX512_CD();
QM_API bool hwAVX512_VL();
QM_API bool hwAVX512_BW();
QM_API bool hwAVX512_DQ();
QM_API bool hwAVX512_IFMA();
QM_API bool hwAVX512_VBMI();
QM_API bool canUseAVX();     // hwAVX() and osAVX()
QM_API bool canUseAVX512();  // hwAVX512_F() and osAVX512()

// The 12-character vendor identification, as read.
QM_API String vendorString();
// "x64 AMD [+] <present features> [-] <absent features>", over a fixed list of features.
QM_API String hwInfo();
// "x64 Linux [+] AVX [-] AVX-512" and the like: what the system enables.
QM_API String osInfo();

}  // namespace qm::hw
