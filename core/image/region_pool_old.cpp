#include "core/image/region_pool_old.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "corelib/atomics.h"
#include "corelib/log.h"
#include "corelib/os/processors.h"

namespace qm::vessa {

bool RegionPoolOld::run(math::Vec2u size, uint32 count) {
    shutdown();
    count = std::min(count, size.y);
    if (size.x == 0 || count == 0) return true;
    if (!allocate(count)) return false;
    const uint32 rows = size.y / count, longer = size.y % count;
    for (uint32 i = 0, row = 0; i < count; ++i) {
        ThreadImageOld& worker = workers[i];
        const uint32 height = rows + uint32(i < longer);
        worker.index = i;
        worker.range.first = 0;
        worker.range.count = 1;
        worker.range.start = worker.range.cursor = math::Vec2u(0, row);
        worker.range.end = math::Vec2u(size.x, row + height);
        worker.range.size = math::Vec2u(size.x, height);
        // Closed until the worker runs: nobody may post to it before.
        worker.requester.store(int32(i), std::memory_order_relaxed);
        row += height;
        // Every worker is idle before it starts, so that one wake round reaches them all.
        pushIdle(i);
    }
    if (!startWorkers(count)) return false;
    wakeIdleWorkers();
    return waitIdle();
}

bool RegionPoolOld::startWorkers(uint32 count) {
    const bool pin = os::shouldSetThreadAffinity(count);
    uint32 started = 0;
    try {
        for (; started < count; ++started) {
            ThreadImageOld& worker = workers[started];
            worker.runState.store(ThreadOld::kAwake, std::memory_order_release);
            if (started == failingStart)
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            worker.thread = std::thread([this, &worker] { workerLoop(worker); });
            if (pin) os::setThreadAffinity(worker.thread, started);
        }
    } catch (const std::system_error& error) {
        logError("Cannot start the workers of an image: %s.", error.what());
        // The started workers wait for their first wake: they are told to quit, then joined.
        for (uint32 i = 0; i < started; ++i) {
            workers[i].quit.store(true, std::memory_order_release);
            wakeWorker(i);
        }
        shutdown();
        return false;
    }
    running = true;
    return true;
}

void RegionPoolOld::workerLoop(ThreadImageOld& worker) {
    for (;;) {
        worker.runState.store(ThreadOld::kWaiting, std::memory_order_release);
        worker.awaitWake();
        if (worker.quit.load(std::memory_order_acquire)) break;
        worker.runState.store(ThreadOld::kAwake, std::memory_order_release);
        do {
            worker.requester.store(ThreadOld::kNoRequester, std::memory_order_release);
            runJob(worker);
            // A request posted meanwhile is refused by this: its poster sees the slot change.
            worker.requester.exchange(int32(worker.index), std::memory_order_acq_rel);
        } while (requestWork(worker.index) || nextJob(worker));
        pushIdle(worker.index);
        onWorkerIdle(worker);
        signalIdle();
    }
    pushIdle(worker.index);
    signalIdle();
    worker.runState.store(ThreadOld::kWaiting, std::memory_order_release);
}

void RegionPoolOld::serveWorkRequest(ThreadImageOld& worker) {
    const int32 requester = worker.requester.load(std::memory_order_acquire);
    if (requester == ThreadOld::kNoRequester) return;
    if (requester != int32(worker.index) && uint32(requester) < workers.size()) {
        ThreadImageOld& thief = workers[uint32(requester)];
        // The thief waits until its slot names this worker: its range is ours to write till then.
        if (worker.range.split(thief.range))
            thief.requester.store(int32(worker.index), std::memory_order_release);
        worker.left.store(worker.range.remaining(), std::memory_order_relaxed);
    }
    worker.requester.exchange(ThreadOld::kNoRequester, std::memory_order_acq_rel);
}

void RegionPoolOld::runJob(ThreadImageOld& worker) {
    WorkRange& range = worker.range;
    while (range.count != 0) {
        if (range.cursor.y >= range.end.y) {
            // A pass done: the next one starts over from the first row.
            --range.count;
            range.cursor = range.start;
            continue;
        }
        if (stopping()) {
            range.count = 0;
            break;
        }
        worker.left.store(range.remaining(), std::memory_order_relaxed);
        // The request is served before every pixel, and a split may move this row's end.
        for (;;) {
            serveWorkRequest(worker);
            if (range.cursor.x >= range.end.x) break;
            processPixel(range.cursor.x, range.cursor.y);
            ++range.cursor.x;
        }
        range.cursor = math::Vec2u(range.start.x, range.cursor.y + 1);
    }
    worker.left.store(0, std::memory_order_relaxed);
}

bool RegionPoolOld::requestWork(uint32 index) {
    ThreadImageOld& self = workers[index];
    if (self.range.count != 0) return false;
    for (;;) {
        if (stopping()) return false;
        int32 victim = -1;
        for (uint32 j = 0; j < workers.size(); ++j) {
            const ThreadImageOld& other = workers[j];
            if (j != index &&
                other.requester.load(std::memory_order_acquire) == ThreadOld::kNoRequester &&
                !other.quit.load(std::memory_order_acquire) &&
                other.left.load(std::memory_order_relaxed) >= kLeastStolen)
                victim = int32(j);
        }
        if (victim < 0) return false;
        ThreadImageOld& server = workers[uint32(victim)];
        int32 open = ThreadOld::kNoRequester;
        if (!server.requester.compare_exchange_strong(open, int32(index),
                                                      std::memory_order_acq_rel))
            continue;
        for (SpinWait wait; server.requester.load(std::memory_order_acquire) == int32(index);)
            wait.once();
        // The server names itself in this slot only when it handed part of its range.
        int32 handed = victim;
        if (self.requester.compare_exchange_strong(handed, ThreadOld::kNoRequester,
                                                   std::memory_order_acq_rel))
            return true;
    }
}

}  // namespace qm::vessa
