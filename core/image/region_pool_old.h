#pragma once

#include <atomic>

#include "corelib/math_vectors.h"
#include "corelib/thread_old.h"
#include "corelib/thread_pool_old.h"
#include "corelib/types.h"
#include "corelib/work_range.h"

namespace qm::vessa {

// A worker of the older pools over a rectangle of pixels. Its range is written by its own thread
// and, while it waits for stolen work, by the worker serving it; the other workers see only
// `left`, the pixels it had left when it last looked, so that choosing a victim reads no range.
struct ThreadImageOld : ThreadOld {
    uint32 index = 0;
    WorkRange range;
    std::atomic<uint64> left{0};
};

// The older pool that works every pixel of an image once: the rows are split among the workers
// from the top, and a worker that runs out posts its index in the request slot of the last
// worker with at least kLeastStolen pixels left, which hands it part of its range before its
// next pixel. The threads are made for each run and ended after it.
class RegionPoolOld : public ThreadPoolOld<ThreadImageOld> {
public:
    static constexpr uint64 kLeastStolen = 8;
    static constexpr uint32 kWaitPeriodMs = 1000;

    RegionPoolOld() : ThreadPoolOld(kWaitPeriodMs) {}
    ~RegionPoolOld() override { shutdown(); }

    // Works every pixel of `size` over min(workers, rows) threads and waits for them. False when
    // a thread cannot be started (one error logged) or a worker failed; processPixel may have
    // run on some pixels by then.
    bool run(math::Vec2u size, uint32 workers);

    void serveWorkRequest(ThreadImageOld& worker) override;
    void runJob(ThreadImageOld& worker) override;
    bool requestWork(uint32 index) override;

    // Tests: the worker whose thread fails to start, as a system out of threads makes it fail.
    uint32 failingStart = ~0u;

protected:
    // Called from the workers, each pixel once, never the same row span from two threads.
    virtual void processPixel(uint32 x, uint32 y) = 0;
    // Checked before every row: true ends every worker's range there.
    virtual bool stopping() const { return false; }

private:
    bool startWorkers(uint32 count);
    void workerLoop(ThreadImageOld& worker);
};

}  // namespace qm::vessa
