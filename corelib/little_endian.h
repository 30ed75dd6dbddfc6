#pragma once

#include <bit>
#include <cstring>

#include "corelib/types.h"

namespace qm::impl {

// Every binary number in the system's files is little-endian, whatever the host: bytes are
// assembled by shifts, never by copying the host's representation. Unrolled, the shifts of a
// fixed width compile to one store or one load on a little-endian host.
inline void storeLittleEndian(uint64 value, unsigned char* out, int bytes) {
#pragma GCC unroll 8
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint64 loadLittleEndian(const unsigned char* in, int bytes) {
    uint64 value = 0;
#pragma GCC unroll 8
    for (int i = 0; i < bytes; ++i) value |= uint64(in[i]) << (8 * i);
    return value;
}

// `count` doubles from their file bytes. A little-endian host holds the file's bytes as they
// are: one copy, not a shift and an or for each byte of each component.
inline void loadLittleEndianDoubles(const unsigned char* in, double* out, uint64 count) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, in, count * sizeof(double));
    } else {
        for (uint64 i = 0; i < count; ++i)
            out[i] =
                std::bit_cast<double>(loadLittleEndian(in + i * sizeof(double), sizeof(double)));
    }
}

// `count` doubles as their file bytes, the other way round.
inline void storeLittleEndianDoubles(const double* in, unsigned char* out, uint64 count) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, in, count * sizeof(double));
    } else {
        for (uint64 i = 0; i < count; ++i)
            storeLittleEndian(std::bit_cast<uint64>(in[i]), out + i * sizeof(double),
                              sizeof(double));
    }
}

}  // namespace qm::impl
