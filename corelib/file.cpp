// The byte engine of qm::File: opening, the 1 MiB buffer, positioning and whole-text reads.
#include "corelib/file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "corelib/file_impl.h"
#include "corelib/file_system.h"
#include "corelib/log.h"
#include "corelib/string_vector.h"

namespace qm {

namespace impl {

void reportOutOfMemory(File* state, const char* operation) noexcept {
    // Building the message or the log line may itself need memory, and an exception leaving this
    // noexcept function would end the process.
    try {
        if (state) state->fail("Out of memory.");
        logError("Out of memory: File::%s failed.", operation);
    } catch (...) {
        // The log could not take the line either; the failed result still tells the caller.
    }
}

File::~File() {
    close();
}

// An open stream here means the wrong mode, no stream means nothing was opened. The constant false
// lets a caller return the refusal directly.
bool File::refuseRead() {
    fail(stream ? "File is open for writing, cannot read."
                : "File not successfully opened, cannot read.");
    return false;
}

bool File::refuseWrite() {
    fail(stream ? "Cannot write while in read mode."
                : "File not successfully opened, cannot write.");
    return false;
}

// Loads the next stretch of the file, at most kReadAhead bytes. `filePos` is where the stream
// stands and `pos` where the caller stands, so after a fill `filePos` is ahead by the unread
// bytes. With size 10 and filePos 4, the chunk is 6, the buffer covers 4 to 10 and filePos becomes
// 10.
bool File::fillBuffer() {
    dropBuffer();
    // The comparison comes first because the sizes are unsigned and size - filePos would wrap past
    // the end. A chunk of 0 counts as a failure below.
    const uint64 chunk = filePos < size ? std::min(kReadAhead, size - filePos) : 0;
    const uint64 got = chunk ? uint64(fs::Fread(buffer, 1, chunk, stream)) : 0;
    if (chunk == 0 || got < chunk) {
        fail(qm::String::format("Fread failed. Requested %llu, read %llu.",
                                (unsigned long long)chunk, (unsigned long long)got));
        // A short read has still moved the stream, so its recorded place follows.
        filePos += got;
        return false;
    }
    bufStart = filePos;
    bufEnd = filePos + chunk;
    filePos = bufEnd;
    return true;
}

bool File::readBytes(void* destination, uint64 n) {
    // Checked before anything is copied, so a request that is too long fails without moving the
    // position.
    if (n > remaining()) {
        fail("Attempted to read beyond file size.");
        return false;
    }
    auto* out = static_cast<unsigned char*>(destination);
    while (n > 0) {
        if (cursor == bufEnd - bufStart) {
            // A fill's worth or more would only be copied twice through the buffer.
            if (n >= kReadAhead) return readDirect(out, n);
            if (!fillBuffer()) return false;
        }
        // A request may span fills: with 10 bytes left in the buffer and 30 wanted, this round
        // takes 10 and the next one refills and takes 20.
        const uint64 take = std::min(n, bufEnd - bufStart - cursor);
        std::memcpy(out, buffer + cursor, take);
        cursor += take;
        pos += take;
        out += take;
        n -= take;
    }
    return true;
}

// readBytes comes here with the buffer used up, when the stream and the caller stand at the same
// place; both then advance by what was really read, even on a short read.
bool File::readDirect(unsigned char* destination, uint64 n) {
    dropBuffer();
    const uint64 got = uint64(fs::Fread(destination, 1, int64(n), stream));
    filePos += got;
    pos += got;
    if (got == n) return true;
    fail(qm::String::format("Fread failed. Requested %llu, read %llu.", (unsigned long long)n,
                            (unsigned long long)got));
    return false;
}

// Leaves `cursor` as it was. The caller has to drop the buffer after a success, or the same bytes
// would be written twice.
bool File::writeWaiting() {
    const uint64 written = uint64(fs::Fwrite(buffer, 1, cursor, stream));
    if (written != cursor) {
        fail(qm::String::format("Fwrite failed. Requested %llu, read %llu.",
                                (unsigned long long)cursor, (unsigned long long)written));
        return false;
    }
    filePos += cursor;
    return true;
}

// Takes a write that may not fit behind the waiting bytes. Those go out first to keep the file in
// order; then a run of up to kBufferSize waits in the emptied buffer, and a longer one goes
// straight to the stream.
bool File::writeSpilling(const void* source, uint64 n) {
    if (cursor + n > kBufferSize) {
        if (cursor > 0 && !writeWaiting()) return false;
        dropBuffer();
    }
    if (n <= kBufferSize) {
        // memcpy needs valid pointers even for zero bytes, so an empty write skips it.
        if (n > 0) std::memcpy(buffer + cursor, source, n);
        cursor += n;
        pos += n;
        return true;
    }
    // A run longer than the buffer has also met the first condition, so nothing older is still
    // waiting here.
    const uint64 written = uint64(fs::Fwrite(source, 1, n, stream));
    if (written != n) {
        fail(qm::String::format("Fwrite failed. Requested %llu, read %llu.", (unsigned long long)n,
                                (unsigned long long)written));
        return false;
    }
    filePos += n;
    pos += n;
    return true;
}

bool File::flush() {
    error = qm::String();
    if (!stream) return true;
    if (mode == qm::File::Read) {
        // The next read continues at pos from a fresh buffer.
        dropBuffer();
        // The stream stands after the read-ahead, not where the caller is, so it has to be taken
        // back to `pos`.
        filePos = pos;
        fs::Fseek(stream, int64(pos), SEEK_SET);
        return true;
    }
    bool result = true;
    if (cursor > 0 && uint64(fs::Fwrite(buffer, 1, cursor, stream)) != cursor) {
        error = "Fwrite failed. ";
        result = false;
    }
    // Happens after a failed write too: the waiting bytes are given up, not kept for another try.
    dropBuffer();
    if (fs::Fflush(stream) != 0) result = false;
    if (!result) error += "fflush failed.";
    const int64 at = fs::Ftell(stream);
    if (at == -1) {
        error = "Tell failed.";
        pos = filePos;
    } else {
        filePos = pos = uint64(at);
    }
    return result;
}

// Moves within the bytes already buffered; false means nothing was changed and the caller must do
// a real seek. With the buffer covering 100 to 200 and pos 150, a skip of -30 gives target 120 and
// cursor 20. A target equal to bufEnd is accepted, since the next read then refills from there.
// SEEK_END and a sum that overflows are refused.
bool File::seekInBuffer(int64 offset, int origin) {
    int64 target = offset;
    if (!stream || mode != qm::File::Read || bufEnd == bufStart ||
        (origin != SEEK_SET &&
         (origin != SEEK_CUR || __builtin_add_overflow(int64(pos), offset, &target))) ||
        target < int64(bufStart) || target > int64(bufEnd)) {
        return false;
    }
    if (!error.isEmpty()) error = qm::String();
    pos = uint64(target);
    cursor = pos - bufStart;
    return true;
}

uint64 File::seek(int64 offset, int origin) {
    error = qm::String();
    if (!stream) {
        fail("Cannot seek, file is not opened.");
        return 0;
    }
    // Must come before the seek: waiting bytes belong at the old position, and in Read mode the
    // stream has to return to `pos` so that SEEK_CUR counts from the caller's place and not from
    // the read-ahead.
    flush();
    if (fs::Fseek(stream, offset, origin) != 0) {
        fail("Seek failed, returning zero.");
        return 0;
    }
    const int64 at = fs::Ftell(stream);
    if (at == -1)
        fail("Tell failed.");
    else
        filePos = uint64(at);
    pos = filePos;
    return pos;
}

unsigned char File::peek() {
    if (mode != qm::File::Read) {
        fail("File::peek() only supported in read mode.");
        return 0;
    }
    // A byte already in the buffer needs no re-seek: the outcome (byte, position, cleared error
    // text) is the same, and scanners that peek often keep their buffer.
    if (stream && cursor < bufEnd - bufStart) {
        error = qm::String();
        return buffer[cursor];
    }
    const uint64 at = pos;
    unsigned char byte = 0;
    if (!stream)
        fail("File not successfully opened, cannot read.");
    else if (!readBytes(&byte, 1))
        byte = 0;
    // On an open file this undoes the one-byte advance and clears the error of a failed read, so
    // peeking at the end gives 0 and leaves no message.
    seek(int64(at), SEEK_SET);
    return byte;
}

bool File::close() {
    error = qm::String();
    // Closing a file that is not open succeeds, which open() and the destructor rely on.
    if (!stream) return true;
    // The waiting bytes are in this object's own buffer, which Fclose knows nothing about. The
    // stream is closed even if this fails, so it is not leaked.
    const bool flushed = flush();
    const bool closed = fs::Fclose(stream) == 0;
    // Cleared even when closing failed, because a stream may not be used again after fclose.
    stream = nullptr;
    mode = qm::File::Read;
    format = qm::File::Text;
    dropBuffer();
    size = filePos = pos = 0;
    if (flushed && closed) return true;
    error = "Fclose failed.";
    return false;
}

bool File::open(const qm::String& path, qm::File::Mode newMode, qm::File::Format newFormat) {
    close();
    const char* modeText = newMode == qm::File::Read    ? "rb"
                           : newMode == qm::File::Write ? "wb"
                                                        : "ab";
    // The text goes to the system as given: only the system knows where "link/.." leads, so a
    // folded form of the text could name another file.
    stream = fs::Fopen(path, modeText);
    if (!stream) return false;
    mode = newMode;
    format = newFormat;
    // Opening with "wb" empties the file, and close() has already set size and positions to 0.
    if (mode == qm::File::Write) return true;

    const bool atEnd = fs::Fseek(stream, 0, SEEK_END) == 0;
    const int64 end = atEnd ? fs::Ftell(stream) : -1;
    if (end < 0) {
        // Closing clears the error text, so the message has to be set afterwards.
        close();
        fail("Failed to rewind file while opening.");
        return false;
    }
    size = uint64(end);
    if (mode == qm::File::Append) {
        filePos = pos = size;
        return true;
    }
    // A return of 0 is both the start of the file and the failure value, so the error text
    // decides.
    if (seek(0, SEEK_SET) != 0 || !error.isEmpty()) {
        close();
        fail("Failed to rewind file while opening.");
        return false;
    }
    return true;
}

bool File::readWhole(qm::String& out) {
    // A file larger than the memory is a failure of this object, not an exception for the host.
    std::unique_ptr<char[]> block(new (std::nothrow) char[size + 1]);
    if (!block) {
        fail("Failed to read file.");
        return false;
    }
    const uint64 at = pos;
    // Goes through seek() so that the buffer is dropped and the stream stands at 0; the Fread then
    // bypasses the buffer.
    seek(0, SEEK_SET);
    const uint64 got = size ? uint64(fs::Fread(block.get(), 1, size, stream)) : 0;
    // Restores the position before the result is judged, so a failed read keeps it too. The
    // failure is reported after this call because seek() clears the error text.
    seek(int64(at), SEEK_SET);
    if (got < size) {
        fail("Failed to read file.");
        return false;
    }
    // The extra byte in the allocation is for this zero, which ends the text.
    block[got] = 0;
    out = qm::String(block.get());
    return true;
}

}  // namespace impl

File::File() : RefersTo(new impl::File) {
    if (!m_impl) impl::reportOutOfMemory(nullptr, "File");
}

impl::File* File::state() const {
    return static_cast<impl::File*>(m_impl);
}

bool File::open(String path, Mode mode, Format format) {
    return impl::guarded(state(), "open",
                         [&](impl::File& f) { return f.open(path, mode, format); });
}

bool File::close() {
    return impl::guarded(state(), "close", [](impl::File& f) { return f.close(); });
}

bool File::flush() {
    return impl::guarded(state(), "flush", [](impl::File& f) { return f.flush(); });
}

// The queries below allocate nothing; a handle without a state answers as a failed file.
bool File::eof() const {
    return !state() || state()->pos >= state()->size;
}

// Tells whether an error text is present now; flush, seek and close clear it when they start, so
// an earlier failure can disappear.
bool File::ok() const {
    return state() && state()->error.isEmpty();
}

String File::error() const {
    return state() ? state()->error : String("Out of memory.");
}

File::Format File::format() const {
    return state() ? state()->format : Text;
}

uint64 File::pos() const {
    return state() ? state()->pos : 0;
}

uint64 File::len() const {
    return state() ? state()->size : 0;
}

// A read position the buffer holds needs no re-seek: the outcome (position, cleared error text)
// is the same, and a reader that passes over short fields keeps its buffer.
uint64 File::seek(int64 offset) {
    return impl::guarded(state(), "seek", [&](impl::File& f) {
        return f.seekInBuffer(offset, SEEK_SET) ? f.pos : f.seek(offset, SEEK_SET);
    });
}

uint64 File::skip(int64 offset) {
    return impl::guarded(state(), "skip", [&](impl::File& f) {
        return f.seekInBuffer(offset, SEEK_CUR) ? f.pos : f.seek(offset, SEEK_CUR);
    });
}

unsigned char File::peek() {
    return impl::guarded(state(), "peek", [](impl::File& f) { return f.peek(); });
}

String File::read() {
    return impl::guarded(state(), "read", [](impl::File& f) {
        if (!f.readGuard()) return String();
        if (f.mode == Read && f.format == Binary) {
            f.fail("read() is not supported in binary mode.");
            return String();
        }
        String text;
        // A failure and an empty file both give an empty text; ok() tells them apart.
        return f.readWhole(text) ? text : String();
    });
}

// Goes through read(), so the refusal of binary mode applies here as well, and a failed read is
// split as an empty text.
StringVector File::readLines() {
    return impl::guarded(state(), "readLines",
                         [this](impl::File&) { return read().split('\n', true, false); });
}

}  // namespace qm
