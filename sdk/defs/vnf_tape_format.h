// The pre-parsed form of a definition document: its JSON tree written out value by value, so
// that reading it back needs no text scanning. Written at build time by the vnf_tape tool from
// the built-in document, read by readVnfTape. Header-only and free of the library's types: the
// tool that writes it is built before the library.
//
// Layout: the magic, the byte length of the text the tree was parsed from, then the root value.
// A value is one kind byte and its payload; numbers are in the build machine's byte order (the
// tape is made and read by the same build). A string is its length and its bytes; an array is
// its count and its values; an object is its count and, per member, its key as a string without
// kind byte, then its value, in the tree's member order. Lengths and counts fit 32 bits and are
// written seven bits a byte, low bits first, the high bit marking a byte that is not the last:
// most take one byte, which keeps the tape, and its inflation, small.
#pragma once

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

namespace qm::vessa_sdk::impl::vnf_tape {

inline constexpr char kMagic[8] = {'V', 'N', 'F', 'T', 'A', 'P', 'E', '1'};

enum Kind : unsigned char {
    kNull = 0,
    kFalse = 1,
    kTrue = 2,
    kInteger = 3,   // int64
    kUnsigned = 4,  // uint64
    kReal = 5,      // double
    kString = 6,
    kArray = 7,
    kObject = 8,
};

template <class T>
void append(std::string& out, T number) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &number, sizeof(T));
    out.append(bytes, sizeof(T));
}

inline void appendCount(std::string& out, std::uint32_t count) {
    for (; count >= 0x80; count >>= 7) out += char(0x80 | (count & 0x7f));
    out += char(count);
}

inline void appendText(std::string& out, const std::string& text) {
    appendCount(out, std::uint32_t(text.size()));
    out += text;
}

// Appends one value and everything below it. Texts and counts beyond 32 bits do not occur in a
// definition document; the caller checks the tree's sizes with fitsTape.
inline void appendValue(std::string& out, const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::boolean:
            out += char(value.get<bool>() ? kTrue : kFalse);
            return;
        case Type::number_integer:
            out += char(kInteger);
            append(out, value.get<std::int64_t>());
            return;
        case Type::number_unsigned:
            out += char(kUnsigned);
            append(out, value.get<std::uint64_t>());
            return;
        case Type::number_float:
            out += char(kReal);
            append(out, value.get<double>());
            return;
        case Type::string:
            out += char(kString);
            appendText(out, value.get_ref<const std::string&>());
            return;
        case Type::array:
            out += char(kArray);
            appendCount(out, std::uint32_t(value.size()));
            for (const nlohmann::json& element : value) appendValue(out, element);
            return;
        case Type::object:
            out += char(kObject);
            appendCount(out, std::uint32_t(value.size()));
            for (const auto& [key, member] : value.items()) {
                appendText(out, key);
                appendValue(out, member);
            }
            return;
        default:
            out += char(kNull);
            return;
    }
}

// Whether every text and list of the tree fits the tape's 32-bit lengths.
inline bool fitsTape(const nlohmann::json& value) {
    constexpr std::uint64_t kLimit = 0xffffffffu;
    if (value.is_string()) return value.get_ref<const std::string&>().size() <= kLimit;
    if (!value.is_structured()) return true;
    if (value.size() > kLimit) return false;
    for (const auto& [key, member] : value.items())
        if (key.size() > kLimit || !fitsTape(member)) return false;
    return true;
}

// The whole tape of a document parsed from a text of `textLength` bytes.
inline std::string writeTape(const nlohmann::json& document, std::uint64_t textLength) {
    std::string out(kMagic, sizeof(kMagic));
    append(out, textLength);
    appendValue(out, document);
    return out;
}

}  // namespace qm::vessa_sdk::impl::vnf_tape
