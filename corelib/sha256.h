#pragma once

#include "corelib/block_digest.h"

namespace qm::impl {

// How the blocks are compressed: the portable code, or the processor's SHA instructions.
enum class Sha256Engine { Portable, Extensions };

// True when the processor has the SHA instructions (and SSE4.1, which their use needs).
bool sha256ExtensionsAvailable();

// Streaming SHA-256 (FIPS 180-4): feed any number of pieces, then take the 32-byte digest.
class Sha256 : public BlockDigest<Sha256> {
public:
    static constexpr size_t kDigestSize = 32;

    // The processor's SHA instructions where it has them, else the portable code.
    Sha256();
    // A chosen engine; Extensions falls back to Portable on a processor without them.
    explicit Sha256(Sha256Engine engine);
    // Ends the message and writes the digest; the object is spent afterwards.
    void finish(uint8 digest[kDigestSize]);

private:
    friend class BlockDigest<Sha256>;
    void compressBlocks(const uint8* blocks, size_t count);

    uint32 m_state[8];
    bool m_extensions = false;
};

}  // namespace qm::impl
