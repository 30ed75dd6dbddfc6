// The three text forms of a Value: the description of messages and undo lists, the literal of
// scene text, and the value's part of an input's structural hash.
#include <cinttypes>

#include "corelib/hash.h"
#include "corelib/string_io.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/values/real_to_integer.h"
#include "sdk/values/value.h"
#include "sdk/values/value_elements.h"

namespace qm::vessa_sdk::impl {
namespace {

using interfaces::INode;

// The pointer word is read without looking at the tag, so callers pick the kind first. For a
// String the result must end in a zero, since its length is not passed on; for a Buffer it is the
// start of raw bytes, and hash() takes the length from kByteSizeWord.
const char* text(const Value& value) {
    return reinterpret_cast<const char*>(value.payload[Value::kPointerWord]);
}

INode* node(const Value& value) {
    return reinterpret_cast<INode*>(value.payload[Value::kPointerWord]);
}

// Holds for Buffer only. An Array keeps an AttrType in the same word, which describe() casts on
// its own.
DataType elementDataType(const Value& value) {
    return static_cast<DataType>(value.payload[Value::kElementTypeWord]);
}

// The components of the component kinds as numbers, joined by single spaces; the colour of a
// description shows r, g and b as 0 to 255, wrapped to eight bits.
String componentsText(const Value& value, bool colorBytes) {
    const int count = colorBytes ? 3 : componentCount(value.tag);
    StringIO out;
    for (int i = 0; i < count; ++i) {
        if (i) out << ' ';
        // A component of 1.0 shows as 255, while 2.0 gives 510, whose low eight bits show as 254.
        if (colorBytes)
            out << String::format(realToUInt(value.component(i) * 255.0) & 0xFFu);
        else
            out << String::format(value.component(i));
    }
    return out.str();
}

// The literal's body, before its kind's suffix or wrapping.
String literalBody(const Value& value) {
    switch (value.tag) {
        case AttrType_Null:
            return "null";
        case AttrType_Bool:
            return String::format(value.payload[0] != 0);
        case AttrType_Int:
            // The word is unsigned, so the cast brings the sign back: a word with all bits set
            // prints as -1.
            return String::format(static_cast<int64>(value.payload[0]));
        case AttrType_UInt:
            return String::format(value.payload[0]);
        case AttrType_String:
            return String("\"") + String(text(value)).escape() + "\"";
        case AttrType_Node:
            // A null node reads the same as a value of kind Null; only the hash, which starts from
            // the kind, keeps them apart.
            return node(value) ? node(value)->id() : String("null");
        case AttrType_Buffer: {
            BufRef elements;
            value.getBuffer(elements);
            StringIO out;
            // The lower-case name is a temporary that lives until the end of this statement, so
            // its buf() stays valid during print but must not be kept.
            out.print("%s[%" PRIu64 "]{", String(dataTypeName(elements.type)).toLower(true).buf(),
                      elements.count);
            out.write(StringIO(elements, true)).write("}");
            return out.str();
        }
        default:
            // Kinds without components give an empty string, which toLiteral() hands back
            // unchanged.
            return componentCount(value.tag) ? componentsText(value, false) : String();
    }
}

}  // namespace

String Value::describe() const {
    switch (tag) {
        case AttrType_Null:
            return "null";
        case AttrType_String:
            return String(text(*this));
        case AttrType_Rgba:
            return componentsText(*this, true);
        case AttrType_Buffer:
            return String::format("Buffer(type=%s, count=%" PRIu64 ")",
                                  dataTypeName(elementDataType(*this)), payload[kCountWord]);
        case AttrType_Array:
            return String::format("Array(type=%s, count=%" PRIu64 ")",
                                  attrTypeName(static_cast<AttrType>(payload[kElementTypeWord])),
                                  payload[kCountWord]);
        case AttrType_Object:
            return String::format("Object(inputs=%" PRIu64 ")", payload[kCountWord]);
        default:
            // Tags outside the enum are caught here, before literalBody() could turn them into an
            // empty description.
            if (tag < AttrType_Null || tag > AttrType_Object) return "Unknown attr type";
            return literalBody(*this);
    }
}

String Value::toLiteral() const {
    const String body = literalBody(*this);
    // Leaves before a suffix is added, so an empty body never becomes a lone "u" or "f".
    if (body.isEmpty()) return body;
    if (tag == AttrType_UInt) return body.endsWith("u") ? body : body + "u";
    if (tag == AttrType_Real) return body.endsWith("f") ? body : body + "f";
    // Relies on the enum keeping the vector and matrix kinds together from Vec2 to Mat4; a new
    // kind placed between them gets this wrapping too.
    if (tag >= AttrType_Vec2 && tag <= AttrType_Mat4)
        return String::format("%s(%s)", String(attrTypeName(tag)).toLower(true).buf(), body.buf());
    return body;
}

namespace {

// The hash of the kind's number written out, made once per kind: every value hashed starts
// with one.
uint64 kindHash(AttrType kind) {
    // Built on the first call, which the language makes safe across threads, and never freed, so
    // hashing still works while other statics are being destroyed.
    static const auto* const hashes = [] {
        auto* table = new uint64[kAttrTypeCount];
        for (int32 i = 0; i < kAttrTypeCount; ++i) table[i] = String::format(int(i)).hash();
        return table;
    }();
    // A tag outside the table is hashed by the same formula, so the bounds check changes the cost
    // and not the result.
    return kind >= 0 && kind < kAttrTypeCount ? hashes[kind]
                                              : String::format(static_cast<int>(kind)).hash();
}

}  // namespace

// Starting from the kind separates values whose text is equal, such as Int 1 and UInt 1, which
// both have the body "1".
uint64 Value::hash(const StringVector& excludedTypes) const {
    uint64 h = kindHash(tag);
    switch (tag) {
        case AttrType_Null:
            break;
        case AttrType_String:
            h = hashCombine(h, String(text(*this)).hash());
            break;
        case AttrType_Node:
            // With no excluded types only the target's id counts; otherwise the target hashes
            // itself with the same list. A null node leaves the kind's hash as it is.
            if (INode* target = node(*this))
                h = hashCombine(
                    h, excludedTypes.empty() ? target->id().hash() : target->hash(excludedTypes));
            break;
        case AttrType_Buffer:
            // Count and element type matter beside the bytes: four elements of 4 bytes and two of
            // 8 can share the same 16 bytes.
            for (const int word : {kCountWord, kByteSizeWord, kElementTypeWord, kOffsetWord})
                h = hashCombine(h, String::format(payload[word]).hash());
            h = hashCombine(h, qm::hash(text(*this), payload[kByteSizeWord]));
            break;
        case AttrType_Array:
        case AttrType_Object: {
            for (uint64 i = 0; i < payload[kCountWord]; ++i) {
                const Input* element = elementAt(*this, i);
                // Zero means that the element contributes nothing, whether it is null or its own
                // hash came out as 0.
                const uint64 v = element ? elementHash(element, excludedTypes) : 0;
                if (v) h = hashCombine(h, v);
            }
            break;
        }
        default:
            // These kinds hash their unsuffixed literal text, so a change to number formatting in
            // literalBody() also changes hashes.
            if (tag > AttrType_Null && tag < AttrType_String)
                h = hashCombine(h, literalBody(*this).hash());
            break;
    }
    return h;
}

}  // namespace qm::vessa_sdk::impl
