#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "core/engine/vessa_observer.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa {

// The observers one reporter (the engine core, a solver, the space partition) notifies: each at
// most once, never null, in subscription order. The list does not own them.
//
// Notifications through one list never overlap: the list stays locked while its observers are
// called, and other threads wait. The notifying thread itself may subscribe, unsubscribe or
// notify from inside a callback (a host that stops the render from its progress callback comes
// back here); such a change applies from the next notification, since a notification calls the
// observers the list held when it began.
class ObserverSystem {
public:
    using Call = std::function<void(VessaObserver*)>;

    ObserverSystem() = default;
    ObserverSystem(const ObserverSystem&) = delete;
    ObserverSystem& operator=(const ObserverSystem&) = delete;

    // Null and observers already in the list are ignored.
    void subscribe(VessaObserver* observer);
    void unsubscribe(VessaObserver* observer);
    // Calls `call` once for each observer, in order. An empty `call` throws
    // std::bad_function_call when there is an observer to call; an exception of an observer ends
    // the walk and reaches the caller. Either way the list stays usable.
    void notify(Call call);
    void notifyError(String pass, String message);
    // Forgets every observer and frees the list's storage.
    void clear();

    // Whether the calling thread is inside a notification of this list: a render thread of its
    // reporter, or a caller that an observer reached, which must not wait for that render to end.
    // Another list's notification does not count: it may wait for this reporter's render.
    bool notifyingHere() const;

    uint64 count() const;
    // The storage the list holds: it doubles when full, from 2, and never shrinks but by clear.
    uint64 capacity() const;

private:
    mutable std::recursive_mutex m_mutex;
    std::vector<VessaObserver*> m_items;
};

}  // namespace qm::vessa
