// The text of a typed buffer in a StringIO: one compressed text block for buffers of single
// bytes, otherwise every component as a number.
#include <cstring>
#include <memory>
#include <new>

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

// Appends one component as text; a pointer component writes nothing.
void appendComponent(StringIO& io, DataType type, const unsigned char* p) {
    switch (type) {
        case DataType::Bool:
            io << (*p != 0);
            break;
        case DataType::Char:
            io << load<signed char>(p);
            break;
        case DataType::Byte:
            io << *p;
            break;
        case DataType::Int16:
            io << load<int16>(p);
            break;
        case DataType::Int32:
            io << load<int32>(p);
            break;
        case DataType::Int64:
            io << load<int64>(p);
            break;
        case DataType::UInt16:
            io << load<uint16>(p);
            break;
        case DataType::UInt32:
            io << load<uint32>(p);
            break;
        case DataType::UInt64:
            io << load<uint64>(p);
            break;
        case DataType::Float:
            io << load<float>(p);
            break;
        case DataType::Double:
            io << load<double>(p);
            break;
        default:
            break;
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
        std::unique_ptr<unsigned char[]> gathered;
        const unsigned char* bytes = element(0);
        if (ref.effectiveStride() != size) {
            // Out of memory for the gathered copy leaves the builder empty, like a bad reference.
            gathered.reset(new (std::nothrow) unsigned char[n]);
            if (!gathered) return;
            for (uint64 k = 0; k < ref.count; ++k)
                std::memcpy(gathered.get() + k * size, element(k), size);
            bytes = gathered.get();
        }
        const String block = impl::compressedTextBlock(bytes, n);
        assign(block.isEmpty() ? ".1.0.0." : block.buf(), 0);
        return;
    }

    const DataType component = typeElemType(ref.type);
    const uint64 components = size / componentSize;
    for (uint64 k = 0; k < ref.count; ++k) {
        for (uint64 c = 0; c < components; ++c) {
            if (k || c) *this << ' ';
            appendComponent(*this, component, element(k) + c * componentSize);
        }
    }
}

}  // namespace qm
