// The literal values of the text scene format: scalars, vector literals and buffers.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "corelib/compression.h"
#include "corelib/log.h"
#include "corelib/math_types.h"
#include "corelib/string_impl.h"
#include "corelib/string_io_numbers.h"
#include "sdk/defs/vnf_keywords.h"
#include "sdk/files/vsa_reader.h"
#include "sdk/model/input.h"

namespace qm::vessa_sdk::impl {

namespace {

// The most a zlib stream can inflate per byte it holds.
constexpr uint64 kMaxInflationRatio = 1032;

// A vector keyword ("vec3", "rgba"): its kind, or Null for any other word.
AttrType vectorKeyword(const String& lower) {
    const AttrType type = attrTypeFromKeyword(lower);
    return componentCount(type) >= 2 ? type : AttrType_Null;
}

// The buffer element keywords: the definition files' words and the two colour forms they lack.
DataType bufferKeyword(const String& lower) {
    if (lower == "argb8") return DataType::Argb8;
    if (lower == "colorref") return DataType::ColorRef;
    return dataTypeFromKeyword(lower);
}

// The list's numbers between its delimiters, which the lexer separated by single blanks.
std::string_view body(std::string_view list) {
    return list.size() < 2 ? std::string_view() : list.substr(1, list.size() - 2);
}

// Parts are a few characters each: a loop finds the blank after one sooner than a search call.
template <class Visit>
void forEachPart(std::string_view text, Visit visit) {
    while (!text.empty()) {
        size_t blank = 0;
        while (blank < text.size() && text[blank] != ' ') ++blank;
        if (!visit(text.substr(0, blank))) return;
        if (blank == text.size()) return;
        text.remove_prefix(blank + 1);
    }
}

uint64 partCount(std::string_view text) {
    uint64 count = 0;
    forEachPart(text, [&](std::string_view) { return ++count, true; });
    return count;
}

enum class Parsed { Ok, Unreadable, TooLarge };

// An integer component: decimal digits, a sign where the type has one, suffix letters ignored.
template <class T>
Parsed parseInteger(std::string_view part, void* place) {
    T value{};
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error == std::errc::result_out_of_range) return Parsed::TooLarge;
    if (error != std::errc() || end == part.data()) return Parsed::Unreadable;
    for (const char* c = end; c != part.data() + part.size(); ++c) {
        if (!std::strchr("uUlL", *c)) return Parsed::Unreadable;
    }
    std::memcpy(place, &value, sizeof value);
    return Parsed::Ok;
}

// A whole number of at most 15 digits and its sign, as T: exact in a double, so T's rounding of
// it is the decimal reading's.
template <class T>
bool readWholeNumber(std::string_view part, T& value) {
    constexpr size_t kExactDigits = 15;
    const bool negative = !part.empty() && part.front() == '-';
    if (negative) part.remove_prefix(1);
    uint64 digits = 0;
    if (part.size() > kExactDigits || !qm::impl::readPlainDecimal(part, digits)) return false;
    value = negative ? -T(digits) : T(digits);
    return true;
}

// A real component, read to the nearest value of its own width; beyond the range it becomes an
// infinity or zero as every real of the scene texts does. Whole numbers, the most common
// components, skip the decimal reading.
template <class T>
Parsed parseReal(std::string_view part, void* place) {
    T value{};
    if (readWholeNumber(part, value)) {
        std::memcpy(place, &value, sizeof value);
        return Parsed::Ok;
    }
    const char* const last = part.data() + part.size();
    const auto [end, error] = std::from_chars(part.data(), last, value);
    if (error != std::errc() || (end != last && std::string_view(end, size_t(last - end)) != "f")) {
        if (!String::parse(qm::impl::fromBytes(part), value)) return Parsed::Unreadable;
    }
    std::memcpy(place, &value, sizeof value);
    return Parsed::Ok;
}

// The list's first `wanted` components (surplus ones are ignored), counted in `read`; false at
// the first unreadable one. Whole numbers, nearly every component of a transform, are read in
// the pass that finds their ends.
bool readComponents(std::string_view list, double* components, int wanted, int& read) {
    constexpr ptrdiff_t kExactDigits = 15;
    const char* c = list.data();
    const char* const end = c + list.size();
    while (c != end && read < wanted) {
        // Most components of a transform are one digit.
        if (const unsigned digit = unsigned(*c) - '0';
            digit < 10 && (c + 1 == end || c[1] == ' ')) {
            components[read++] = double(digit);
            c += c + 1 == end ? 1 : 2;
            continue;
        }
        const char* const start = c;
        const bool negative = *c == '-';
        c += negative;
        const char* const firstDigit = c;
        uint64 digits = 0;
        for (unsigned digit; c != end && (digit = unsigned(*c) - '0') < 10; ++c)
            digits = digits * 10 + digit;
        const ptrdiff_t digitCount = c - firstDigit;
        if ((c == end || *c == ' ') && digitCount > 0 && digitCount <= kExactDigits) {
            // From a signed integer, which converts in one instruction; "-0" keeps its sign.
            const double magnitude = double(int64(digits));
            components[read++] = negative ? -magnitude : magnitude;
        } else {
            while (c != end && *c != ' ') ++c;
            if (parseReal<double>({start, size_t(c - start)}, &components[read++]) != Parsed::Ok)
                return false;
        }
        c += c != end;
    }
    return true;
}

// A matrix's components go into its block in one copy (component k is its m[k]), not one call
// each.
template <class Matrix>
void setMatrix(Value& value, const double* components, bool (Value::*store)(Matrix)) {
    Matrix matrix;
    std::copy_n(components, std::size(matrix.m), matrix.m);
    (value.*store)(matrix);
}

// The `count` components of the value's kind.
void setComponents(Value& value, const double* components, int count) {
    if (value.type() == AttrType_Mat4) return setMatrix(value, components, &Value::setMat4);
    if (value.type() == AttrType_Mat3) return setMatrix(value, components, &Value::setMat3);
    for (int k = 0; k < count; ++k) value.setComponent(k, components[k]);
}

using ComponentParser = Parsed (*)(std::string_view, void*);

ComponentParser componentParser(DataType component) {
    switch (component) {
        case DataType::Char:
            return parseInteger<signed char>;
        case DataType::Int16:
            return parseInteger<int16_t>;
        case DataType::Int32:
            return parseInteger<int32_t>;
        case DataType::Int64:
            return parseInteger<int64_t>;
        case DataType::Byte:
            return parseInteger<unsigned char>;
        case DataType::UInt16:
            return parseInteger<uint16_t>;
        case DataType::UInt32:
            return parseInteger<uint32_t>;
        case DataType::UInt64:
            return parseInteger<uint64_t>;
        case DataType::Float:
            return parseReal<float>;
        case DataType::Double:
            return parseReal<double>;
        default:
            return nullptr;
    }
}

}  // namespace

