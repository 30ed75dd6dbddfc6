// The members of HandleVector, for the library source that instantiates a vector class.
#pragma once

#include <algorithm>
#include <new>
#include <utility>

#include "corelib/ds_vector.h"
#include "corelib/log.h"
#include "sdk/api/handle_vector.h"

namespace qm::vessa_sdk {

// The list behind a vector handle: a reference count and the elements in one object, so handles
// that share the object see each other's changes.
template <class E, class D>
class QM_HIDDEN HandleVector<E, D>::Impl final : public RefCounted, public ds::Vector<E> {
public:
    // The qualified call matters: an unqualified incRef() would call this override again without
    // end.
    void incRef() override { RefCounted::incRef(); }
    void decRef() override { RefCounted::decRef(); }

    // Gives the element part alone, so assigning to it replaces the elements and leaves the
    // reference count of this object untouched.
    ds::Vector<E>& elements() { return *this; }
    const ds::Vector<E>& elements() const { return *this; }

    // Runs a change that may allocate; when the allocation fails the list is as it was.
    template <class Change>
    static void allocating(uint64 count, Change change) {
        // Only std::bad_alloc is swallowed and logged; other exceptions pass through to the
        // caller. Nothing is returned, so a caller learns of a failed change by looking at the
        // list.
        try {
            change();
        } catch (const std::bad_alloc&) {
            logError("Handle vector: no memory for %llu elements",
                     static_cast<unsigned long long>(count));
        }
    }

private:
    // Private, so a list can't be put on the stack or deleted from outside; it ends through its
    // reference count.
    ~Impl() override = default;
};

template <class E, class D>
typename HandleVector<E, D>::Impl* HandleVector<E, D>::body() const {
    return static_cast<Impl*>(m_impl);
}

template <class E, class D>
typename HandleVector<E, D>::Impl* HandleVector<E, D>::writableBody() {
    // A null handle gets a fresh list before its first change. That allocation can fail too, so
    // the result may still be null and callers test it.
    if (!m_impl) *this = HandleVector();
    return body();
}

// With std::nothrow a failed allocation leaves a null handle instead of throwing, which the
// reading methods treat as an empty list.
template <class E, class D>
HandleVector<E, D>::HandleVector() : RefersTo(new (std::nothrow) Impl()) {}

template <class E, class D>
HandleVector<E, D>::HandleVector(std::initializer_list<E> values) : HandleVector() {
    // The new elements are built in a temporary first, so running out of memory there happens
    // before the list is touched.
    if (Impl* list = body())
        Impl::allocating(values.size(), [&] { list->elements() = ds::Vector<E>(values); });
}

template <class E, class D>
HandleVector<E, D>::HandleVector(uint64 count, const E& value) : HandleVector() {
    if (Impl* list = body()) Impl::allocating(count, [&] { list->assign(count, value); });
}

template <class E, class D>
uint64 HandleVector<E, D>::size() const {
    return body() ? body()->size() : 0;
}

template <class E, class D>
uint64 HandleVector<E, D>::capacity() const {
    return body() ? body()->capacity() : 0;
}

template <class E, class D>
bool HandleVector<E, D>::empty() const {
    return size() == 0;
}

template <class E, class D>
E* HandleVector<E, D>::data() {
    return body() ? body()->data() : nullptr;
}

template <class E, class D>
const E* HandleVector<E, D>::data() const {
    return body() ? body()->data() : nullptr;
}

template <class E, class D>
const E* HandleVector<E, D>::cdata() const {
    return data();
}

template <class E, class D>
E* HandleVector<E, D>::begin() {
    return data();
}

template <class E, class D>
const E* HandleVector<E, D>::begin() const {
    return data();
}

template <class E, class D>
E* HandleVector<E, D>::end() {
    // For a null handle this is a null pointer plus zero, equal to begin(), so a range loop runs
    // zero times.
    return data() + size();
}

template <class E, class D>
const E* HandleVector<E, D>::end() const {
    return data() + size();
}

template <class E, class D>
E HandleVector<E, D>::operator[](uint64 index) const {
    // A null handle has size 0, so the bounds check also keeps body() from being dereferenced when
    // null. The element is returned by value: assigning to the result doesn't change the list.
    return index < size() ? (*body())[index] : D::make();
}

template <class E, class D>
E HandleVector<E, D>::front() const {
    return (*this)[0];
}

template <class E, class D>
E HandleVector<E, D>::back() const {
    return empty() ? D::make() : (*this)[size() - 1];
}

template <class E, class D>
int64 HandleVector<E, D>::find(const E& value) const {
    return body() ? body()->find(value) : -1;
}

template <class E, class D>
bool HandleVector<E, D>::contains(const E& value) const {
    return find(value) != -1;
}

template <class E, class D>
void HandleVector<E, D>::push_back(const E& value) {
    if (Impl* list = writableBody())
        Impl::allocating(list->size() + 1, [&] { list->push_back(value); });
}

template <class E, class D>
HandleVector<E, D>& HandleVector<E, D>::operator<<(const E& value) {
    push_back(value);
    return *this;
}

template <class E, class D>
void HandleVector<E, D>::insert(uint64 index, const E& value) {
    if (Impl* list = writableBody()) {
        // An index past the end appends: with 3 elements, index 10 becomes 3.
        const uint64 at = std::min(index, list->size());
        Impl::allocating(list->size() + 1, [&] { list->insert(at, value); });
    }
}

template <class E, class D>
void HandleVector<E, D>::pop_back() {
    // Removal uses body() rather than writableBody(), since a null handle has nothing to remove
    // and needs no list created for it.
    if (Impl* list = body()) list->pop_back();
}

template <class E, class D>
uint64 HandleVector<E, D>::erase(const E& value) {
    return body() ? body()->erase(value) : 0;
}

template <class E, class D>
bool HandleVector<E, D>::erase_at(uint64 index) {
    return body() && body()->erase_at(index);
}

template <class E, class D>
E HandleVector<E, D>::extract(uint64 index) {
    // Out of range, nothing is removed and the caller gets the same stand-by element as from
    // operator[].
    return index < size() ? body()->extract(index) : D::make();
}

template <class E, class D>
void HandleVector<E, D>::clear() {
    if (Impl* list = body()) list->clear();
}

template <class E, class D>
void HandleVector<E, D>::reserve(uint64 n) {
    if (Impl* list = writableBody()) Impl::allocating(n, [&] { list->reserve(n); });
}

template <class E, class D>
void HandleVector<E, D>::resize(uint64 n, const E& value) {
    if (Impl* list = writableBody()) Impl::allocating(n, [&] { list->resize(n, true, value); });
}

template <class E, class D>
HandleVector<E, D> HandleVector<E, D>::dup() const {
    HandleVector copy;
    // The copy has its own list, so later insertions or removals in one don't show in the other.
    // If copying the elements runs out of memory, the result is an empty list, so a caller who
    // needs to know should compare sizes.
    if (body() && copy.body())
        Impl::allocating(size(), [&] { copy.body()->elements() = body()->elements(); });
    return copy;
}

}  // namespace qm::vessa_sdk
