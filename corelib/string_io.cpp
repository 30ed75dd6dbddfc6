/*
 * Builds text in a buffer that starts inside the object and continues on the heap once the length
 * reaches 32. The length alone decides which of the two is current, so extendStorage() and seek()
 * copy the bytes across when a change crosses that border. Assigning a text empties the builder
 * and then appends; bulk appends reserve their space through extend(), which also sets the
 * terminator, and then fill it in. When the builder's storage cannot grow, the append is dropped
 * without a report and the text stays as it was.
 */
#include "corelib/string_io.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "corelib/compression.h"
#include "corelib/string_impl.h"
#include "corelib/string_io_numbers.h"

namespace qm {
namespace {

using impl::boundedLength;

// Above this a length could not be doubled by the growth rule; no builder gets that large.
constexpr uint64 kLargestLength = UINT64_MAX / 2 - 1;

// A private copy of bytes that live in the builder's own storage (none for other bytes).
class OwnCopy {
public:
    OwnCopy(const char* own, uint64 n) {
        if (!own) return;
        // The nothrow form turns a lack of memory into failed(), so callers can leave the builder
        // untouched. The copy gets no terminator; its users go by `n`.
        m_copy.reset(n <= kLargestLength ? new (std::nothrow) char[n + 1] : nullptr);
        m_failed = !m_copy;
        if (m_copy) std::memcpy(m_copy.get(), own, n);
    }
    const char* bytes() const { return m_copy.get(); }
    // The copy was needed but no memory could be had.
    bool failed() const { return m_failed; }

private:
    std::unique_ptr<char[]> m_copy;
    bool m_failed = false;
};

}  // namespace

// ---- construction and assignment ----

StringIO::StringIO(const StringIO& other) {
    assign(other.buf(), 0);
}
StringIO::StringIO(char c) {
    *this = c;
}
StringIO::StringIO(char c, uint64 n) {
    // Unlike the single-character constructor, a NUL is kept here: `n` NULs give a text of length
    // `n`.
    if (char* at = extend(n)) std::memset(at, c, n);
}
StringIO::StringIO(unsigned char value) {
    *this << value;
}
StringIO::StringIO(short value) {
    *this << value;
}
StringIO::StringIO(unsigned short value) {
    *this << value;
}
StringIO::StringIO(int value) {
    *this << value;
}
StringIO::StringIO(unsigned int value) {
    *this << value;
}
StringIO::StringIO(int64 value) {
    *this << value;
}
StringIO::StringIO(uint64 value) {
    *this << value;
}
StringIO::StringIO(float value) {
    *this << value;
}
StringIO::StringIO(double value) {
    *this << value;
}
StringIO::StringIO(bool value) {
    *this << value;
}
StringIO::StringIO(const char* text, uint64 maxLength) {
    assign(text, maxLength);
}
StringIO::StringIO(const String& text) {
    assign(text.buf(), 0);
}

StringIO& StringIO::operator=(const StringIO& other) {
    // Assigning a builder to itself would otherwise make a needless private copy and cut the text
    // at its first NUL.
    if (this != &other) assign(other.buf(), 0);
    return *this;
}

StringIO& StringIO::operator=(char c) {
    m_len = 0;
    m_inline[0] = 0;
    return *this << c;
}

StringIO& StringIO::operator=(const char* text) {
    assign(text, 0);
    return *this;
}

StringIO& StringIO::operator=(const String& text) {
    assign(text.buf(), 0);
    return *this;
}

void StringIO::assign(const char* text, uint64 maxLength) {
    const uint64 n = boundedLength(text, maxLength);
    // The text may be this builder's own, which the storage below may move or overwrite.
    const OwnCopy copy(ownsBytes(text) ? text : nullptr, n);
    if (copy.failed()) return;
    // Without the copy, `io = io.buf()` on a short text would lose its first byte to the reset of
    // m_inline below.
    if (copy.bytes()) text = copy.bytes();
    m_len = 0;
    m_inline[0] = 0;
    // Sized ahead of the append, which would reserve just n + 1 bytes on an empty heap: a 40-byte
    // text gets 81 bytes and can grow to 80 in place. If this fails the builder is left empty, not
    // with its old text.
    if (n >= kInline && !sizeHeap(2 * n + 1)) return;
    append(text ? text : "", n, false);
}

// Compares addresses as integers, because ordering pointers into unrelated objects is not defined
// by the language. Both storages count in full, whichever is current, since an assignment or
// append may write to either.
bool StringIO::ownsBytes(const char* p) const {
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto inlineStart = reinterpret_cast<uintptr_t>(m_inline);
    const auto heapStart = reinterpret_cast<uintptr_t>(m_heap.data());
    return (at >= inlineStart && at < inlineStart + kInline) ||
           (heapStart && at >= heapStart && at < heapStart + m_heap.size());
}

// ---- appending ----

bool StringIO::sizeHeap(uint64 size) {
    // The size of m_heap is the room available, not the text length, and it is never reduced here.
    if (m_heap.size() >= size) return true;
    try {
        m_heap.resize(size, true, 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

char* StringIO::extendStorage(uint64 n) {
    const uint64 old = m_len;
    // Written as a subtraction so that it cannot wrap; `old` never exceeds the limit.
    if (n > kLargestLength - old) return nullptr;
    const uint64 a = old + n;
    if (a < kInline) {
        m_inline[a] = 0;
        m_len = a;
        return m_inline + old;
    }
    // The first heap storage is exact, later ones double: going from 30 to 40 bytes takes 41, and
    // 5 more bytes then need 46, so 91 are taken.
    if (m_heap.size() < a + 1 && !sizeHeap(m_heap.size() == 0 ? a + 1 : 2 * a + 1)) return nullptr;
    char* text = m_heap.data();
    // The text was inline, even if heap storage remains from an earlier, longer text; what that
    // holds is stale and gets overwritten. A text already on the heap relies on the resize to keep
    // its bytes.
    if (old < kInline) {
        std::memcpy(text, m_inline, old);
        std::memset(m_inline, 0, kInline);
    }
    text[a] = 0;
    m_len = a;
    return text + old;
}

StringIO& StringIO::append(const char* bytes, uint64 n, bool newline) {
    // The bytes may be this builder's own, which move when the text moves to the heap.
    const OwnCopy copy(ownsBytes(bytes) ? bytes : nullptr, n);
    if (copy.failed()) return *this;
    if (copy.bytes()) bytes = copy.bytes();
    // Checked before the newline is added, as n + 1 could wrap to 0.
    if (n > kLargestLength) return *this;
    char* at = extend(n + (newline ? 1 : 0));
    if (!at) return *this;
    std::memcpy(at, bytes, n);
    if (newline) at[n] = '\n';
    return *this;
}

StringIO& StringIO::write(const StringIO& other, bool newline) {
    return append(other.buf(), other.m_len, newline);
}

StringIO& StringIO::write(const char* text, bool newline) {
    return append(text ? text : "", boundedLength(text, 0), newline);
}

template <class T>
StringIO& StringIO::appendInteger(T value) {
    // Formatted on the stack first, because the length to reserve is known only afterwards.
    char text[impl::kIntegerTextSize];
    const char* end = impl::writeInteger(text, value, String::Decimal);
    if (char* at = extend(uint64(end - text))) std::memcpy(at, text, size_t(end - text));
    return *this;
}

StringIO& StringIO::appendReal(double value, int precision) {
    char text[impl::kRealTextSize];
    const char* end = impl::writeReal(text, value, precision);
    if (char* at = extend(uint64(end - text))) std::memcpy(at, text, size_t(end - text));
    return *this;
}

StringIO& StringIO::operator<<(signed char value) {
    return appendInteger(value);
}
StringIO& StringIO::operator<<(unsigned char value) {
    // Written as a number: an unsigned char of 65 appends "65", while a char of the same value
    // appends "A".
    return appendInteger(value);
}
StringIO& StringIO::operator<<(short value) {
    return appendInteger(value);
}
StringIO& StringIO::operator<<(unsigned short value) {
    return appendInteger(value);
}
StringIO& StringIO::operator<<(int value) {
    return appendInteger(value);
}
StringIO& StringIO::operator<<(unsigned int value) {
    return appendInteger(value);
}
StringIO& StringIO::operator<<(int64 value) {
    return appendInteger(value);
}
StringIO& StringIO::operator<<(uint64 value) {
    return appendInteger(value);
}
StringIO& StringIO::operator<<(float value) {
    return appendReal(value, 6);
}
StringIO& StringIO::operator<<(double value) {
    return appendReal(value, 12);
}
StringIO& StringIO::operator<<(bool value) {
    return value ? append("true", 4, false) : append("false", 5, false);
}
StringIO& StringIO::operator<<(const String& text) {
    return append(text.buf(), text.len(), false);
}
StringIO& StringIO::operator<<(BufRef ref) {
    return write(StringIO(ref, true), false);
}

StringIO& StringIO::print(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // The whole text is formatted before the builder changes, so arguments may point into its own
    // buffer, as in `io.print("%s", io.buf())`.
    const String text = String::formatv(fmt, args);
    va_end(args);
    return *this << text;
}

StringIO& StringIO::printLn(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const String text = String::formatv(fmt, args);
    va_end(args);
    // Text and newline are reserved together, so a failure appends neither.
    return append(text.buf(), text.len(), true);
}

// ---- new builders ----

StringIO StringIO::operator+(const StringIO& other) const {
    // The left text is read up to its first NUL, while write() takes the other builder by its full
    // length.
    StringIO result(buf());
    return result.write(other, false);
}

StringIO StringIO::operator+(char c) const {
    return *this + StringIO(c);
}
StringIO StringIO::operator+(const char* text) const {
    return *this + StringIO(text);
}
StringIO StringIO::operator+(const String& text) const {
    return *this + StringIO(text);
}

StringIO StringIO::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    StringIO result(String::formatv(fmt, args));
    va_end(args);
    return result;
}

StringIO StringIO::formatv(const char* fmt, va_list args) {
    return StringIO(String::formatv(fmt, args));
}

// ---- access and editing ----

String StringIO::str() const {
    return String(buf());
}

void StringIO::clear() {
    m_len = 0;
    m_inline[0] = 0;
    m_heap.clear();
}

uint64 StringIO::seek(uint64 pos) {
    if (pos >= m_len) return pos;
    // The text becomes inline again: cutting 40 bytes to 10 copies the first 32 back, since buf()
    // will read m_inline from then on. The heap storage stays for later growth.
    if (m_len >= kInline && pos < kInline) std::memcpy(m_inline, m_heap.data(), kInline);
    char* text = pos < kInline ? m_inline : m_heap.data();
    text[pos] = 0;
    m_len = pos;
    return pos;
}

StringIO& StringIO::escape() {
    // The round trip through str() drops whatever follows the first NUL, so the length can shrink
    // even when nothing needs escaping.
    return *this = str().escape();
}

StringIO& StringIO::unescape() {
    return *this = str().unescape();
}

// ---- comparison ----

int StringIO::compare(const StringIO& other, bool ignoreCase) const {
    return compare(buf(), other.buf(), ignoreCase);
}

int StringIO::compare(const char* a, const char* b, bool ignoreCase) {
    return String::compare(a, b, ignoreCase);
}

bool StringIO::operator==(const StringIO& other) const {
    if (m_len == 0 && other.m_len == 0) return true;
    // Lengths are not compared: "a", NUL, "b" equals "a", although the lengths are 3 and 1.
    return compare(other, false) == 0;
}

}  // namespace qm
