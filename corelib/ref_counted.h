#pragma once

#include <atomic>

#include "corelib/export.h"
#include "corelib/types.h"

namespace qm {

// The counting interface behind every handle. Only decRef destroys.
class QM_API IRefCounted {
public:
    IRefCounted() = default;
    IRefCounted(const IRefCounted&) {}
    IRefCounted& operator=(const IRefCounted&) { return *this; }

    virtual void incRef() = 0;
    virtual void decRef() = 0;

protected:
    virtual ~IRefCounted() = default;
};

// An implementation object with an atomic count. A new object has count 0: the first handle
// that receives it takes the first reference, and the release from 1 to 0 destroys it.
class QM_API RefCounted : public IRefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) : IRefCounted() {}
    RefCounted& operator=(const RefCounted&) { return *this; }

    void incRef() override { m_count.fetch_add(1, std::memory_order_seq_cst); }
    void decRef() override {
        if (dropReference()) delete this;
    }

    int32 refCount() const { return m_count.load(std::memory_order_seq_cst); }

protected:
    ~RefCounted() override = default;

    // Releases one reference without ending the object: true when it was the last one, for an
    // object that chooses where its end runs. Decided by the release itself, so two threads that
    // release the last two references at once never both see a count of 1.
    bool dropReference() { return m_count.fetch_sub(1, std::memory_order_seq_cst) == 1; }

    // The first reference to an object that no other thread can reach yet: a plain store, where
    // the locked add of incRef would wait for the stores that built the object.
    void takeFirstReference() { m_count.store(1, std::memory_order_relaxed); }

private:
    std::atomic<int32> m_count{0};
};

// A counted object that may become lifelong: from then on its holders take and release no
// count, and nothing frees it. Only for an object its owner keeps reachable for the rest of the
// process (the built-in node definitions' descriptions and lists), which every copy of a large
// scene would otherwise count with a locked instruction. A copy starts counted.
class QM_API LifelongCounted : public RefCounted {
public:
    LifelongCounted() = default;
    LifelongCounted(const LifelongCounted& other) : RefCounted(other) {}
    LifelongCounted& operator=(const LifelongCounted&) { return *this; }

    void incRef() override {
        if (!isLifelong()) RefCounted::incRef();
    }
    void decRef() override {
        if (!isLifelong()) RefCounted::decRef();
    }
    // Set before other threads see the object, or again to the same value: atomic, so that the
    // second case is no race.
    void makeLifelong() {
        if (!isLifelong()) m_lifelong.store(true, std::memory_order_relaxed);
    }
    bool isLifelong() const { return m_lifelong.load(std::memory_order_relaxed); }

protected:
    ~LifelongCounted() override = default;

private:
    // Beside the count: a holder reads the line it would write to anyway.
    std::atomic<bool> m_lifelong{false};
};

// A handle: holds exactly one reference to its implementation, or none when empty.
// Copy and move are the same operation: both share, and the source keeps its reference.
template <class T>
class QM_API RefersTo {
public:
    RefersTo() = default;
    RefersTo(T* p) : m_impl(p) {
        if (m_impl) m_impl->incRef();
    }
    RefersTo(const RefersTo& other) : RefersTo(other.m_impl) {}
    virtual ~RefersTo() {
        if (m_impl) m_impl->decRef();
    }

    RefersTo& operator=(const RefersTo& other) { return *this = other.m_impl; }

    // Take the new reference before releasing the old one, so self-assignment and two handles
    // of one object never take the count through zero.
    RefersTo& operator=(T* p) {
        if (p) p->incRef();
        T* old = m_impl;
        m_impl = p;
        if (old) old->decRef();
        return *this;
    }

    bool operator==(const RefersTo& other) const { return m_impl == other.m_impl; }
    bool operator!=(const RefersTo& other) const { return m_impl != other.m_impl; }
    explicit operator bool() const { return m_impl != nullptr; }
    bool isNull() const { return m_impl == nullptr; }

    T* operator->() { return m_impl; }
    const T* operator->() const { return m_impl; }
    T* impl() { return m_impl; }
    const T* impl() const { return m_impl; }

protected:
    T* m_impl = nullptr;
};

}  // namespace qm
