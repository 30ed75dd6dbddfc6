#include "sdk/colour/module/file_structure_check.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace qm::vessa_sdk::impl {

namespace {

constexpr uint32_t kExrMagic = 20000630;
// Version flags: several parts, each with a header, the list ended by an empty one.
constexpr uint32_t kMultiPart = 0x1000;

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t littleEndian(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

uint32_t bigEndian(const unsigned char* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

// Skips a NUL-terminated text; false at the end of the file. `length` receives its length.
bool skipText(std::ifstream& in, int64_t& length) {
    length = 0;
    for (char c; in.get(c); ++length)
        if (c == '\0') return true;
    return false;
}

// `in` is past the 8 bytes of the EXR file's start.
bool exrHeadersFit(std::ifstream& in, const unsigned char* start, int64_t fileSize,
                   std::string& error) {
    const bool multiPart = (littleEndian(start + 4) & kMultiPart) != 0;
    for (bool firstHeader = true;; firstHeader = false) {
        int64_t name = 0, type = 0;
        // An empty name ends a header; an empty header ends the list of several parts.
        for (bool empty = true;; empty = false) {
            if (!skipText(in, name)) return true;  // cut short: the reader reports it
            if (name == 0) {
                if (!multiPart || (empty && !firstHeader)) return true;
                break;
            }
            unsigned char size[4];
            if (!skipText(in, type) || !in.read(reinterpret_cast<char*>(size), sizeof size))
                return true;
            const int64_t stated = int32_t(littleEndian(size));
            if (stated < 0 || stated > fileSize - int64_t(in.tellg())) {
                error = "an attribute of the EXR header states " + std::to_string(stated) +
                        " bytes, more than the file holds";
                return false;
            }
            in.seekg(stated, std::ios::cur);
        }
    }
}

// `in` is past the PNG signature. Each chunk: its length and type, its data, a checksum.
bool pngChunksFit(std::ifstream& in, int64_t fileSize, std::string& error) {
    for (;;) {
        unsigned char head[8];
        if (!in.read(reinterpret_cast<char*>(head), sizeof head)) break;
        const int64_t end = int64_t(in.tellg()) + int64_t(bigEndian(head)) + 4;
        if (end > fileSize) break;
        if (head[4] == 'I' && head[5] == 'E' && head[6] == 'N' && head[7] == 'D') return true;
        in.seekg(end);
    }
    error = "the PNG file ends inside a chunk or before its IEND chunk";
    return false;
}

}  // namespace

bool fileStructureFits(const char* path, std::string& error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return true;  // the reader says why it cannot open it
    const int64_t fileSize = in.tellg();
    in.seekg(0);
    unsigned char start[8];
    if (!in.read(reinterpret_cast<char*>(start), sizeof start)) return true;
    if (littleEndian(start) == kExrMagic) return exrHeadersFit(in, start, fileSize, error);
    if (std::equal(start, start + 8, kPngSignature)) return pngChunksFit(in, fileSize, error);
    return true;
}

}  // namespace qm::vessa_sdk::impl
