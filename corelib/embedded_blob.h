#pragma once

#include "corelib/ds_vector.h"
#include "corelib/types.h"

namespace qm {

// The bytes of a zlib stream that the build embedded (stored bytes, inflated size known).
// Called once per blob by the generated accessor, whose function-local static keeps the result
// for the process. A stream that does not inflate to exactly its size gives an empty vector and
// an error naming the blob.
ds::Vector<unsigned char> inflateEmbeddedBlob(const unsigned char* stream, uint64 storedSize,
                                              uint64 inflatedSize, const char* name);

}  // namespace qm
