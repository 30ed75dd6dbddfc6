/*
 * Holds start-up messages in two queues, progress and the rest, and merges them back into arrival
 * order by their sequence numbers.
 */
#include "corelib/log_startup.h"

#include <utility>

namespace qm::impl {

void StartupList::push(LogEntry entry) {
    // Room is made before the new entry is stored; a limit of 0 could reach pop_front() with both
    // queues empty.
    if (size() >= m_limit) {
        std::deque<Numbered>& victims = m_progress.empty() ? m_others : m_progress;
        victims.pop_front();
        ++m_dropped;
    }
    std::deque<Numbered>& queue = entry.type == LogType::Progress ? m_progress : m_others;
    queue.push_back(Numbered{m_nextSequence++, std::move(entry)});
}

LogEntry StartupList::takeOldest() {
    const bool progressFirst =
        m_others.empty() ||
        (!m_progress.empty() && m_progress.front().sequence < m_others.front().sequence);
    std::deque<Numbered>& queue = progressFirst ? m_progress : m_others;
    LogEntry entry = std::move(queue.front().entry);
    queue.pop_front();
    return entry;
}

uint64 StartupList::takeDroppedCount() {
    return std::exchange(m_dropped, 0);
}

void StartupList::clear() {
    // Swapping with empty queues gives their blocks back, which clear() alone need not do.
    std::deque<Numbered>().swap(m_progress);
    std::deque<Numbered>().swap(m_others);
    // The sequence counter runs on, since takeOldest() only compares numbers.
    m_dropped = 0;
}

}  // namespace qm::impl
