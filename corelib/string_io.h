#pragma once

#include <cstdarg>
#include <cstring>

#include "corelib/buf_ref.h"
#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm {

// A mutable text builder, copied by value. Texts below 32 bytes live inside the object; longer
// ones in heap storage that grows to about twice what is needed and is kept across seek(), so
// building small texts needs no heap memory and rewinding does not reallocate. Numbers are
// written exactly as String::format writes them. The text may hold NUL bytes (len() counts
// them); copies, str(), comparisons and the escapes see the part before the first one.
class QM_API StringIO {
public:
    StringIO() = default;
    StringIO(const StringIO& other);
    StringIO(char c);
    StringIO(char c, uint64 n);
    StringIO(unsigned char value);
    StringIO(short value);
    StringIO(unsigned short value);
    StringIO(int value);
    StringIO(unsigned int value);
    StringIO(int64 value);
    StringIO(uint64 value);
    StringIO(long long value) : StringIO(int64(value)) {}
    StringIO(unsigned long long value) : StringIO(uint64(value)) {}
    StringIO(float value);
    StringIO(double value);
    StringIO(bool value);
    // `text` up to its first NUL, at most `maxLength` bytes unless it is 0.
    StringIO(const char* text, uint64 maxLength = 0);
    StringIO(const String& text);
    // The elements of a typed buffer: one compressed text block when `compressed` and the
    // components are single bytes, else every component as a number, separated by spaces.
    StringIO(BufRef ref, bool compressed = true);
    ~StringIO() = default;

    StringIO& operator=(const StringIO& other);
    StringIO& operator=(char c);
    StringIO& operator=(const char* text);
    StringIO& operator=(const String& text);

    // Appending; each returns the builder. Appending a builder to itself appends the text as it
    // was before the call.
    StringIO& write(const StringIO& other, bool newline = false);
    StringIO& write(const char* text, bool newline = false);
    StringIO& writeLn(const StringIO& other) { return write(other, true); }
    StringIO& operator<<(signed char value);  // as a number; a char is a character
    StringIO& operator<<(char c) {
        // The NUL character is the empty text, as in the constructor. The length is stored last,
        // so the next append reads it straight back.
        if (!c) return *this;
        char* const text = room(1);
        if (!text) {
            if (char* at = extendStorage(1)) *at = c;
            return *this;
        }
        const uint64 length = m_len;
        text[length] = c;
        text[length + 1] = 0;
        m_len = length + 1;
        return *this;
    }
    StringIO& operator<<(unsigned char value);
    StringIO& operator<<(short value);
    StringIO& operator<<(unsigned short value);
    StringIO& operator<<(int value);
    StringIO& operator<<(unsigned int value);
    StringIO& operator<<(int64 value);
    StringIO& operator<<(uint64 value);
    StringIO& operator<<(long long value) { return *this << int64(value); }
    StringIO& operator<<(unsigned long long value) { return *this << uint64(value); }
    StringIO& operator<<(float value);
    StringIO& operator<<(double value);
    StringIO& operator<<(bool value);
    // Inline so that the length of a literal is known where it is written.
    StringIO& operator<<(const char* text) {
        return text ? append(text, std::strlen(text), false) : *this;
    }
    StringIO& operator<<(const String& text);
    StringIO& operator<<(BufRef ref);
    StringIO& operator+=(char c) { return *this << c; }
    StringIO& operator+=(const StringIO& other) { return write(other, false); }
    StringIO& operator+=(const char* text) { return *this << text; }
    StringIO& operator+=(const String& text) { return *this << text; }
    // printf-style; nothing is appended for a null or empty format (printLn still adds "\n").
    StringIO& print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    StringIO& printLn(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    StringIO operator+(const StringIO& other) const;
    StringIO operator+(char c) const;
    StringIO operator+(const char* text) const;
    StringIO operator+(const String& text) const;
    static StringIO format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static StringIO formatv(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));

    // Access. buf() stays valid until the next change.
    const char* buf() const { return m_len < kInline ? m_inline : m_heap.data(); }
    String str() const;
    uint64 len() const { return m_len; }
    uint64 pos() const { return m_len; }
    bool isEmpty() const { return m_len == 0; }
    // 0 past the end.
    char operator[](uint64 i) const { return i < m_len ? buf()[i] : 0; }
    bool startsWith(char c) const { return m_len && buf()[0] == c; }
    bool endsWith(char c) const { return m_len && buf()[m_len - 1] == c; }

    // Editing
    void clear();
    // Cuts the text to `pos` bytes (never lengthens it) and returns `pos`.
    uint64 seek(uint64 pos);
    // A backslash before every double quote and backslash, and the inverse.
    StringIO& escape();
    StringIO& unescape();

    // Comparison of the texts before their first NUL, bytes as signed values; -1, 0 or 1.
    int compare(const StringIO& other, bool ignoreCase = false) const;
    static int compare(const char* a, const char* b, bool ignoreCase = false);
    int compareNoCase(const StringIO& other) const { return compare(other, true); }
    static int compareNoCase(const char* a, const char* b) { return compare(a, b, true); }
    bool operator==(const StringIO& other) const;
    bool operator==(char c) const { return *this == StringIO(c); }
    bool operator==(const char* text) const { return *this == StringIO(text); }
    bool operator!=(const StringIO& other) const { return !(*this == other); }
    bool operator!=(char c) const { return !(*this == c); }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator<(const StringIO& other) const { return compare(other, false) < 0; }
    bool operator>(const StringIO& other) const { return compare(other, false) > 0; }

private:
    static constexpr uint64 kInline = 32;

    QM_HIDDEN void assign(const char* text, uint64 maxLength);
    // The core append of `n` bytes (NULs included); they may be this builder's own. Exported:
    // the inline appends of hosts reach it.
    StringIO& append(const char* bytes, uint64 n, bool newline);
    template <class T>
    QM_HIDDEN StringIO& appendInteger(T value);
    QM_HIDDEN StringIO& appendReal(double value, int precision);
    // Lengthens the text by `n` bytes (their terminator set) and returns where they go; null,
    // with the builder unchanged, when the storage cannot be had. Appends that fit the current
    // storage take the short way.
    QM_HIDDEN char* extend(uint64 n) {
        if (char* text = room(n)) return lengthen(text, n);
        return extendStorage(n);
    }
    // The text's storage when `n` more bytes and the terminator fit in it; null when it must
    // grow (or move to the heap).
    QM_HIDDEN char* room(uint64 n) {
        if (m_len < kInline) return n < kInline - m_len ? m_inline : nullptr;
        return n < m_heap.size() - m_len ? m_heap.data() : nullptr;
    }
    QM_HIDDEN char* lengthen(char* text, uint64 n) {
        char* const at = text + m_len;
        m_len += n;
        text[m_len] = 0;
        return at;
    }
    // Exported: the inline appends of hosts reach it.
    char* extendStorage(uint64 n);
    // Heap storage of at least `size` bytes; false when it cannot be allocated.
    QM_HIDDEN bool sizeHeap(uint64 size);
    // Whether `p` points into this builder's own storage.
    QM_HIDDEN bool ownsBytes(const char* p) const;

    uint64 m_len = 0;
    char m_inline[kInline] = {};
    ds::Vector<char> m_heap;
};

}  // namespace qm
