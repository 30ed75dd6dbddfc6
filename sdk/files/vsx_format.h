#pragma once

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "corelib/buf_ref.h"
#include "corelib/data_type.h"
#include "corelib/ds_vector.h"
#include "corelib/file.h"
#include "corelib/little_endian.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/files/vsx_records.h"

// The bytes of a binary scene file: the magic, the header, the command codes and every field,
// little-endian and unpadded, each named in the message that reports its failure. The record
// types' own read and write operations are defined here too; the writer and the reader decide
// which records to write and what to do with the ones read.
namespace qm::vessa_sdk::impl {

enum VsxCommandCode : uint32 {
    kVsxCreate = 1,
    kVsxAssign = 2,
    kVsxConnect = 3,
    kVsxRemove = 4,
    kVsxNoOp = 255,
};

// Blocks of 0xFF that the writer reserves and the reader skips unread.
inline constexpr uint64 kVsxHeaderReserved = 256;
inline constexpr uint64 kVsxCommandReserved = 32;

bool writeVsxMagic(File& file);
// What a file's first bytes say of its form: the binary form's three letters, other letters
// (without a message), or too few bytes to tell (a read failure, logged).
enum class VsxMagic { Found, Absent, Unreadable };
VsxMagic probeVsxMagic(File& file);
// Whether the magic was found.
bool readVsxMagic(File& file);

// "Failed to read value: <name> (pos: ..., err: ...)."; `reason` stands in for the file's own
// error text when the reader refused the field itself.
void logVsxReadFailure(const File& file, const String& name, const String& reason = String());
// "Failed to write value: <name> (file offset ...)."
void logVsxWriteFailure(const File& file, const String& name);

template <class T>
bool readVsxField(File& file, T& value, const char* name) {
    if (file.read(value)) return true;
    logVsxReadFailure(file, name);
    return false;
}

template <class T>
bool writeVsxField(File& file, const T& value, const char* name) {
    if (file.write(value)) return true;
    logVsxWriteFailure(file, name);
    return false;
}

bool readVsxReserved(File& file, uint64 size, const char* name);
bool writeVsxReserved(File& file, uint64 size, const char* name);

// A length-prefixed text of `text`'s bytes, as File::write(const String&) writes a String of them
// (cut at a NUL among them), logged under `name` on failure as writeVsxField would.
bool writeVsxText(File& file, std::string_view text, const char* name);
// The create command's code and fields.
bool writeVsxCreate(File& file, const String& type, const String& name);
// The assign command's code and fields; the value that follows is the caller's.
bool writeVsxAssign(File& file, AttrType type, std::string_view path);

// Room that the file's write buffer gave in place (File::writeHeld), filled with fields as
// File::write would write them: a command the buffer has room for goes there at once, without a
// call per field. The caller asks for exactly the room its fields take.
class VsxRoom {
public:
    explicit VsxRoom(unsigned char* room) : m_at(room) {}

    // The bytes a length-prefixed text of `bytes` takes.
    static constexpr uint64 textSize(std::string_view bytes) {
        return sizeof(uint64) + bytes.size();
    }

    VsxRoom& u32(uint32 value) { return number<sizeof value>(value); }
    VsxRoom& u64(uint64 value) { return number<sizeof value>(value); }
    VsxRoom& text(std::string_view bytes) {
        u64(bytes.size());
        if (!bytes.empty()) std::memcpy(m_at, bytes.data(), bytes.size());
        m_at += bytes.size();
        return *this;
    }
    VsxRoom& reserved(uint64 size) {
        std::memset(m_at, 0xFF, size);
        m_at += size;
        return *this;
    }

private:
    // A little-endian host stores the number's low bytes as they are: one store of a fixed
    // width, which the byte shifts of neighbouring fields do not always merge into.
    template <int kBytes>
    VsxRoom& number(uint64 value) {
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(m_at, &value, kBytes);
        else
            qm::impl::storeLittleEndian(value, m_at, kBytes);
        m_at += kBytes;
        return *this;
    }

