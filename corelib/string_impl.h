#pragma once

#include <cstdlib>

#include "corelib/ref_counted.h"
#include "corelib/string.h"

namespace qm::impl {

// Case-insensitive comparison and search fold the 26 ASCII capitals only.
inline char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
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
