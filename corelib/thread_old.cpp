#include "corelib/thread_old.h"

namespace qm::vessa {

void ThreadOld::wake() {
    std::lock_guard lock(m_lock);
    ++m_wakes;
    m_condition.notify_one();
}

void ThreadOld::awaitWake() {
    std::unique_lock lock(m_lock);
    m_condition.wait(lock, [this] { return m_wakes != 0; });
    --m_wakes;
}

void ThreadOld::join() {
    if (thread.joinable()) thread.join();
}

}  // namespace qm::vessa
