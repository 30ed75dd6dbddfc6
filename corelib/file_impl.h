#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "corelib/file.h"
#include "corelib/little_endian.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::impl {

// The state behind a qm::File handle and its byte engine. Every read and write of the file
// object goes through readBytes and writeBytes, which move bytes through the 1 MiB buffer (reads
// through its first kReadAhead bytes).
class File final : public RefCounted {
public:
    static constexpr uint64 kBufferSize = 0x100000;
    // A read fills only this much of the buffer: whatever the fill takes of a large block that
    // follows (a scene file's buffer elements) is copied out of the buffer once more, while the
    // rest of the block goes from the file straight to where it is kept.
    static constexpr uint64 kReadAhead = 0x10000;

    File() = default;
    ~File() override;

    // The object holds the 1 MiB buffer, which is never cleared: a file that reads or writes a
    // few bytes never pays for the whole buffer (calloc would clear it whenever the allocator
    // reuses freed memory, as after a scene's large blocks). Null when the memory runs short: the
    // handle then fails every operation instead of throwing.
    static void* operator new(std::size_t size) noexcept { return std::malloc(size); }
    static void operator delete(void* p) { std::free(p); }

    bool open(const qm::String& path, qm::File::Mode mode, qm::File::Format format);
    bool close();
    bool flush();
    uint64 seek(int64 offset, int origin);
    unsigned char peek();
    // seek for a position in a read's buffer, moving only within it (the stream stays where the
    // buffer ends); false, with nothing done, for any other position.
    bool seekInBuffer(int64 offset, int origin);

    // The guards that open every read and every write; false with the error text set. Each is
    // asked for every field of a binary file: its passing case takes no call.
    bool readGuard() { return (stream && mode != qm::File::Write) || refuseRead(); }
    bool writeGuard() { return (stream && mode != qm::File::Read) || refuseWrite(); }
    bool binary() const { return format == qm::File::Binary; }
    // Bytes between the position and the recorded size; what a length read from the file is
    // checked against before anything is allocated for it.
    uint64 remaining() const { return pos < size ? size - pos : 0; }

    bool readBytes(void* destination, uint64 n);
    // readBytes for a read the buffer holds whole, without a call: a binary scene reads its
    // fields a few bytes at a time. Any other read goes to readBytes.
    bool readBuffered(void* destination, uint64 n) {
        const uint64 held = bufEnd - bufStart;
        if (n > remaining() || cursor == held || n > held - cursor)
            return readBytes(destination, n);
        std::memcpy(destination, buffer + cursor, n);
        cursor += n;
        pos += n;
        return true;
    }
    // The next `n` bytes in place when the buffer holds them all, consumed; null otherwise.
    const unsigned char* takeHeld(uint64 n) {
        const uint64 held = bufEnd - bufStart;
        if (cursor > held || n > held - cursor) return nullptr;
        const unsigned char* bytes = buffer + cursor;
        cursor += n;
        pos += n;
        return bytes;
    }
    // Bytes that fit in what the buffer has left go there without a call, as a binary scene
    // writes its fields a few bytes at a time; any other write goes to writeSpilling.
    bool writeBytes(const void* source, uint64 n) {
        if (n > kBufferSize - cursor) return writeSpilling(source, n);
        if (n > 0) std::memcpy(buffer + cursor, source, n);
        cursor += n;
        pos += n;
        return true;
    }
    // Room for the next `n` bytes where what the buffer has left holds them, taken; null
    // otherwise.
    unsigned char* roomHeld(uint64 n) {
        if (n > kBufferSize - cursor) return nullptr;
        unsigned char* room = buffer + cursor;
        cursor += n;
        pos += n;
        return room;
    }
    // The whole file straight from the stream, bypassing the buffer; false on a short read.
    bool readWhole(qm::String& out);

    void fail(const qm::String& message) { error = message; }

    FILE* stream = nullptr;
    qm::File::Mode mode = qm::File::Read;
    qm::File::Format format = qm::File::Text;
    qm::String error;
    uint64 size = 0;
    uint64 filePos = 0;
    uint64 bufStart = 0;
    uint64 bufEnd = 0;
    uint64 cursor = 0;
    // Only the bytes between the indices above are ever read, so the buffer is never cleared.
    unsigned char buffer[kBufferSize];
    uint64 pos = 0;

private:
    // Set the error text of a read or a write the guard refuses; false.
    bool refuseRead();
    bool refuseWrite();
    // writeBytes for bytes that do not fit: what waits goes to the stream first.
    bool writeSpilling(const void* source, uint64 n);
    void dropBuffer() { bufStart = bufEnd = cursor = 0; }
    bool fillBuffer();
    // Reads `n` bytes from the stream straight into `destination`, past the empty buffer.
    bool readDirect(unsigned char* destination, uint64 n);
    bool writeWaiting();
};

// Reports that `operation` of a file object ran short of memory: one error line in the log and,
// when there is a state, its error text. Never throws, also when the log itself runs short.
void reportOutOfMemory(File* state, const char* operation) noexcept;

// Runs one operation of a qm::File handle on its state. The handle promises never to throw, so a
// memory shortage inside the operation, or a state that could not be allocated at all, is
// reported and ends the operation with its failure value (false, 0 or an empty value).
template <class Operation>
auto guarded(File* state, const char* operation, Operation&& run) noexcept {
    using Result = decltype(run(*state));
    if (!state) {
        reportOutOfMemory(nullptr, operation);
        return Result{};
    }
    try {
        return run(*state);
    } catch (const std::bad_alloc&) {
        reportOutOfMemory(state, operation);
        return Result{};
    }
}

}  // namespace qm::impl