bool VsaReader::readScalar(VsaAssignment& statement) {
    const Token& token = peek(1);
    Value& value = statement.value;
    switch (token.kind) {
        case TokenKind::True:
        case TokenKind::False:
            value = Value(AttrType_Bool);
            value.setBool(token.kind == TokenKind::True);
            break;
        case TokenKind::Int: {
            const bool unsignedNumber = token.text.ends_with('u');
            value = Value(unsignedNumber ? AttrType_UInt : AttrType_Int);
            uint64 u = 0;
            int64 i = 0;
            const String& text = m_texts.of(token.text);
            const bool ok = unsignedNumber ? String::parse(text, u, String::Decimal)
                                           : String::parse(text, i, String::Decimal);
            statement.keepValueToken(token);
            next();
            if (!ok) badToken("(scalar|buffer|reference)");
            unsignedNumber ? value.setUInt(u) : value.setInt(i);
            statement.scalar = true;
            return true;
        }
        case TokenKind::Real: {
            double real = 0;
            const bool ok = String::parse(m_texts.of(token.text), real);
            statement.keepValueToken(token);
            next();
            if (!ok) badToken("(scalar|buffer|reference)");
            value = Value(AttrType_Real);
            value.setReal(real);
            statement.scalar = true;
            return true;
        }
        case TokenKind::String: {
            const String text = qm::impl::fromBytes(token.text);
            value = Value(AttrType_String);
            value.setString(text.substring(1, text.len() - 2).unescape());
            break;
        }
        case TokenKind::Brace:
            value = Value(AttrType_Object);
            break;
        case TokenKind::Bracket:
            value = Value(AttrType_Array);
            break;
        case TokenKind::Id: {
            // The list first: most words are node names, which need no keyword test.
            if (peekKind(2) != TokenKind::Paren) return false;
            const AttrType type = vectorKind(token.text);
            if (type == AttrType_Null) return false;
            statement.keepValueToken(token);
            next();
            next();
            const int wanted = componentCount(type);
            double components[16] = {};
            int read = 0;
            const bool ok = readComponents(body(last().text), components, wanted, read);
            if (type == AttrType_Rgba && ok && read == 3) components[read++] = 1.0;
            if (!ok || read < wanted) badToken("(scalar|buffer|reference)");
            value = Value(type);
            setComponents(value, components, wanted);
            statement.scalar = true;
            return true;
        }
        default:
            return false;
    }
    statement.keepValueToken(token);
    next();
    statement.scalar = true;
    return true;
}

