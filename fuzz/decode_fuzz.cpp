// Feeds arbitrary bytes to the readers of outside data: zlib inflation, hexadecimal decoding,
// the compressed text block reader and UTF-8 cleaning. Any crash or sanitizer report is a bug;
// so is a cleaned text that is not valid UTF-8.
#include <cstddef>
#include <cstdint>

#include "corelib/compression.h"
#include "corelib/string.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"

namespace decode_fuzz {

using vessa_fuzz::check;

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const qm::uint64 expected = size ? data[0] * 16u : 0;

    const qm::ds::Vector<unsigned char> inflated = qm::decompress(data, size, false, expected);
    check(inflated.capacity() == inflated.size());
    qm::decompress(data, size, true, expected);

    check(qm::decodeHex(data, size).size() == size / 2);

    qm::String error;
    const qm::ds::Vector<unsigned char> block = qm::decompress(data, size, error, 0);
    check(block.empty() || error.isEmpty());

    const qm::String text = vessa_fuzz::fuzzText(data, size);
    check(text.cleanUtf8().isValidUtf8());
    return 0;
}

}  // namespace decode_fuzz

VESSA_FUZZ_TARGET(decode_fuzz, decode_fuzz::initialize, decode_fuzz::run);
