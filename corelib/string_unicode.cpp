// UTF-8 validation, cleaning, code-point counting and reversal, and conversion between UTF-8
// and UTF-16 / UTF-32 code units.
#include <utf8proc.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "corelib/ds_vector.h"
#include "corelib/string.h"
#include "corelib/string_impl.h"
#include "corelib/utf8_iterator.h"

namespace qm {

namespace impl {

// The code units behind String::Utf16 and String::Utf32.
template <class Unit>
class UnitBuffer final : public RefCounted {
public:
    // Copies of a Units handle share this vector. For a converted text the last element is the 0
    // terminator, so size() counts one more than the text's own units.
    ds::Vector<Unit> units;
};
using Utf16 = UnitBuffer<unsigned short>;
using Utf32 = UnitBuffer<unsigned int>;

}  // namespace impl

namespace {

constexpr uint32 kReplacement = impl::Utf8Iterator::kReplacement;
using impl::fromBytes;

// encode returns how many of the four bytes it filled. A surrogate or a value above 0x10FFFF comes
// out as the bytes of U+FFFD, which the UTF-32 constructor relies on.
void appendUtf8(std::string& out, uint32 codePoint) {
    char bytes[4];
    out.append(bytes, impl::Utf8Iterator::encode(codePoint, bytes));
}

bool isHighSurrogate(uint32 unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(uint32 unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

// ---- validation and code points ----

bool String::isValidUtf8() const {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(buf());
    // Signed, because utf8proc_iterate takes a signed length and answers errors with a negative
    // count.
    utf8proc_ssize_t rest = utf8proc_ssize_t(len());
    while (rest > 0) {
        utf8proc_int32_t codePoint = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(bytes, rest, &codePoint);
        // Stopping on a count of zero or less also guarantees progress: otherwise the loop would
        // stand still or step backwards.
        if (used <= 0 || codePoint < 0) return false;
        bytes += used;
        rest -= used;
    }
    return true;
}

String String::cleanUtf8() const {
    // Valid text is handed back as another handle on the same record, so only invalid text pays
    // for a rebuild.
    if (isValidUtf8()) return *this;
    std::string out;
    // Just a first guess: an invalid byte grows to the three bytes of U+FFFD, so "a\xE2\x82" goes
    // from 3 bytes to 7 and the string may still reallocate.
    out.reserve(len() + 8);
    for (impl::Utf8Iterator it(*this); it.next();) out.append(it.utf8(), it.utf8Length());
    return fromBytes(out);
}

uint64 String::ulen() const {
    // Invalid bytes count one each, so the result equals the count of the cleaned text.
    uint64 count = 0;
    for (impl::Utf8Iterator it(*this); it.next();) ++count;
    return count;
}

String String::reverse(bool bytes) const {
    if (isEmpty()) return String();
    std::string out;
    if (bytes) {
        out.assign(buf(), len());
    } else {
        // Each code point goes in with its bytes backwards, so reversing the whole text puts
        // the code points in reverse order with their own bytes in order again.
        out.reserve(len() + 8);
        for (impl::Utf8Iterator it(*this); it.next();)
            out.append(std::make_reverse_iterator(it.utf8() + it.utf8Length()),
                       std::make_reverse_iterator(it.utf8()));
    }
    // For 61 C3 A9 the code-point branch has built 61 A9 C3, which turns into C3 A9 61; the byte
    // branch holds 61 C3 A9 and ends as A9 C3 61, no longer valid UTF-8.
    std::reverse(out.begin(), out.end());
    return fromBytes(out);
}

String String::removeUtf8Bom() const {
    return trimCharsStart(String("\xEF\xBB\xBF"));
}

// ---- conversion from code units ----

String::String(const unsigned short* utf16) : String() {
    if (!utf16) return;
    std::string out;
    for (const unsigned short* p = utf16; *p; ++p) {
        uint32 codePoint = *p;
        // Reading p[1] stays in bounds because *p is not the terminator. At the end of the text
        // p[1] is 0, which is no low surrogate, so a trailing high one is replaced.
        if (isHighSurrogate(codePoint) && isLowSurrogate(p[1])) {
            // For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 is 0xF600, plus 0x10000 gives
            // U+1F600.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (uint32(p[1]) - 0xDC00);
            ++p;
        } else if (isHighSurrogate(codePoint) || isLowSurrogate(codePoint)) {
            // One unit is consumed here, so in D83D D83D DE00 the second high surrogate can still
            // form its pair.
            codePoint = kReplacement;
        }
        appendUtf8(out, codePoint);
    }
    *this = fromBytes(out);
}

String::String(const unsigned int* utf32) : String() {
    if (!utf32) return;
    std::string out;
    for (const unsigned int* p = utf32; *p; ++p) appendUtf8(out, *p);
    *this = fromBytes(out);
}

// Reads to the first 0 unit and not to len(), so a buffer filled through buf() must keep a 0 in
// it. A buffer of zero units has a null buf() and gives the empty text.
String::String(const Utf16& units) : String(units.buf()) {}

String::String(const Utf32& units) : String(units.buf()) {}

// ---- code-unit buffers ----

namespace {

template <class Unit>
ds::Vector<Unit>& unitsOf(const IRefCounted* buffer) {
    // The cast is unchecked: Unit must be the type the buffer was created with. Dropping const is
    // legal because the constructors create the buffer as a non-const object.
    return const_cast<impl::UnitBuffer<Unit>*>(static_cast<const impl::UnitBuffer<Unit>*>(buffer))
        ->units;
}

}  // namespace

template <class Unit>
String::Units<Unit>::Units(const String& text) : RefersTo(new impl::UnitBuffer<Unit>) {
    ds::Vector<Unit>& units = unitsOf<Unit>(impl());
    for (impl::Utf8Iterator it(text); it.next();) {
        if constexpr (sizeof(Unit) == 2) {
            // A code point above U+FFFF adds two units, a surrogate pair.
            for (uint64 i = 0; i < it.utf16Length(); ++i) units.push_back(it.utf16()[i]);
        } else {
            units.push_back(it.codePoint());
        }
    }
    units.push_back(0);
}

template <class Unit>
String::Units<Unit>::Units(uint64 count) : RefersTo(new impl::UnitBuffer<Unit>) {
    // A count of 0 leaves the vector without storage, so buf() is null.
    if (count) unitsOf<Unit>(impl()).resize(count, true, 0);
}

template <class Unit>
Unit* String::Units<Unit>::buf() {
    return unitsOf<Unit>(impl()).data();
}

template <class Unit>
const Unit* String::Units<Unit>::buf() const {
    return unitsOf<Unit>(impl()).data();
}

template <class Unit>
uint64 String::Units<Unit>::len() const {
    return unitsOf<Unit>(impl()).size();
}

// The member templates are defined in this source file, so other users link against these two
// instantiations; another unit type would need its own line.
template class String::Units<unsigned short>;
template class String::Units<unsigned int>;

// ---- conversion to code units ----

String::Utf16 String::toUtf16() const {
    return Utf16(*this);
}

String::Utf32 String::toUtf32() const {
    return Utf32(*this);
}

namespace {

template <class Unit>
uint64 copyUnits(const String::Units<Unit>& units, Unit* out) {
    // A null out turns the call into a size query. The count includes the terminator, so out needs
    // room for len() units, and memcpy needs that in bytes.
    if (out && units.len()) std::memcpy(out, units.buf(), units.len() * sizeof(Unit));
    return units.len();
}

}  // namespace

uint64 String::toUtf16(unsigned short* out) const {
    return copyUnits(toUtf16(), out);
}

uint64 String::toUtf32(unsigned int* out) const {
    return copyUnits(toUtf32(), out);
}

}  // namespace qm