AttrType VsaReader::vectorKind(std::string_view word) {
    if (word != m_vectorWord) {
        m_vectorWord = word;
        m_vectorType = vectorKeyword(m_texts.of(word).toLower(true));
    }
    return m_vectorType;
}

bool VsaReader::readBuffer(VsaAssignment& statement) {
    if (peekKind(1) != TokenKind::Id || peekKind(2) != TokenKind::Bracket ||
        peekKind(3) != TokenKind::Brace) {
        return false;
    }
    const DataType type = bufferKeyword(m_texts.of(peek(1).text).toLower(true));
    if (type == DataType::Null) return false;
    next();
    statement.keepValueToken(last());
    next();
    const String bracket = qm::impl::fromBytes(last().text);
    next();
    // The brace list stays the last token taken until the statement ends: not copied.
    const std::string_view elements = last().text;
    statement.buffer = true;
    const char* keyword = statement.valueText.c_str();

    uint64 count = 0;
    if (!String::parse(bracket.trimChars("[]"), count, String::Decimal)) {
        fail("PARSE ERROR", String::format("invalid buffer element count: %s", bracket.buf()));
    }
    statement.value = Value(AttrType_Buffer);
    BufRef ref;
    ref.type = type;
    if (count == 0) {
        statement.value.setBuffer(ref);
        return true;
    }

    const uint64 elementSize = typeSize(type);
    const uint64 componentSize = typeElemSize(type);
    const uint64 componentsPerElement = elementSize / componentSize;
    const std::string_view text = body(elements);
    const bool compressed = componentSize == 1 && !text.empty() && text.front() == '.';
    // The elements the text can hold: a block inflates at most so far, numbers are counted. A
    // count whose elements would leave more zero bytes than a few pages is refused before
    // anything is allocated for it.
    const uint64 written = compressed ? text.size() / 2 * kMaxInflationRatio / elementSize
                                      : partCount(text) / componentsPerElement;
    uint64 byteSize = 0;
    if (__builtin_mul_overflow(count, elementSize, &byteSize) ||
        (count > written && (count - written) > kMaxZeroFilledBufferBytes / elementSize)) {
        fail("PARSE ERROR", String::format("invalid buffer element count: %s", bracket.buf()));
    }
    auto* data = static_cast<unsigned char*>(std::calloc(byteSize + Value::kBufferSlack, 1));
    if (!data) {
        fail("PARSE ERROR", String::format("invalid buffer element count: %s", bracket.buf()));
    }
    ref.ptr = data;
    ref.count = count;
    ref.takeOwnership = true;
    statement.value.setBuffer(ref);  // the value owns the block from here on

    if (compressed) {
        String error;
        const ds::Vector<unsigned char> bytes = decompress(
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), error, byteSize);
        if (!error.isEmpty()) fail("PARSE ERROR", error);
        std::memcpy(data, bytes.data(), byteSize);
        return true;
    }

    const ComponentParser parse = componentParser(typeElemType(type));
    const uint64 capacity = count * componentsPerElement;
    uint64 index = 0;
    bool unreadable = false;
    forEachPart(text, [&](std::string_view part) {
        const Parsed parsed =
            index < capacity ? parse(part, data + index * componentSize) : Parsed::TooLarge;
        if (parsed == Parsed::TooLarge) {
            fail("BUFFER ERROR",
                 String::format("Cannot add %s @ index %lld of %s[%lld].",
                                qm::impl::fromBytes(part).buf(), static_cast<long long>(index),
                                keyword, static_cast<long long>(count)));
        }
        unreadable |= parsed == Parsed::Unreadable;
        ++index;
        return true;
    });
    if (unreadable) fail("PARSE ERROR", String::format("Failed to read '%s' buffer.", keyword));
    if (index < capacity) {
        logWarning("Too few elements (%lld) for %s[%lld] buffer, remainder set to zero.",
                   static_cast<long long>(index / componentsPerElement), keyword,
                   static_cast<long long>(count));
    }
    return true;
}

}  // namespace qm::vessa_sdk::impl
