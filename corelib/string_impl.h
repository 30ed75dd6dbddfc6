#pragma once

#include <atomic>
#include <new>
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

// The bytes of `s` read straight from its record, for loops that would otherwise call the
// out-of-line accessors on every use.
inline std::string_view bytesOf(const qm::String& s);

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
// allocation, right after the record, so building a String costs one allocation. The hash is
// computed on first use, since most texts (messages, file contents) are never hashed.
class String final : public RefCounted {
public:
    // A record holding exactly `length` bytes of `text` (no NUL among them): a new one, or the
    // lifelong record of the same bytes, which is never counted.
    static String* create(const char* text, uint64 length);
    // As create, but a new record even where a lifelong one holds the same bytes: for a reader
    // whose texts are counted and freed with what it makes.
    static String* createOwn(const char* text, uint64 length);

    // Two-step building for texts assembled in place: allocate, write `chars()`, then seal().
    // A failed allocation is logged as an error and gives null.
    static String* allocate(uint64 length);
    char* chars() { return m_characters; }
    // Ends the building; a zero-length record gives way to the shared empty text.
    String* seal();

    // The shared empty text; it is never destroyed.
    static String* empty();

    // Wrap an implementation into a handle (takes the first reference); null means empty.
    static qm::String handle(String* impl) { return qm::String(impl); }

    // Records in static storage (the empty text, the out-of-memory message) are not counted:
    // they live for the whole process, and every String() on every thread refers to the empty
    // one, which would otherwise make its count a point of contention. Lifelong records are
    // not counted either.
    void incRef() override {
        if (counted()) RefCounted::incRef();
    }
    void decRef() override {
        if (!counted()) return;
        // The only holder: nobody can copy it meanwhile, so the release needs no atomic write.
        // Every new reference is copied from a held one: the places that reach a record without
        // one never take one from it (the name table's lock-free lookups read a key's bytes and
        // free it only once no lookup can still read it), or reach only uncounted records (the
        // lifelong texts' table), and a count of 0 is a record only its maker holds.
        if (refCount() == 1)
            delete this;
        else
            RefCounted::decRef();
    }

    // The reference a new handle takes. A record of count 0 is one just made, which only its
    // maker can reach (every holder of a record counts), so its first reference is a plain
    // store: most texts are made, handed to one handle and released.
    void takeReference() {
        if (!counted()) return;
        if (refCount() == 0)
            takeFirstReference();
        else
            RefCounted::incRef();
    }

    // From now on copies and releases of the text take no count, and nothing frees it: for
    // texts that a holder keeps reachable for the rest of the process (the built-in node
    // definitions' names and types, shared element names), which millions of inputs and nodes
    // copy and release. Safe while other threads copy the text, as long as the caller holds a
    // reference: their counts no longer matter once none can reach 0. A short text is entered
    // among the lifelong texts (corelib/lifelong_texts.h), which Strings of its bytes then share.
    void makeLifelong();

    uint64 length() const { return m_length; }
    const char* characters() const { return m_characters; }
    uint64 hash() const;
    // The hash when it has been computed already, else 0; never computes it.
    uint64 knownHash() const { return m_hash.load(std::memory_order_relaxed); }

    // Matches allocate(): record and characters are one block, given back to the thread's kept
    // blocks (corelib/text_blocks.h). Its size follows from the length, which never changes after
    // allocate(); a destroying delete reads it before the record ends, whichever path (a release,
    // seal(), the counted base's release) deletes it.
    static void operator delete(String* record, std::destroying_delete_t);

private:
    friend struct StaticText;
    String() = default;
    // A record over static characters that is never counted or freed.
    constexpr String(const char* text, uint64 length)
        : m_counted(false), m_length(length), m_characters(const_cast<char*>(text)) {}
    ~String() override = default;

    bool counted() const { return m_counted.load(std::memory_order_relaxed); }

    // Atomic only because makeLifelong may clear it while other threads read it.
    std::atomic<bool> m_counted{true};
    uint64 m_length = 0;
    char* m_characters = nullptr;
    // 0 until computed; a text whose hash is 0 is simply hashed again when asked.
    mutable std::atomic<uint64> m_hash{0};
};

// The record behind `text` made lifelong (String::makeLifelong).
inline void makeLifelong(const qm::String& text) {
    // Never null; the test keeps the compiler from warning of a write through null.
    if (auto* record = const_cast<String*>(static_cast<const String*>(text.impl())))
        record->makeLifelong();
}

// The list behind `list` made lifelong, as String::makeLifelong makes a text (its elements stay as
// they are): for the lists that the built-in node definitions share with every node.
void makeLifelong(const qm::StringVector& list);

inline std::string_view bytesOf(const qm::String& s) {
    const String& record = *static_cast<const String*>(s.impl());
    return {record.characters() ? record.characters() : "", record.length()};
}

}  // namespace qm::impl
