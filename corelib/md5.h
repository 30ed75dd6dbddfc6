#pragma once

#include "corelib/block_digest.h"

namespace qm::impl {

// Streaming MD5 (RFC 1321): feed any number of pieces, then take the 16-byte digest.
class Md5 : public BlockDigest<Md5> {
public:
    static constexpr size_t kDigestSize = 16;

    Md5();
    // Ends the message and writes the digest; the object is spent afterwards.
    void finish(uint8 digest[kDigestSize]);

private:
    friend class BlockDigest<Md5>;
    void compressBlocks(const uint8* blocks, size_t count);

    uint32 m_state[4];
};

}  // namespace qm::impl
