#pragma once

#include <cstddef>

#include "corelib/data_type.h"
#include "corelib/export.h"
#include "corelib/types.h"

namespace qm {

// A typed view of elements in memory, copied by value and owning nothing. Element k starts at
// ptr + offset + k * effectiveStride() and occupies typeSize() bytes.
struct QM_API BufRef {
    void* ptr = nullptr;
    DataType type = DataType::Null;
    uint64 count = 0;
    uint64 stride = 0;  // 0: the element size of `type`
    uint64 offset = 0;  // bytes from ptr to the first element
    // The receiver may adopt the block at ptr (which must then come from malloc) and release it
    // with free, instead of copying the elements.
    bool takeOwnership = false;

    uint64 typeSize() const;
    uint64 typeElemSize() const;
    // Components per element; 0 for a type without components (Null, unknown codes).
    uint64 typeElemCount() const;

    uint64 effectiveStride() const;
    // Address of element k (k is not checked against count); null for a null ptr.
    void* element(uint64 k) const;

    // The checks every reader and writer applies before touching the elements, in order: the
    // text of the first that fails, or null when the reference can be used.
    const char* validationError() const;
};

static_assert(offsetof(BufRef, ptr) == 0 && offsetof(BufRef, type) == 8 &&
              offsetof(BufRef, count) == 16 && offsetof(BufRef, stride) == 24 &&
              offsetof(BufRef, offset) == 32 && offsetof(BufRef, takeOwnership) == 40);
static_assert(sizeof(DataType) == 4 && sizeof(BufRef) == 48);

}  // namespace qm
