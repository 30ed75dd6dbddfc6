#pragma once

#include <initializer_list>

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/types.h"

namespace qm::vessa_sdk {

// What fills the unused slots of a handle vector and what a read past its size gives: an
// orphan handle, for every element class whose default constructor makes one.
template <class E>
struct QM_API OrphanElement {
    static E make() { return E(); }
};

// A list of handles that is itself a handle: copies share one list, so a change made through one
// copy is seen through the others, and dup() makes an independent list. Every constructor makes
// the list, so a vector is never orphan (should even that allocation fail, it reads as empty).
//
// The list holds one reference per element; a slot that falls out of use gets a default element
// at once, so a removed element's reference goes with it. Appends double the capacity (2, 4,
// 8, ...); reserve and resize set it exactly.
//
// Reads past the size give a default element and change nothing, an insert past the size
// appends, and a size that cannot be allocated leaves the vector as it was.
template <class E, class DefaultElement = OrphanElement<E>>
class QM_API HandleVector : public RefersTo<RefCounted> {
public:
    using value_type = E;

    HandleVector();
    HandleVector(std::initializer_list<E> values);
    HandleVector(uint64 count, const E& value);
    HandleVector(const HandleVector& other) = default;
    HandleVector& operator=(const HandleVector& other) {
        RefersTo::operator=(other);
        return *this;
    }

    uint64 size() const;
    uint64 capacity() const;
    bool empty() const;

    // The element array, valid until the next change of the capacity; end() is data() + size().
    E* data();
    const E* data() const;
    const E* cdata() const;
    E* begin();
    const E* begin() const;
    E* end();
    const E* end() const;

    E operator[](uint64 index) const;
    E front() const;
    E back() const;

    // Position of the first element of the same object (two orphans are equal), or -1.
    int64 find(const E& value) const;
    bool contains(const E& value) const;

    void push_back(const E& value);
    HandleVector& operator<<(const E& value);
    // Before position index; an index at or past the size appends.
    void insert(uint64 index, const E& value);
    void pop_back();
    // Removes every element of the same object; returns how many.
    uint64 erase(const E& value);
    bool erase_at(uint64 index);
    E extract(uint64 index);
    void clear();
    // Exactly n slots: below the size the elements past n go.
    void reserve(uint64 n);
    // Size and capacity n; new elements are copies of value.
    void resize(uint64 n, const E& value = DefaultElement::make());

    HandleVector dup() const;

private:
    class Impl;
    QM_HIDDEN Impl* body() const;
    // The list to change; a vector whose list could not be made tries again here.
    QM_HIDDEN Impl* writableBody();
};

}  // namespace qm::vessa_sdk
