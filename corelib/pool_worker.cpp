/*
 * Ends a worker's record; a thread cannot join itself, so that case detaches.
 */
#include "corelib/pool_worker.h"

namespace qm::vessa {

PoolWorker::~PoolWorker() {
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

}  // namespace qm::vessa
