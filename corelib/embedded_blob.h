#pragma once

#include <span>

#include "corelib/ds_vector.h"
#include "corelib/types.h"

namespace qm {

// One file of a set the build embedded as one blob: its name (without its folder) and where its
// bytes lie in the blob's inflated bytes.
struct EmbeddedFile {
    const char* name = nullptr;
    uint64 offset = 0;
    uint64 size = 0;
};

// The bytes of a zlib stream that the build embedded (stored bytes, inflated size known).
// Called once per blob by the generated accessor, whose function-local static keeps the result
// for the process. A stream that does not inflate to exactly its size gives an empty vector and
// an error naming the blob.
ds::Vector<unsigned char> inflateEmbeddedBlob(const unsigned char* stream, uint64 storedSize,
                                              uint64 inflatedSize, const char* name);

}  // namespace qm
