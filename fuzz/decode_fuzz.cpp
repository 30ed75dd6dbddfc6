// Feeds arbitrary bytes to the readers of outside data: zlib inflation, hexadecimal decoding,
// the compressed text block reader and UTF-8 cleaning. Any crash or sanitizer report is a bug;
// so is a cleaned text that is not valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "corelib/compression.h"
#include "corelib/log.h"
#include "corelib/string.h"

namespace {

void ignoreMessage(void*, qm::LogType, const char*) {}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refused compression numbers are logged; keep them off the console and out of the
    // start-up list, which would otherwise grow for the whole run.
    static int context = 0;
    qm::subscribeLog(&context, &ignoreMessage);
    qm::flushStartupMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qm::uint64 expected = size ? data[0] * 16u : 0;

    const qm::ds::Vector<unsigned char> inflated = qm::decompress(data, size, false, expected);
    check(inflated.capacity() == inflated.size());
    qm::decompress(data, size, true, expected);

    check(qm::decodeHex(data, size).size() == size / 2);

    qm::String error;
    const qm::ds::Vector<unsigned char> block = qm::decompress(data, size, error, 0);
    check(block.empty() || error.isEmpty());

    // A length of 0 would mean "up to the first NUL" to the String constructor.
    const qm::String text =
        size ? qm::String(reinterpret_cast<const char*>(data), size) : qm::String();
    check(text.cleanUtf8().isValidUtf8());
    return 0;
}
