#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "corelib/types.h"

namespace qm::impl {

// The message framing shared by MD5 and SHA-256: input is cut into 64-byte blocks handed to
// Derived::compressBlocks (a run of whole blocks at once, so an engine can keep its state in
// registers across them), and the message ends with a 1 bit, zeros and its length in bits.
template <class Derived>
class BlockDigest {
public:
    static constexpr size_t kBlockSize = 64;

    void update(const void* data, size_t length) {
        const uint8* bytes = static_cast<const uint8*>(data);
        m_totalLength += length;
        while (length > 0) {
            // Whole blocks go straight from the input when nothing is buffered.
            if (m_blockFill == 0 && length >= kBlockSize) {
                const size_t blocks = length / kBlockSize;
                derived().compressBlocks(bytes, blocks);
                bytes += blocks * kBlockSize;
                length -= blocks * kBlockSize;
                continue;
            }
            const size_t take = std::min(length, kBlockSize - m_blockFill);
            std::memcpy(m_block + m_blockFill, bytes, take);
            m_blockFill += take;
            bytes += take;
            length -= take;
            if (m_blockFill == kBlockSize) {
                derived().compressBlocks(m_block, 1);
                m_blockFill = 0;
            }
        }
    }

protected:
    // Appends the padding and the 64-bit bit count, which leaves the last block compressed.
    void padMessage(bool bigEndianLength) {
        const uint64 bitLength = m_totalLength * 8;
        uint8 padding[kBlockSize + 8] = {0x80};
        const size_t zeros = (kBlockSize + 56 - (m_blockFill + 1) % kBlockSize) % kBlockSize;
        uint8* lengthBytes = padding + 1 + zeros;
        for (int i = 0; i < 8; ++i) {
            const uint8 byte = static_cast<uint8>(bitLength >> (8 * i));
            lengthBytes[bigEndianLength ? 7 - i : i] = byte;
        }
        update(padding, 1 + zeros + 8);
    }

private:
    Derived& derived() { return static_cast<Derived&>(*this); }

    uint8 m_block[kBlockSize];
    size_t m_blockFill = 0;
    uint64 m_totalLength = 0;
};

}  // namespace qm::impl
