#pragma once

#include "corelib/buf_ref.h"
#include "corelib/compression.h"
#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/math_types.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_io.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"

namespace qm {

namespace impl {
class File;
}

// The one file object through which the system reads and writes its own files. A handle: copies
// share one stream, one position, one 1 MiB buffer and one error text. Nothing throws: every
// failure gives false (0, an empty text) and leaves its message in the object, where ok() and
// error() show it. Only a shortage of memory is also logged, as an error.
//
// The path is handed to the system as given (a "\\" read as "/"), so "link/../f" names what
// the system finds there.
//
// Values are written in text form (decimal digits, "true"/"false", space-separated components)
// when the file was opened as Text, and in binary form (little-endian bytes, IEEE-754 bit
// patterns) when it was opened as Binary. Reading a scalar always reads its binary form.
class QM_API File : public RefersTo<RefCounted> {
public:
    enum Mode : int32 { Read = 0, Write = 1, Append = 2 };
    enum Format : int32 { Text = 0, Binary = 1 };

    File();
    File(const File& other) = default;
    ~File() override = default;
    File& operator=(const File& other) = default;

    // Opening and state
    bool open(String path, Mode mode, Format format);
    bool openReadText(String path) { return open(path, Read, Text); }
    bool openReadBinary(String path) { return open(path, Read, Binary); }
    bool openWriteText(String path) { return open(path, Write, Text); }
    bool openWriteBinary(String path) { return open(path, Write, Binary); }
    bool openAppendText(String path) { return open(path, Append, Text); }
    bool openAppendBinary(String path) { return open(path, Append, Binary); }
    bool close();
    bool flush();
    bool eof() const;
    bool ok() const;
    String error() const;
    Format format() const;
    uint64 pos() const;
    uint64 len() const;
    // Relative to the start of the file, and to the current stream position.
    uint64 seek(int64 offset);
    uint64 skip(int64 offset);
    // The next byte without consuming it; Read mode only.
    unsigned char peek();

    // Whole-text reads: the whole file whatever the position, which stays where it was.
    String read();
    StringVector readLines();

    // Scalars: the binary form in either format. A bool is true for any non-zero byte.
    bool read(bool& value);
    bool read(char& value);
    bool read(signed char& value);
    bool read(unsigned char& value);
    bool read(short& value);
    bool read(unsigned short& value);
    bool read(int& value);
    bool read(unsigned int& value);
    bool read(long& value);
    bool read(unsigned long& value);
    bool read(long long& value);
    bool read(unsigned long long& value);
    bool read(float& value);
    bool read(double& value);

    // Math values: binary form only.
    bool read(math::VecT<2, double>& value);
    bool read(math::VecT<3, double>& value);
    bool read(math::VecT<4, double>& value);
    bool read(math::PosT<2, double>& value);
    bool read(math::PosT<3, double>& value);
    bool read(math::QuatT<double>& value);
    bool read(math::RgbaT<double>& value);
    bool read(math::MatT<3, double>& value);
    bool read(math::MatT<4, double>& value);

    // Texts: the whole file on a (Read, Text) opening, else a 64-bit length and the bytes.
    bool read(String& value);
    bool read(StringIO& value);

    // Typed buffers: fills the memory `ref` describes.
    bool read(BufRef& ref);
    // A raw file block (any compression but None), or with None a plain run of bytes.size()
    // bytes (the whole file's length when `bytes` is empty). A block announcing another length
    // than `expected` (0 = any) fails before it is inflated.
    bool read(ds::Vector<unsigned char>& bytes, Compression c, uint64 expected = 0);
    // A raw file block of exactly `n` bytes inflated straight into `data` (with None, `n` plain
    // bytes). A block announcing another length, or a stored length beyond the file, fails
    // before anything is allocated for it; on failure the bytes at `data` are undefined.
    bool read(void* data, uint64 n, Compression c);
    // `n` plain bytes into `data`; a run of a buffer's size or more goes there straight from the
    // file, past the buffer.
    bool read(void* data, uint64 n);
    // The next `n` bytes where the read buffer already holds them all, consumed as read(data, n)
    // would consume them, and valid until the next operation on the file; null, with nothing
    // consumed or changed, otherwise (the caller then reads them as usual). A binary scene reads
    // most of its short fields so, without a copy or a call per field.
    const unsigned char* readHeld(uint64 n);
    // The bytes the read buffer holds from the position on, `count` of them, none consumed, and
    // valid until the next operation on the file; null, with `count` 0, where it holds none (or
    // the file is not open for reading). A binary scene parses a whole command from here and
    // then takes it with one readHeld.
    const unsigned char* peekHeld(uint64& count) const;
    // Room for the next `n` bytes of a write in place, taken as write(data, n, None) would take
    // them: the caller fills all of it before the next operation on the file. Null, with nothing
    // taken, where the write buffer has less room left (or the file is not open for writing); the
    // caller then writes the bytes as usual. A binary scene writes each of its commands so, at
    // once.
    unsigned char* writeHeld(uint64 n);

    template <class T>
    File& operator>>(T& value) {
        read(value);
        return *this;
    }

    bool write(bool value);
    bool write(char value);
    bool write(signed char value);
    bool write(unsigned char value);
    bool write(short value);
    bool write(unsigned short value);
    bool write(int value);
    bool write(unsigned int value);
    bool write(long value);
    bool write(unsigned long value);
    bool write(long long value);
    bool write(unsigned long long value);
    bool write(float value);
    bool write(double value);

    bool write(const math::VecT<2, double>& value);
    bool write(const math::VecT<3, double>& value);
    bool write(const math::VecT<4, double>& value);
    bool write(const math::PosT<2, double>& value);
    bool write(const math::PosT<3, double>& value);
    bool write(const math::QuatT<double>& value);
    bool write(const math::RgbaT<double>& value);
    bool write(const math::MatT<3, double>& value);
    bool write(const math::MatT<4, double>& value);

    // Texts: the bytes alone in text form; preceded by their 64-bit length in binary form.
    bool write(const char* text);
    bool write(const String& text);
    bool write(const StringIO& text);
    bool print(const char* pattern, ...) __attribute__((format(printf, 2, 3)));
    bool printLn(const char* pattern, ...) __attribute__((format(printf, 2, 3)));

    // Typed buffers. One-byte components travel as one run (a zlib block when `compressed`),
    // wider ones as little-endian numbers or as space-separated text.
    bool write(BufRef ref, bool compressed);
    // Raw file blocks; with None the bytes are written as they stand.
    bool write(const ds::Vector<unsigned char>& bytes, Compression c);
    bool write(const void* data, uint64 n, Compression c);

    template <class T>
    File& operator<<(const T& value) {
        write(value);
        return *this;
    }
    File& operator<<(const char* text) {
        write(text);
        return *this;
    }
    File& operator<<(BufRef ref) {
        write(ref, true);
        return *this;
    }

    // Decode the 21-byte binary block header at `p` (the caller guarantees 21 readable bytes).
    // On a mismatch the outputs decoded before it stay set.
    static bool decodeRawFileBlock(const unsigned char* p, Compression& c, uint64& storedSize,
                                   uint64& size, unsigned char*& body);
    // True when `v` holds exactly one binary block.
    static bool decodeRawFileData(const ds::Vector<unsigned char>& v, Compression& c,
                                  uint64& storedSize, uint64& size, unsigned char*& body);

private:
    // The shared state; null only when it could not be allocated, and then every operation
    // fails.
    QM_HIDDEN impl::File* state() const;
};

}  // namespace qm
