#include "corelib/string_vector.h"

#include <algorithm>
#include <string>
#include <vector>

#include "corelib/string_impl.h"

namespace qm {

namespace impl {

// The list behind qm::StringVector: every slot holds a String (empty past the count), so a
// removed element is released at once. A lifelong list, as a lifelong text, is never counted.
class StringVector final : public ds::Vector<qm::String>, public LifelongCounted {};

void makeLifelong(const qm::StringVector& list) {
    // A list is never null: an empty handle is made with a list of its own.
    if (auto* record = static_cast<StringVector*>(const_cast<IRefCounted*>(list.impl())))
        record->makeLifelong();
}

}  // namespace impl

namespace {

using Comparison = int (*)(const String&, const String&);

int compareNoCase(const String& a, const String& b) {
    return a.compare(b, true);
}
int compareNatural(const String& a, const String& b) {
    return a.compareNatural(b);
}

}  // namespace

// ---- construction ----

StringVector::StringVector() : StringVector(new impl::StringVector) {}

StringVector::StringVector(impl::StringVector* list) : RefersTo(list) {}

StringVector::StringVector(uint64 n) : StringVector() {
    list().resize(n);
}

StringVector::StringVector(std::initializer_list<String> items) : StringVector() {
    list().reserve(items.size());
    for (const String& s : items) list().push_back(s);
}

StringVector::StringVector(const ds::Vector<String>& items) : StringVector() {
    for (const String& s : items) list().push_back(s);
}

impl::StringVector& StringVector::list() const {
    return *static_cast<impl::StringVector*>(const_cast<IRefCounted*>(impl()));
}

StringVector StringVector::dup() const {
    StringVector copy;
    static_cast<ds::Vector<String>&>(copy.list()) = list();
    return copy;
}

void StringVector::swap(StringVector& other) {
    list().ds::Vector<String>::swap(other.list());
}

// ---- access ----

uint64 StringVector::size() const {
    return list().size();
}
uint64 StringVector::capacity() const {
    return list().capacity();
}
String* StringVector::begin() {
    return list().begin();
}
String* StringVector::end() {
    return list().end();
}
const String* StringVector::begin() const {
    return list().begin();
}
const String* StringVector::end() const {
    return list().end();
}

namespace {

// The element test of find() and erase().
bool matches(const String& s, const String& element, bool ignoreCase) {
    return ignoreCase ? s.compare(element, true) == 0 : element == s;
}

}  // namespace

int64 StringVector::find(const String& s, bool ignoreCase) const {
    const impl::StringVector& items = list();
    for (uint64 i = 0; i < items.size(); ++i)
        if (matches(s, items[i], ignoreCase)) return int64(i);
    return -1;
}

uint64 StringVector::hash() const {
    uint64 h = 0;
    for (const String& s : list()) h ^= s.hash() + 0x9E3779B9u + (h << 6) + (h >> 2);
    return h;
}

bool StringVector::equalTo(const StringVector& other, bool ordered, bool ignoreCase) const {
    if (impl() == other.impl()) return true;
    if (size() != other.size()) return false;
    auto equalInOrder = [ignoreCase](const String* a, const String* b, uint64 n) {
        for (uint64 i = 0; i < n; ++i)
            if (a[i].compare(b[i], ignoreCase) != 0) return false;
        return true;
    };
    if (ordered) return equalInOrder(begin(), other.begin(), size());

    // As multisets: {a, a, b} and {a, b, b} differ. compare() is a total order, so both lists
    // sort into the same sequence exactly when they hold the same elements as often.
    auto sortedCopy = [ignoreCase](const StringVector& v) {
        std::vector<String> items(v.begin(), v.end());
        std::sort(items.begin(), items.end(), [ignoreCase](const String& a, const String& b) {
            return a.compare(b, ignoreCase) < 0;
        });
        return items;
    };
    const std::vector<String> a = sortedCopy(*this), b = sortedCopy(other);
    return equalInOrder(a.data(), b.data(), a.size());
}

String StringVector::join(const String& separator) const {
    if (empty()) return String();
    // One buffer: appending String to String would copy the text so far for every element.
    std::string text(front().buf(), front().len());
    for (const String* s = begin() + 1; s < end(); ++s) {
        if (s->isEmpty()) continue;
        text.append(separator.buf(), separator.len());
        text.append(s->buf(), s->len());
    }
    return text.size() == front().len() ? front() : impl::fromBytes(text);
}

// ---- changes ----

void StringVector::push_back(const String& s) {
    list().push_back(s);
}

void StringVector::insert(uint64 pos, const String& s) {
    list().insert(pos, s);
}

void StringVector::pop_back() {
    list().pop_back();
}

bool StringVector::erase_at(uint64 i) {
    return list().erase_at(i);
}

String StringVector::extract(uint64 i) {
    return list().extract(i);
}

uint64 StringVector::erase(const String& s, bool ignoreCase) {
    // The elements before a match matched nothing, so each search goes on from the last match.
    impl::StringVector& items = list();
    uint64 removed = 0;
    for (uint64 i = 0; i < items.size();) {
        if (!matches(s, items[i], ignoreCase)) {
            ++i;
            continue;
        }
        items.erase_at(i);
        ++removed;
    }
    return removed;
}

void StringVector::clear() {
    list().clear();
}

void StringVector::reserve(uint64 n) {
    list().reserve(n);
}

void StringVector::resize(uint64 n) {
    list().resize(n);
}

void StringVector::assign(uint64 n, const String& s) {
    list().assign(n, s);
}

void StringVector::sort(bool ascending, bool natural) {
    if (size() < 2) return;
    const Comparison compare = natural ? &compareNatural : &compareNoCase;
    // The natural order is not a strict weak order, and std::sort may then run past the
    // range; the merge sort of std::stable_sort stays within it whatever the comparison says.
    std::stable_sort(begin(), end(), [compare, ascending](const String& a, const String& b) {
        return ascending ? compare(a, b) < 0 : compare(b, a) < 0;
    });
}

StringVector StringVector::sorted(bool ascending, bool natural) const {
    StringVector copy = dup();
    copy.sort(ascending, natural);
    return copy;
}

// ---- splitting ----

// A String member, kept here with the list it makes.
StringVector String::split(char sep, bool skipEmpty, bool ignoreCase) const {
    StringVector parts;
    if (isEmpty()) {
        if (!skipEmpty) parts.push_back(String());
        return parts;
    }
    if (sep == 0) {
        for (const char* p = buf(); *p; ++p) parts.push_back(String(*p));
        return parts;
    }
    uint64 start = 0;
    for (;;) {
        const int64 at = find(sep, ignoreCase, start);
        const uint64 end = at == -1 ? len() : uint64(at);
        if (!skipEmpty || end > start) parts.push_back(substring(start, end - start));
        if (at == -1) return parts;
        start = end + 1;
    }
}

}  // namespace qm
