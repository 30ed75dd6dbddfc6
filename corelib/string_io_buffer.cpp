// The text of a typed buffer in a StringIO: one compressed text block for buffers of single
// bytes, otherwise every component as a number.
#include <cstring>
#include <string>

#include "corelib/compression.h"
#include "corelib/data_type.h"
#include "corelib/string_io.h"

namespace qm {
namespace {

template <class T>
T load(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

// One component as text; a pointer component writes nothing.
String componentText(DataType type, const unsigned char* p) {
    switch (type) {
        case DataType::Bool:
            return String::format(*p != 0);
        case DataType::Char:
            return String::format(load<signed char>(p));
        case DataType::Byte:
            return String::format(*p);
        case DataType::Int16:
            return String::format(load<int16>(p));
        case DataType::Int32:
            return String::format(load<int32>(p));
        case DataType::Int64:
            return String::format(load<int64>(p));
        case DataType::UInt16:
            return String::format(load<uint16>(p));
        case DataType::UInt32:
            return String::format(load<uint32>(p));
        case DataType::UInt64:
            return String::format(load<uint64>(p));
        case DataType::Float:
            return String::format(load<float>(p));
        case DataType::Double:
            return String::format(load<double>(p));
        default:
            return String();
    }
}

}  // namespace

StringIO::StringIO(BufRef ref, bool compressed) {
    // Only reads the elements: takeOwnership is not this builder's business.
    if (ref.validationError()) return;
    const uint64 size = ref.typeSize(), componentSize = ref.typeElemSize();
    const auto element = [&ref](uint64 k) {
        return static_cast<const unsigned char*>(ref.element(k));
    };

    if (compressed && componentSize == 1) {
        const uint64 n = ref.count * size;
        std::string gathered;
        const unsigned char* bytes = element(0);
        if (ref.effectiveStride() != size) {
            gathered.resize(n);
            for (uint64 k = 0; k < ref.count; ++k)
                std::memcpy(&gathered[k * size], element(k), size);
            bytes = reinterpret_cast<const unsigned char*>(gathered.data());
        }
        const String block = impl::compressedTextBlock(bytes, n);
        assign(block.isEmpty() ? ".1.0.0." : block.buf(), 0);
        return;
    }

    const DataType component = typeElemType(ref.type);
    const uint64 components = size / componentSize;
    for (uint64 k = 0; k < ref.count; ++k) {
        for (uint64 c = 0; c < components; ++c) {
            if (k || c) append(" ", 1, false);
            *this << componentText(component, element(k) + c * componentSize);
        }
    }
}

}  // namespace qm
