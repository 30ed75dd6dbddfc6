#pragma once

#include "corelib/block_digest.h"

namespace qm::impl {

// Streaming SHA-256 (FIPS 180-4): feed any number of pieces, then take the 32-byte digest.
class Sha256 : public BlockDigest<Sha256> {
public:
    static constexpr size_t kDigestSize = 32;

    Sha256();
    // Ends the message and writes the digest; the object is spent afterwards.
    void finish(uint8 digest[kDigestSize]);

private:
    friend class BlockDigest<Sha256>;
    void compress(const uint8* block);

    uint32 m_state[8];
};

}  // namespace qm::impl
