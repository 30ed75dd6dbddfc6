#include "corelib/string.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "corelib/hash.h"
#include "corelib/lifelong_texts.h"
#include "corelib/log.h"
#include "corelib/string_impl.h"
#include "corelib/text_blocks.h"

namespace qm {

// ---- implementation record ----

namespace impl {

// Storage for an uncounted record: constant-initialised and never destroyed, so it is valid in
// every static constructor and destructor of the process.
struct StaticText {
    constexpr StaticText(const char* text, uint64 length) : record(text, length) {}
    ~StaticText() {}
    union {
        String record;
    };
};

namespace {

constinit StaticText emptyText(nullptr, 0);

constexpr char kOutOfMemory[] = "Out of memory: a text could not be stored.";
constinit StaticText outOfMemoryText(kOutOfMemory, sizeof kOutOfMemory - 1);

// The message is a static String, so reporting allocates no text of its own; whatever the log
// allocates on the way may fail again, and the flag keeps that from reporting in a loop.
void reportOutOfMemory() {
    thread_local bool reporting = false;
    if (reporting) return;
    reporting = true;
    logMessage(LogType::Error, String::handle(&outOfMemoryText.record));
    reporting = false;
}

// The bytes of a record's block: the record, the characters and their terminator.
uint64 blockBytes(uint64 length) {
    return sizeof(String) + length + 1;
}

}  // namespace

String* String::allocate(uint64 length) {
    // A length near the top of the range (a negative count converted by a caller) would wrap
    // the block size and leave a tiny block behind a huge length.
    void* block =
        length > SIZE_MAX - sizeof(String) - 1 ? nullptr : takeTextBlock(blockBytes(length));
    if (!block) {
        reportOutOfMemory();
        return nullptr;
    }
    String* s = new (block) String();
    s->m_length = length;
    s->m_characters = reinterpret_cast<char*>(s + 1);
    s->m_characters[length] = 0;
    return s;
}

void String::operator delete(String* record, std::destroying_delete_t) {
    const uint64 bytes = blockBytes(record->m_length);
    record->~String();
    giveTextBlock(record, bytes);
}

String* String::seal() {
    if (m_length > 0) return this;
    // Never referenced yet, so no count to respect.
    delete this;
    return empty();
}

String* String::create(const char* text, uint64 length) {
    if (length == 0) return empty();
    if (String* lifelong = findLifelongText(text, length)) return lifelong;
    return createOwn(text, length);
}

String* String::createOwn(const char* text, uint64 length) {
    if (length == 0) return empty();
    String* s = allocate(length);
    if (!s) return empty();
    std::memcpy(s->m_characters, text, length);
    return s;
}

void String::makeLifelong() {
    if (!counted()) return;
    m_counted.store(false, std::memory_order_relaxed);
    enterLifelongText(this);
}

String* String::empty() {
    return &emptyText.record;
}

uint64 String::hash() const {
    if (m_length == 0) return 0;
    uint64 h = m_hash.load(std::memory_order_relaxed);
    if (h == 0) {
        // Every thread computes the same value, so racing stores are harmless.
        h = qm::hash(m_characters, m_length);
        m_hash.store(h, std::memory_order_relaxed);
    }
    return h;
}

uint64 boundedLength(const char* text, uint64 limit) {
    if (!text) return 0;
    if (limit == 0) return std::strlen(text);
    const void* nul = std::memchr(text, 0, limit);
    return nul ? static_cast<const char*>(nul) - text : limit;
}

qm::String fromBytes(const char* bytes, uint64 n) {
    if (!bytes || n == 0) return qm::String();
    return String::handle(String::create(bytes, boundedLength(bytes, n)));
}

int compareBytes(const char* a, uint64 aLength, const char* b, uint64 bLength, bool ignoreCase) {
    for (uint64 i = 0; i < aLength && i < bLength; ++i) {
        // Equal bytes are equal in any case; only differing ones need folding.
        if (a[i] == b[i]) continue;
        if (const int c = qm::String::compare(a[i], b[i], ignoreCase)) return c;
    }
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

}  // namespace impl

namespace {

impl::String* concatenation(const impl::String& a, const char* b, uint64 bLength) {
    impl::String* s = impl::String::allocate(a.length() + bLength);
    if (!s) return nullptr;
    std::memcpy(s->chars(), a.characters(), a.length());
    std::memcpy(s->chars() + a.length(), b, bLength);
    return s->seal();
}

impl::String* repeated(char c, uint64 count) {
    if (!c || !count) return nullptr;
    impl::String* s = impl::String::allocate(count);
    if (!s) return nullptr;
    std::memset(s->chars(), c, count);
    return s->seal();
}

}  // namespace

// ---- construction and assignment ----

// The empty record is not counted, so the handle takes it without a reference.
String::String() {
    m_impl = impl::String::empty();
}

String::String(impl::String* impl) {
    impl::String* record = impl ? impl : impl::String::empty();
    record->takeReference();
    m_impl = record;
}

String::String(const char* text, uint64 length)
    : String(impl::String::create(text, impl::boundedLength(text, length))) {}

String::String(char c) : String(repeated(c, 1)) {}

String::String(char c, uint64 count) : String(repeated(c, count)) {}

String& String::operator=(char c) {
    return *this = String(c);
}

String& String::operator=(const char* text) {
    return *this = String(text);
}

const impl::String& String::data() const {
    return *static_cast<const impl::String*>(m_impl);
}

// ---- appending and concatenation ----

String& String::operator<<(char c) {
    if (c) *this = String(concatenation(data(), &c, 1));
    return *this;
}

String& String::operator<<(const char* text) {
    const uint64 n = impl::boundedLength(text, 0);
    if (n) *this = isEmpty() ? String(text) : String(concatenation(data(), text, n));
    return *this;
}

String& String::operator<<(const String& text) {
    return *this = *this + text;
}

String String::operator+(char c) const {
    return *this + String(c);
}

String String::operator+(const char* text) const {
    return *this + String(text);
}

String String::operator+(const String& text) const {
    if (text.isEmpty()) return *this;
    if (isEmpty()) return text;
    return String(concatenation(data(), text.buf(), text.len()));
}

// ---- comparison ----

namespace {

// Names, the texts most compared, are short: word by word in place beats a library call there.
bool sameBytes(const char* a, const char* b, uint64 length) {
    if (length > 32) return std::memcmp(a, b, length) == 0;
    for (; length >= 8; a += 8, b += 8, length -= 8) {
        uint64 x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    for (; length > 0; ++a, ++b, --length)
        if (*a != *b) return false;
    return true;
}

}  // namespace

// The records are reached through the inline impl(): data() is an exported member, which the
// compiler calls rather than inlines.
bool String::operator==(const String& other) const {
    const auto& a = *static_cast<const impl::String*>(impl());
    const auto& b = *static_cast<const impl::String*>(other.impl());
    if (&a == &b) return true;
    if (a.length() != b.length()) return false;
    if (a.length() == 0) return true;
    // Cached hashes tell most unequal texts apart; a hash is never computed just for this.
    const uint64 ha = a.knownHash(), hb = b.knownHash();
    if (ha && hb && ha != hb) return false;
    return sameBytes(a.characters(), b.characters(), a.length());
}

// Compared in place: equal to a String made of the text, without making one; the record is read
// directly, as above.
bool String::operator==(const char* text) const {
    const std::string_view bytes = impl::bytesOf(*this);
    if (!text) return bytes.empty();
    return bytes == std::string_view(text);
}

bool String::operator==(char c) const {
    return c ? len() == 1 && buf()[0] == c : isEmpty();
}

int String::compare(char a, char b, bool ignoreCase) {
    if (ignoreCase) {
        a = toLower(a);
        b = toLower(b);
    }
    // Signed bytes: every non-ASCII byte sorts before every ASCII byte.
    const auto sa = static_cast<signed char>(a), sb = static_cast<signed char>(b);
    return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

int String::compare(const char* a, const char* b, bool ignoreCase) {
    if (a == b) return 0;
    return impl::compareBytes(a, impl::boundedLength(a, 0), b, impl::boundedLength(b, 0),
                              ignoreCase);
}

int String::compare(const String& other, bool ignoreCase) const {
    return impl::compareBytes(buf(), len(), other.buf(), other.len(), ignoreCase);
}

// ---- access ----

uint64 String::len() const {
    return data().length();
}

const char* String::buf() const {
    const char* c = data().characters();
    return c ? c : "";
}

uint64 String::hash() const {
    return data().hash();
}

char String::operator[](uint64 i) const {
    return i < len() ? data().characters()[i] : 0;
}

uint64 String::hash(const char* s) {
    return isNullOrEmpty(s) ? 0 : qm::hash(s, std::strlen(s));
}

// ---- digits ----

unsigned char String::toHexDigit(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

String String::toHex(unsigned char b) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const char text[2] = {kDigits[b >> 4], kDigits[b & 15]};
    return String(text, 2);
}

}  // namespace qm
