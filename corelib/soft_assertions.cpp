#include "corelib/soft_assertions.h"

#include <atomic>
#include <mutex>

#include "corelib/log.h"
#include "corelib/types.h"

namespace qm::vessa {

namespace {

constexpr uint64 kMessageSlots = 3;
constexpr uint64 kReportFrom = 3;

// Recorders claim a slot by the count they drew, so no two of them write the same message slot
// and none needs the mutex, which guards only reset and report.
struct AssertionRecord {
    std::atomic<uint64> count{0};
    std::atomic<const char*> messages[kMessageSlots] = {};
    std::atomic<const char*> lastMessage{nullptr};
    bool reported = false;
    std::mutex mutex;
};

// Made on first use and never destroyed, so render threads still running at exit find it.
AssertionRecord& record() {
    static AssertionRecord* const instance = new AssertionRecord;
    return *instance;
}

const char* orEmpty(const std::atomic<const char*>& slot) {
    const char* text = slot.load(std::memory_order_acquire);
    return text ? text : "";
}

}  // namespace

void recordAssertion(const char* text) {
    AssertionRecord& r = record();
    const uint64 drawn = r.count.fetch_add(1, std::memory_order_acq_rel);
    std::atomic<const char*>& slot = drawn < kMessageSlots ? r.messages[drawn] : r.lastMessage;
    slot.store(text, std::memory_order_release);
}

void resetAssertions() {
    AssertionRecord& r = record();
    std::lock_guard lock(r.mutex);
    r.count.store(0, std::memory_order_release);
    for (std::atomic<const char*>& slot : r.messages) slot.store(nullptr);
    r.lastMessage.store(nullptr);
    r.reported = false;
}

bool reportAssertions() {
    AssertionRecord& r = record();
    if (r.count.load(std::memory_order_acquire) < kReportFrom) return false;
    std::lock_guard lock(r.mutex);
    if (!r.reported) {
        logError("Assertions: %llu, 0: %s, 1: %s, 2: %s, L: %s",
                 static_cast<unsigned long long>(r.count.load(std::memory_order_acquire)),
                 orEmpty(r.messages[0]), orEmpty(r.messages[1]), orEmpty(r.messages[2]),
                 orEmpty(r.lastMessage));
        r.reported = true;
    }
    return true;
}

}  // namespace qm::vessa
