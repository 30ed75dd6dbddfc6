#pragma once

#include <initializer_list>

#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm {

namespace impl {
class StringVector;
}

// A list of Strings whose implementation is shared and mutable: copies of the handle see each
// other's changes, dup() makes an independent list. Element access returns handles, never
// references into the list. No lock: a list changed through one handle is used by one thread.
class QM_API StringVector : public RefersTo<IRefCounted> {
public:
    StringVector();
    explicit StringVector(uint64 n);
    StringVector(std::initializer_list<String> items);
    StringVector(const ds::Vector<String>& items);
    StringVector(const StringVector& other) = default;
    StringVector& operator=(const StringVector& other) = default;
    ~StringVector() override = default;

    StringVector dup() const;
    // Exchanges the contents of the two lists, so every handle of either sees the exchange.
    void swap(StringVector& other);

    // Access
    uint64 size() const;
    uint64 capacity() const;
    bool empty() const { return size() == 0; }
    String* begin();
    String* end();
    const String* begin() const;
    const String* end() const;
    // No range tests: `i` below size(), and front() and back() on a non-empty list.
    String operator[](uint64 i) const { return begin()[i]; }
    String front() const { return begin()[0]; }
    String back() const { return end()[-1]; }
    int64 find(const String& s, bool ignoreCase = false) const;
    bool contains(const String& s, bool ignoreCase = false) const {
        return find(s, ignoreCase) != -1;
    }
    uint64 hash() const;
    // Same size and equal elements; without `ordered` the two lists are compared as multisets.
    bool equalTo(const StringVector& other, bool ordered = true, bool ignoreCase = false) const;
    // The elements between separators; empty elements after the first add nothing.
    String join(const String& separator) const;

    // Changes
    void push_back(const String& s);
    StringVector& operator<<(const String& s) {
        push_back(s);
        return *this;
    }
    // `pos` at most size().
    void insert(uint64 pos, const String& s);
    void pop_back();
    bool erase_at(uint64 i);
    String extract(uint64 i);
    uint64 erase(const String& s, bool ignoreCase = false);
    void clear();
    // Exactly `n` slots; below the size the list is cut.
    void reserve(uint64 n);
    void resize(uint64 n);
    void assign(uint64 n, const String& s);
    // By ASCII case-insensitive order, or by natural order; equal elements in no fixed order.
    void sort(bool ascending = true, bool natural = false);
    StringVector sorted(bool ascending = true, bool natural = false) const;

private:
    QM_HIDDEN explicit StringVector(impl::StringVector* list);
    QM_HIDDEN impl::StringVector& list() const;
};

}  // namespace qm
