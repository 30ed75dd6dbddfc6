// The definition image: the finished built-in definition set (every definition with its inputs,
// outputs, descriptions and layout) written out at build time by tools/defs_image, so that the
// first scene of a process builds the set from it instead of parsing the text. Internal to the
// image's writer and reader.
//
// Layout: the magic, the version, the byte size and the digest (zlib's CRC-32) of the text the
// set was parsed from, then five tables, each a count and its entries: the strings, the built-in
// library's record (its eight texts, no count), the descriptions, the layout trees and the
// definitions. Counts, lengths, kinds and indexes are written seven bits a byte, low bits first,
// the high bit marking a byte that is not the last; a signed number is folded first (0, -1, 1,
// -2, ...); a 64-bit word is its eight bytes, low byte first. A string is an index into the
// string table, whose first entry is the empty text.
#pragma once

#include <cstring>
#include <string>

#include "corelib/types.h"
#include "sdk/api/attr_type.h"

namespace qm::vessa_sdk::impl::defs_image {

inline constexpr char kMagic[8] = {'V', 'S', 'D', 'E', 'F', 'I', 'M', 'G'};
// Raised whenever what the image holds, or how, changes.
inline constexpr uint64 kVersion = 1;
// The deepest tree of inputs or of layout entries the reader follows.
inline constexpr int kMaxDepth = 64;

// A description reference: none, the shared blank description of a kind (AttrInfo::blank), or an
// entry of the description table.
inline constexpr uint64 kNoInfo = 0;
inline constexpr uint64 kFirstBlankInfo = 1;
inline constexpr uint64 kFirstTableInfo = kFirstBlankInfo + kAttrTypeCount;

// What a definition's flags byte says.
enum DefinitionFlag : unsigned {
    kAbstract = 1u << 0,
    kInternal = 1u << 1,
    kDirty = 1u << 2,
    kHasTexts = 1u << 3,  // its labels, helps and icon follow
};
inline constexpr unsigned kAllDefinitionFlags = kAbstract | kInternal | kDirty | kHasTexts;

// A value's payload words that are written as they are: all five, except the pointer word of the
// kinds whose pointer word holds data of their own (written in their own way after the words).
inline bool pointerWordIsData(AttrType kind) {
    return kind == AttrType_Mat3 || kind == AttrType_Mat4 || kind == AttrType_String ||
           kind == AttrType_Node || kind == AttrType_Buffer || kind == AttrType_Array ||
           kind == AttrType_Object;
}

inline void appendNumber(std::string& out, uint64 number) {
    for (; number >= 0x80; number >>= 7) out += char(0x80 | (number & 0x7f));
    out += char(number);
}

inline void appendSigned(std::string& out, int64 number) {
    appendNumber(out, (uint64(number) << 1) ^ uint64(number >> 63));
}

inline void appendWord(std::string& out, uint64 word) {
    for (int i = 0; i < 8; ++i) out += char((word >> (8 * i)) & 0xff);
}

inline void appendReal(std::string& out, double value) {
    uint64 word = 0;
    std::memcpy(&word, &value, sizeof word);
    appendWord(out, word);
}

}  // namespace qm::vessa_sdk::impl::defs_image
