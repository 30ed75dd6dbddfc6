/*
 * Joins a worker's thread if joinable; a second call does nothing.
 */
#include "corelib/thread_old.h"

namespace qm::vessa {

void ThreadOld::join() {
    if (thread.joinable()) thread.join();
}

}  // namespace qm::vessa
