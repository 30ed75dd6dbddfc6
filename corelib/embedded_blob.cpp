/*
 * Compares the number of bytes decompress returns with the announced size, so a damaged stream
 * that comes out short and a wrong announcement end alike: one logged error and an empty vector.
 */
#include "corelib/embedded_blob.h"

#include "corelib/compression.h"
#include "corelib/log.h"

namespace qm {

ds::Vector<unsigned char> inflateEmbeddedBlob(const unsigned char* stream, uint64 storedSize,
                                              uint64 inflatedSize, const char* name) {
    ds::Vector<unsigned char> bytes = decompress(stream, storedSize, false, inflatedSize);
    if (bytes.size() != inflatedSize) {
        logError("Embedded data %s inflated to %llu bytes instead of %llu.", name,
                 static_cast<unsigned long long>(bytes.size()),
                 static_cast<unsigned long long>(inflatedSize));
        return {};
    }
    return bytes;
}

}  // namespace qm
