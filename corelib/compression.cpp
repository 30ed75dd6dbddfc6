// zlib compression and decompression of byte runs, and their hexadecimal text form.
#include "corelib/compression.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "corelib/log.h"

namespace qm {
namespace {

using Bytes = ds::Vector<unsigned char>;

// zlib's one-shot interface counts in 32 bits; inflated data stays below this.
constexpr uint64 kInflateLimit = 4294967295u;

// Deflate cannot expand data by more than about 1032 to 1, so no stream needs more output
// than this; it keeps a wrong or hostile `expected` from sizing a huge first buffer.
uint64 largestInflation(uint64 n) {
    return n > (UINT64_MAX - 64) / 1032 ? UINT64_MAX : n * 1032 + 64;
}

// Inflates one whole zlib stream. The output starts at `firstSize` bytes and doubles whenever
// zlib fills it, up to `limit` bytes: a stream still going there ends with `limit` bytes, which
// is all its caller needs to see that it is too long. Any other complaint from zlib (damaged
// data, truncated input) ends the work at once, because no larger buffer could help.
Bytes inflateStream(const unsigned char* in, uint64 n, uint64 firstSize, uint64 limit) {
    Bytes out;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return out;
    uint64 capacity = std::clamp<uint64>(firstSize, 1, limit);
    bool finished = false;
    try {
        out.resize(capacity);
        for (;;) {
            if (stream.total_out == capacity) {
                if (capacity >= limit) {
                    finished = true;
                    break;
                }
                capacity = std::min(capacity * 2, limit);
                out.resize(capacity);
            }
            stream.next_in = const_cast<unsigned char*>(in) + stream.total_in;
            stream.avail_in = uInt(std::min<uint64>(n - stream.total_in, UINT_MAX));
            stream.next_out = out.data() + stream.total_out;
            stream.avail_out = uInt(std::min<uint64>(capacity - stream.total_out, UINT_MAX));
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                finished = true;
                break;
            }
            const bool outputFull = stream.total_out == capacity;
            if (status == Z_OK || (status == Z_BUF_ERROR && outputFull)) continue;
            break;
        }
        // Exactly the inflated length, capacity included.
        if (finished) out.resize(stream.total_out);
    } catch (const std::bad_alloc&) {
        finished = false;
    }
    inflateEnd(&stream);
    return finished ? std::move(out) : Bytes();
}

}  // namespace

Bytes compress(const unsigned char* data, uint64 n, bool hex, Compression compression) {
    if (compression != Compression::Zlib) {
        logError("Invalid compression specified (only zlib currently supported).");
        return Bytes();
    }
    if (!data && n) return Bytes();
    try {
        Bytes out;
        uLongf length = compressBound(uLong(n));
        out.resize(length);
        if (compress2(out.data(), &length, data, uLong(n), Z_DEFAULT_COMPRESSION) != Z_OK)
            return Bytes();
        out.resize(length);
        return hex ? encodeHex(out) : out;
    } catch (const std::bad_alloc&) {
        return Bytes();
    }
}

Bytes compress(const Bytes& bytes, bool hex, Compression compression) {
    return compress(bytes.data(), bytes.size(), hex, compression);
}

Bytes decompress(const unsigned char* data, uint64 n, bool hex, uint64 expected) {
    if (hex) {
        const Bytes stream = decodeHex(data, n);
        return decompress(stream.data(), stream.size(), false, expected);
    }
    if (!data || n == 0) return Bytes();
    if (expected >= kInflateLimit) return Bytes();
    // A stream may not run past what its caller expects: one byte more shows that it would, and
    // a hostile one cannot make the work grow beyond that.
    if (expected)
        return inflateStream(data, n, std::min(expected + 1, largestInflation(n)), expected + 1);
    Bytes out = inflateStream(data, n, std::min(n, largestInflation(n)), kInflateLimit);
    return out.size() < kInflateLimit ? std::move(out) : Bytes();
}

bool decompressInto(const unsigned char* data, uint64 n, unsigned char* out, uint64 size) {
    if (!data || n == 0 || (!out && size)) return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    // Once `out` is full, one spare byte shows whether the stream goes on.
    unsigned char spare = 0;
    bool whole = false;
    for (;;) {
        const bool full = stream.total_out >= size;
        stream.next_in = const_cast<unsigned char*>(data) + stream.total_in;
        stream.avail_in = uInt(std::min<uint64>(n - stream.total_in, UINT_MAX));
        stream.next_out = full ? &spare : out + stream.total_out;
        stream.avail_out = full ? 1 : uInt(std::min<uint64>(size - stream.total_out, UINT_MAX));
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (stream.total_out > size) break;
        if (status == Z_STREAM_END) {
            whole = stream.total_out == size;
            break;
        }
        if (status == Z_OK || (status == Z_BUF_ERROR && !full && stream.total_out == size))
            continue;
        break;
    }
    inflateEnd(&stream);
    return whole;
}

Bytes decompress(const Bytes& bytes, bool hex, uint64 expected) {
    return decompress(bytes.data(), bytes.size(), hex, expected);
}

Bytes encodeHex(const unsigned char* data, uint64 n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    if (!data || n == 0) return Bytes();
    try {
        Bytes text;
        text.resize(n * 2);
        for (uint64 i = 0; i < n; ++i) {
            text[2 * i] = kDigits[data[i] >> 4];
            text[2 * i + 1] = kDigits[data[i] & 15];
        }
        return text;
    } catch (const std::bad_alloc&) {
        return Bytes();
    }
}

Bytes encodeHex(const Bytes& bytes) {
    return encodeHex(bytes.data(), bytes.size());
}

Bytes decodeHex(const unsigned char* text, uint64 n) {
    if (!text || n < 2) return Bytes();
    try {
        Bytes bytes;
        bytes.resize(n / 2);
        for (uint64 i = 0; i < n / 2; ++i)
            bytes[i] = (unsigned char)(String::toHexDigit(char(text[2 * i])) * 16 +
                                       String::toHexDigit(char(text[2 * i + 1])));
        return bytes;
    } catch (const std::bad_alloc&) {
        return Bytes();
    }
}

Bytes decodeHex(const Bytes& text) {
    return decodeHex(text.data(), text.size());
}

}  // namespace qm
