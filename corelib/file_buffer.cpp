// Typed buffers in files: one-byte components as one byte run (optionally a raw file block),
// wider components as little-endian numbers or as space-separated text.
#include <algorithm>
#include <cstring>
#include <string>

#include "corelib/buf_ref.h"
#include "corelib/compression.h"
#include "corelib/data_type.h"
#include "corelib/file.h"
#include "corelib/file_impl.h"

namespace qm {

namespace {

// The element layout of a checked reference.
struct Layout {
    unsigned char* base;
    uint64 count;
    uint64 typeSize;
    uint64 elemSize;
    uint64 comps;
    // Bytes from the start of one element to the start of the next, which may differ from
    // typeSize.
    uint64 stride;

    // Built only after checkReference has passed, since nothing here tests the pointer or the
    // sizes.
    explicit Layout(const BufRef& ref)
        : base(static_cast<unsigned char*>(ref.ptr) + ref.offset),
          count(ref.count),
          typeSize(ref.typeSize()),
          elemSize(ref.typeElemSize()),
          comps(ref.typeElemCount()),
          stride(ref.effectiveStride()) {}

    // With 12-byte elements of three 4-byte components at a stride of 16, component(2, 1) is base
    // + 2 * 16 + 1 * 4 = base + 36.
    unsigned char* component(uint64 i, uint64 j) const { return base + i * stride + j * elemSize; }
    // No gaps between elements, so the whole buffer can move in one call.
    bool packed() const { return stride == typeSize; }
};

bool checkReference(impl::File& f, const BufRef& ref) {
    if (const char* problem = ref.validationError()) {
        f.fail(problem);
        return false;
    }
    return true;
}

// Calls `step` with an unsigned integer as wide as one component (2, 4 or 8 bytes).
template <class Step>
bool withComponentWidth(uint64 elemSize, Step&& step) {
    if (elemSize == 2) return step((unsigned short)0);
    if (elemSize == 4) return step(0u);
    // Any width but 2 and 4 ends up here, including 1, so callers handle one-byte components
    // before they call.
    return step(0ull);
}

// The component types that have a text form: integers of 16 bits and wider, and the reals.
bool hasTextForm(DataType type) {
    switch (type) {
        case DataType::Int16:
        case DataType::Int32:
        case DataType::Int64:
        case DataType::UInt16:
        case DataType::UInt32:
        case DataType::UInt64:
        case DataType::Float:
        case DataType::Double:
            return true;
        default:
            return false;
    }
}

String invalidComponentType(DataType type) {
    return String::format("Invalid typeElemType: %s", typeName(type));
}

String componentText(DataType type, const unsigned char* p) {
    // memcpy works at any address, which matters because offset and stride can place a component
    // where a direct load would be misaligned. The argument picks the type and so the
    // String::format overload.
    auto load = [p](auto value) {
        std::memcpy(&value, p, sizeof value);
        return value;
    };
    switch (type) {
        case DataType::Int16:
            return String::format(load(short()));
        case DataType::Int32:
            return String::format(load(int()));
        case DataType::Int64:
            return String::format(load(int64()));
        case DataType::UInt16:
            return String::format(load((unsigned short)0));
        case DataType::UInt32:
            return String::format(load(0u));
        case DataType::UInt64:
            return String::format(load(uint64()));
        case DataType::Float:
            return String::format(load(0.0f));
        case DataType::Double:
            return String::format(load(0.0));
        default:
            return String();  // no text form
    }
}

bool parseComponent(DataType type, const String& token, unsigned char* p) {
    // p is written only after the token has parsed, so a bad token leaves the component as it was.
    // Integers pass a radix; for the reals the pack is empty.
    auto parseInto = [&](auto value, auto&&... radix) {
        if (!String::parse(token, value, radix...)) return false;
        std::memcpy(p, &value, sizeof value);
        return true;
    };
    switch (type) {
        case DataType::Int16:
            return parseInto(short(), String::Decimal);
        case DataType::Int32:
            return parseInto(int(), String::Decimal);
        case DataType::Int64:
            return parseInto(int64(), String::Decimal);
        case DataType::UInt16:
            return parseInto((unsigned short)0, String::Decimal);
        case DataType::UInt32:
            return parseInto(0u, String::Decimal);
        case DataType::UInt64:
            return parseInto(uint64(), String::Decimal);
        case DataType::Float:
            return parseInto(0.0f);
        case DataType::Double:
            return parseInto(0.0);
        default:
            return false;
    }
}

// The bytes up to the next space (consumed, not part of the token) or to the end of the file.
String readToken(impl::File& f) {
    // One space ends a token, so "1 2" gives two tokens, and two spaces in a row give an empty
    // token between them.
    std::string token;
    char c = 0;
    while (f.readBytes(&c, 1) && c != ' ') token.push_back(c);
    // An empty token has length 0, which String takes as "up to the terminator"; std::string's
    // data is terminated, so the result is still empty.
    return String(token.data(), token.size());
}

bool readBlockInto(File& file, impl::File& f, const BufRef& ref, const Layout& at) {
    ds::Vector<unsigned char> block;
    if (!file.read(block, Compression::Zlib)) {
        f.fail(String::format("Decompression failed attempting to read %s[%llu] using stride %llu.",
                              typeName(ref.type), (unsigned long long)at.count,
                              (unsigned long long)at.stride));
        return false;
    }
    // A block that cannot fill every element is refused rather than filling each element in part.
    if (block.size() / at.count < at.typeSize) {
        f.fail(String::format("Block of %llu bytes is too short for %s[%llu].",
                              (unsigned long long)block.size(), typeName(ref.type),
                              (unsigned long long)at.count));
        return false;
    }
    // per can be larger than typeSize: a 32-byte block for two 12-byte elements gives 16, and each
    // element gets the first 12 bytes of its 16.
    const uint64 per = block.size() / at.count;
    for (uint64 i = 0; i < at.count; ++i)
        std::memcpy(at.component(i, 0), block.data() + i * per, at.typeSize);
    return true;
}

bool readRun(impl::File& f, const Layout& at) {
    if (at.packed()) return f.readBytes(at.base, at.count * at.typeSize);
    // Checked for the whole run, so a file that is too short fails before the first element is
    // overwritten.
    if (at.count * at.typeSize > f.remaining()) {
        f.fail("Attempted to read beyond file size.");
        return false;
    }
    for (uint64 i = 0; i < at.count; ++i)
        if (!f.readBytes(at.component(i, 0), at.typeSize)) return false;
    return true;
}

}  // namespace

bool File::write(BufRef ref, bool compressed) {
    return impl::guarded(state(), "write", [&](impl::File& f) {
        if (!f.writeGuard() || !checkReference(f, ref)) return false;
        const Layout at(ref);

        // One-byte components have no byte order, so whole elements move as bytes. compressed has
        // an effect only in this branch.
        if (at.elemSize == 1) {
            const uint64 total = at.count * at.typeSize;
            const Compression c = compressed ? Compression::Zlib : Compression::None;
            if (at.packed()) return write(at.base, total, c);
            // Gathers the elements without their gaps, so the file holds the same bytes for any
            // stride: four 3-byte elements at a stride of 4 become 12 bytes, not 16.
            ds::Vector<unsigned char> run(total, false, 0);
            for (uint64 i = 0; i < at.count; ++i)
                std::memcpy(run.data() + i * at.typeSize, at.component(i, 0), at.typeSize);
            return write(run, c);
        }

        // In the loops the write stands before "&& result", so it runs even after a failure. With
        // the order turned round, the first failure would skip all later components.
        bool result = true;
        if (f.binary()) {
            for (uint64 i = 0; i < at.count; ++i)
                for (uint64 j = 0; j < at.comps; ++j)
                    result =
                        withComponentWidth(at.elemSize,
                                           [&](auto bits) {
                                               std::memcpy(&bits, at.component(i, j), sizeof bits);
                                               return write(bits);
                                           }) &&
                        result;
            return result;
        }

        const DataType compType = typeElemType(ref.type);
        for (uint64 i = 0; i < at.count; ++i) {
            for (uint64 j = 0; j < at.comps; ++j) {
                // A space goes before each component but the first, so the text has none at the
                // end: two elements of two components give "1 2 3 4".
                if (i + j > 0) result = write(" ") && result;
                if (hasTextForm(compType)) {
                    result = write(componentText(compType, at.component(i, j))) && result;
                } else {
                    f.fail(invalidComponentType(compType));
                    result = false;
                }
            }
        }
        return result;
    });
}

bool File::read(BufRef& ref) {
    return impl::guarded(state(), "read", [&](impl::File& f) {
        if (!f.readGuard() || !checkReference(f, ref)) return false;
        const Layout at(ref);

        if (at.elemSize == 1) {
            // peek leaves the dot in place, as readBlockHeader has to find it. The choice comes
            // from the file alone, so the caller does not say whether the data was compressed.
            if (peek() == '.') return readBlockInto(*this, f, ref, at);
            return readRun(f, at);
        }

        bool result = true;
        if (f.mode == Read && f.format == Binary) {
            for (uint64 i = 0; i < at.count; ++i)
                for (uint64 j = 0; j < at.comps; ++j)
                    result =
                        withComponentWidth(at.elemSize,
                                           [&](auto bits) {
                                               // A failed read returns before the copy, so this
                                               // component keeps its old value and the loop goes on
                                               // to the next.
                                               if (!read(bits)) return false;
                                               std::memcpy(at.component(i, j), &bits, sizeof bits);
                                               return true;
                                           }) &&
                        result;
            return result;
        }

        const DataType compType = typeElemType(ref.type);
        for (uint64 i = 0; i < at.count; ++i) {
            for (uint64 j = 0; j < at.comps; ++j) {
                const String token = readToken(f);
                if (!hasTextForm(compType)) {
                    f.fail(invalidComponentType(compType));
                    result = false;
                } else if (!parseComponent(compType, token, at.component(i, j))) {
                    // A token that does not parse makes the whole read false, yet later tokens are
                    // still stored in their own places.
                    result = false;
                }
            }
        }
        return result;
    });
}

}  // namespace qm
