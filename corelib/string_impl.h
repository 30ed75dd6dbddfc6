#pragma once

#include <cstdlib>
#include <string_view>

#include "corelib/ref_counted.h"
#include "corelib/string.h"

namespace qm::impl {

// Bytes of `text` up to its first NUL, at most `limit` when the limit is not 0; 0 for null.
uint64 boundedLength(const char* text, uint64 limit);

// A String of the `n` bytes at `bytes`, cut at a NUL among them. Unlike String(text, 0), no
// bytes give the empty String, so buffers without a terminator are never read past `n`.
qm::String fromBytes(const char* bytes, uint64 n);
inline qm::String fromBytes(std::string_view bytes) {
    return fromBytes(bytes.data(), bytes.size());
}

// String::compare on two byte runs of known length: -1, 0 or 1.
int compareBytes(const char* a, uint64 aLength, const char* b, uint64 bLength, bool ignoreCase);

// Narrows [first, last) of `text` by the white space (String::isWhitespace) at its start and end.
inline void trimWhitespace(const char* text, uint64& first, uint64& last, bool start = true,
                           bool end = true) {
    if (start)
        while (first < last && qm::String::isWhitespace(text[first])) ++first;
    if (end)
        while (last > first && qm::String::isWhitespace(text[last - 1])) --last;
}

// The immutable text record behind qm::String. The character block lives in the same heap
// allocation, right after the record, so building a String costs one allocation.
class String final : public RefCounted {
public:
    // A new implementation holding exactly `length` bytes of `text` (no NUL among them).
    static String* create(const char* text, uint64 length);

    // Two-step building for texts assembled in place: allocate, write `chars()`, then seal().
    static String* allocate(uint64 length);
    char* chars() { return m_characters; }
    String* seal();

    // The shared empty text; it is never destroyed.
    static String* empty();

    // Wrap an implementation into a handle (takes the first reference); null means empty.
    static qm::String handle(String* impl) { return qm::String(impl); }

    uint64 length() const { return m_length; }
    const char* characters() const { return m_characters; }
    uint64 hash() const { return m_hash; }

    // Matches the malloc in allocate(): record and characters are one block.
    static void operator delete(void* p) { std::free(p); }

private:
    String() = default;
    ~String() override = default;

    uint64 m_length = 0;
    char* m_characters = nullptr;
    uint64 m_hash = 0;
};

}  // namespace qm::impl
