/*
 * Computes element sizes and addresses of a typed, strided buffer and checks its description.
 */
#include "corelib/buf_ref.h"

namespace qm {

uint64 BufRef::typeSize() const {
    return qm::typeSize(type);
}

uint64 BufRef::typeElemSize() const {
    return qm::typeElemSize(type);
}

uint64 BufRef::typeElemCount() const {
    const uint64 componentSize = typeElemSize();
    return componentSize == 0 ? 0 : typeSize() / componentSize;
}

uint64 BufRef::effectiveStride() const {
    return stride != 0 ? stride : typeSize();
}

void* BufRef::element(uint64 k) const {
    if (!ptr) return nullptr;
    // With offset 16, stride 0 and a 12-byte type, element 2 lies 16 + 2 * 12 = 40 bytes in.
    return static_cast<char*>(ptr) + offset + k * effectiveStride();
}

const char* BufRef::validationError() const {
    if (!ptr) return "BufRef 'ptr' is null.";
    if (count == 0) return "BufRef 'count' is zero.";
    if (typeSize() == 0) return "BufRef typeSize is zero.";
    if (typeElemSize() == 0) return "BufRef typeElemSize is zero.";
    // The count is a truncated quotient, so this catches a size that is no whole multiple: 10 and
    // 4 give 8.
    if (typeSize() != typeElemSize() * typeElemCount())
        return "BufRef typeSize != typeElemSize * typeElemCount.";
    return nullptr;
}

}  // namespace qm
