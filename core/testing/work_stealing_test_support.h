// Workers that steal from each other over a range of items, for the stealing tests and the
// benchmark that sets them beside a task scheduler's parallel loop.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "core/engine/thread.h"
#include "corelib/types.h"

namespace qm::testing {

// A worker over the items [begin, end), which hands the upper half of what it has left to a
// thief, keeping the item in progress.
class RangeWorker : public vessa::Thread {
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

// Runs `work(item, worker index)` for every item of [0, items) on `count` threads, all items
// starting with worker 0; the others steal. Each item runs once.
template <class Work>
void runStealing(uint32 count, uint32 items, const Work& work) {
    std::vector<std::unique_ptr<RangeWorker>> workers;
    std::vector<vessa::Thread*> pointers;
    for (uint32 i = 0; i < count; ++i) {
        workers.push_back(std::make_unique<RangeWorker>());
        pointers.push_back(workers.back().get());
    }
    const vessa::WorkerSet set{pointers.data(), count};
    workers[0]->end = items;
    for (uint32 i = 0; i < count; ++i) {
        RangeWorker& worker = *workers[i];
        worker.pool = &set;
        worker.index = i;
    }
    // Every record is set before any thread reads another's.
    for (auto& worker : workers)
        worker->thread = std::thread([&work, &worker = *worker] {
            do {
                worker.lockOwnWork();
                while (worker.begin < worker.end) {
                    const uint32 item = worker.begin;
                    worker.unlockOwnWork();
                    work(item, worker.index);
                    worker.lockOwnWork();
                    ++worker.begin;
                }
                worker.unlockOwnWork();
            } while (worker.stealWork());
        });
    for (auto& worker : workers) worker->thread.join();
}

}  // namespace qm::testing