    unsigned char* m_at;
};

// A length-prefixed text read into `text` over what it held: the bytes File::read(String&) would
// give, cut at a NUL among them, without a String made of them. The length is checked against
// the rest of the file before any room is made; on failure `reason` says why when the file's
// own error text does not, and nothing is logged.
bool readVsxText(File& file, std::string& text, String& reason);

// The bytes the file's buffer holds from the position on, parsed in place: a command the buffer
// holds whole is taken from here without a call per field, and consumed at once; one it does not
// is read from the file field by field, as its fields' messages need. Texts and fields read as
// File::read would read them; the view is valid until the next operation on the file.
class VsxHeldBytes {
public:
    VsxHeldBytes() = default;
    explicit VsxHeldBytes(const File& file) { m_bytes = file.peekHeld(m_count); }

    // The next `n` bytes without taking them; null where fewer are held.
    const unsigned char* peek(uint64 n) const {
        return n > m_count - m_parsed ? nullptr : m_bytes + m_parsed;
    }
    // Each takes its bytes and moves on past them; false, moving nothing, where fewer are held.
    const unsigned char* take(uint64 n) {
        if (n > m_count - m_parsed) return nullptr;
        const unsigned char* bytes = m_bytes + m_parsed;
        m_parsed += n;
        return bytes;
    }
    bool u32(uint32& value) {
        const unsigned char* bytes = take(sizeof value);
        if (bytes) value = uint32(qm::impl::loadLittleEndian(bytes, sizeof value));
        return bytes;
    }
    bool u64(uint64& value) {
        const unsigned char* bytes = take(sizeof value);
        if (bytes) value = qm::impl::loadLittleEndian(bytes, sizeof value);
        return bytes;
    }
    // A length-prefixed text, cut at a NUL among its bytes.
    bool text(std::string_view& text) {
        uint64 length = 0;
        if (sizeof length > m_count - m_parsed) return false;
        length = qm::impl::loadLittleEndian(m_bytes + m_parsed, sizeof length);
        if (length > m_count - m_parsed - sizeof length) return false;
        text = {reinterpret_cast<const char*>(m_bytes + m_parsed + sizeof length), length};
        text = text.substr(0, text.find('\0'));
        m_parsed += sizeof length + length;
        return true;
    }
    // Components of a double-precision math value (or a double), little-endian.
    template <class M>
    bool doubles(M& value);

    uint64 parsed() const { return m_parsed; }
    void rewind(uint64 parsed) { m_parsed = parsed; }
    // Consumes from the file what was parsed so far; the view goes on from there.
    void consume(File& file);

private:
    const unsigned char* m_bytes = nullptr;
    uint64 m_count = 0;
    uint64 m_parsed = 0;
};

template <class M>
bool VsxHeldBytes::doubles(M& value) {
    constexpr uint64 kWidth = sizeof(double);
    static_assert(sizeof(M) % kWidth == 0);
    const unsigned char* bytes = take(sizeof(M));
    if (!bytes) return false;
    double c[sizeof(M) / kWidth];
    qm::impl::loadLittleEndianDoubles(bytes, c, sizeof(M) / kWidth);
    std::memcpy(&value, c, sizeof(M));
    return true;
}

// The byte size of `count` elements of `type`; false when the product does not fit 64 bits.
bool vsxBufferBytes(DataType type, uint64 count, uint64& bytes);
// The elements of a compact buffer as the file stores them: one zlib block for one-byte
// components, little-endian components otherwise.
bool writeVsxBufferData(File& file, const BufRef& compact);
struct FreeBlock {
    void operator()(unsigned char* block) const { std::free(block); }
};
// A heap block (malloc) holding a buffer's elements and Value::kBufferSlack zero bytes after
// them: the form a buffer value takes over without copying.
using VsxBlock = std::unique_ptr<unsigned char, FreeBlock>;

// `block` receives `byteSize` bytes of elements of `type`, compact, read from the file straight
// into it (null for no bytes). Lengths are checked against what is left of the file before
// anything is allocated; on failure `reason` says why when the file's own error text does not.
bool readVsxBufferData(File& file, DataType type, uint64 byteSize, VsxBlock& block, String& reason);

}  // namespace qm::vessa_sdk::impl
