#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "corelib/types.h"

namespace qm::vessa {

// The shared worker pool of the SDK and the engine: a fixed set of plain threads that each run
// the installed job once per signal; the job divides the work itself (by the worker index it is
// handed, or by claiming items from a shared counter).
class ThreadRegionPoolT {
public:
    using Job = std::function<void(uint32 worker)>;

    ThreadRegionPoolT() = default;
    ThreadRegionPoolT(const ThreadRegionPoolT&) = delete;
    ThreadRegionPoolT& operator=(const ThreadRegionPoolT&) = delete;
    // Stops and joins the workers.
    ~ThreadRegionPoolT();

    // (Re)starts `count` workers, 0 meaning one per processor the process may run on; a running
    // pool is stopped first. Persistent workers wait for the next signal after each job; with
    // `singleShot` each worker runs one job and ends. A worker that cannot be started is logged
    // and the pool runs with those that did start.
    void start(uint32 count, bool singleShot);
    // Waits for a job still running, starts the pool when it has no live workers, installs `job`
    // and wakes every worker for it; with `wait`, returns once every worker has run it. Without
    // any worker the calling thread runs the job as worker 0.
    void run(Job job, bool wait);
    // Wakes every worker for the installed job, or, with `stop`, to end.
    void signalWorkers(bool stop);
    // Until every worker has finished the job of the last signal.
    void waitForWorkers();
    // Waits for the running job, ends the workers and joins them.
    void stop();

    uint32 workerCount() const { return m_count; }
    // Worker records held: one spare beyond the workers while the pool runs.
    uint32 recordCount() const { return m_recordCount; }

private:
    struct Worker {
        uint32 index = 0;
        std::mutex mutex;
        std::condition_variable wake;
        uint32 pending = 0;  // signals not yet taken
        std::thread thread;

        ~Worker();
    };

    void workerLoop(Worker& worker);
    // Blocks until the worker has a signal and takes it.
    void awaitSignal(Worker& worker);
    void finishJob();

    std::unique_ptr<Worker[]> m_records;
    uint32 m_recordCount = 0;
    std::vector<Worker*> m_workers;
    uint32 m_count = 0;
    // The count asked for by the last start, which run uses to start the pool again.
    uint32 m_requested = 0;
    bool m_singleShot = false;
    // Single-shot workers end after one job: the next run starts them again.
    bool m_spent = false;
    std::atomic<bool> m_stop{false};
    std::atomic<uint32> m_pending{0};
    Job m_job;
    std::mutex m_doneMutex;
    std::condition_variable m_done;
};

}  // namespace qm::vessa
