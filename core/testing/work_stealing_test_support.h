// Workers that steal from each other over a range of items, for the stealing tests and the
// benchmark that sets them beside a task scheduler's parallel loop.
#pragma once

#include <algorithm>
#include <atomic>
#include <barrier>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "corelib/thread.h"
#include "corelib/types.h"

namespace qm::testing {

// A worker over the items [begin, end), which hands the upper half of what it has left to a
// thief, keeping the item in progress. Each worker writes its record at every item, so records
// sit on cache lines of their own.
class alignas(64) RangeWorker : public vessa::Thread {
public:
    bool splitWork(Thread& thief, uint32 minChunk) override {
        if (end - begin < std::max<uint32>(2, minChunk)) return false;
        auto& receiver = static_cast<RangeWorker&>(thief);
        const uint32 middle = (begin + end + 1) / 2;
        receiver.begin = middle;
        receiver.end = end;
        end = middle;
        return true;
    }

    uint32 begin = 0;
    uint32 end = 0;
};

// `count` threads that run `work(item, worker index)` for every item of a run, each item once.
// A run hands all items to worker 0; the others steal. The threads live as long as the crew.
class StealingCrew {
public:
    using Work = std::function<void(uint32 item, uint32 worker)>;

    StealingCrew(uint32 count, Work work)
        : m_work(std::move(work)), m_start(count + 1), m_done(count + 1) {
        for (uint32 i = 0; i < count; ++i) {
            m_workers.push_back(std::make_unique<RangeWorker>());
            m_pointers.push_back(m_workers.back().get());
        }
        m_set = vessa::WorkerSet{m_pointers.data(), count};
        for (uint32 i = 0; i < count; ++i) {
            RangeWorker& worker = *m_workers[i];
            worker.pool = &m_set;
            worker.index = i;
            worker.thread = std::thread([this, &worker] { serve(worker); });
        }
    }
    ~StealingCrew() {
        m_quit = true;
        m_start.arrive_and_wait();
        for (auto& worker : m_workers) worker->thread.join();
    }
    StealingCrew(const StealingCrew&) = delete;
    StealingCrew& operator=(const StealingCrew&) = delete;

    void run(uint32 items) {
        for (auto& worker : m_workers) {
            worker->owner = vessa::Thread::kFree;
            worker->begin = worker->end = 0;
        }
        m_workers[0]->end = items;
        m_start.arrive_and_wait();
        m_done.arrive_and_wait();
    }

private:
    void serve(RangeWorker& worker) {
        for (;;) {
            m_start.arrive_and_wait();
            if (m_quit) return;
            do {
                worker.lockOwnWork();
                while (worker.begin < worker.end) {
                    const uint32 item = worker.begin;
                    worker.unlockOwnWork();
                    m_work(item, worker.index);
                    worker.lockOwnWork();
                    ++worker.begin;
                }
                worker.unlockOwnWork();
            } while (worker.stealWork());
            m_done.arrive_and_wait();
        }
    }

    Work m_work;
    std::vector<std::unique_ptr<RangeWorker>> m_workers;
    std::vector<vessa::Thread*> m_pointers;
    vessa::WorkerSet m_set;
    std::barrier<> m_start;
    std::barrier<> m_done;
    std::atomic<bool> m_quit{false};
};

}  // namespace qm::testing
