#pragma once

#include <deque>

#include "corelib/log.h"

namespace qm::impl {

// The most messages the start-up list holds: a host that never flushes (or flushes late) must
// not make the process grow with every message logged meanwhile.
constexpr uint64 kStartupListLimit = 10000;

struct LogEntry {
    LogType type = LogType::Info;
    qm::String text;
    bool printed = false;  // already shown on the console when it arrived
};

// The messages kept for the host until it flushes, in arrival order. When the list is full, a
// new message first pushes out the oldest progress message, since a later one supersedes it, and
// only when there is none the oldest message of another type.
class StartupList {
public:
    // `limit` is at least 1.
    explicit StartupList(uint64 limit = kStartupListLimit) : m_limit(limit) {}

    void push(LogEntry entry);
    bool empty() const { return m_progress.empty() && m_others.empty(); }
    uint64 size() const { return m_progress.size() + m_others.size(); }
    // Removes and returns the oldest entry; the list must not be empty.
    LogEntry takeOldest();
    // How many entries were pushed out since the last call.
    uint64 takeDroppedCount();
    void clear();

private:
    struct Numbered {
        uint64 sequence;
        LogEntry entry;
    };

    uint64 m_limit;
    uint64 m_nextSequence = 0;
    uint64 m_dropped = 0;
    // Two queues, each in arrival order, so both kinds of drop take the front of one.
    std::deque<Numbered> m_progress;
    std::deque<Numbered> m_others;
};

}  // namespace qm::impl
