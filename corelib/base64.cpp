/*
 * Encodes a block of bytes as base64 text, three bytes at a time.
 */
#include "corelib/base64.h"

#include <string>

namespace qm {

String base64Encode(const void* data, uint64 size) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (uint64 i = 0; i < size; i += 3) {
        const uint64 left = size - i;
        // Missing bytes count as zero and their characters become "=": "f" is 0x660000, whose top
        // six bits 25 and next six 32 give "Zg", then "==".
        const uint32 group = uint32(bytes[i]) << 16 | (left > 1 ? uint32(bytes[i + 1]) << 8 : 0) |
                             (left > 2 ? uint32(bytes[i + 2]) : 0);
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return String(out.data(), out.size());
}

}  // namespace qm
