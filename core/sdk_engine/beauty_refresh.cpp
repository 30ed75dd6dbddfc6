// The refresh thread's task: display-only edits regenerate the beauty image from what the solvers
// have rendered, without a restart.
#include <chrono>
#include <thread>

#include "core/sdk_engine/change_tracking.h"
#include "core/sdk_engine/sdk_engine.h"

namespace qm::vessa_sdk::impl {

bool Engine::refreshImages() {
    using namespace std::chrono_literals;
    // A pending merge wins: it restarts the render, which makes a new image anyway.
    const auto mergeWins = [this] {
        return m_shuttingDown.load() || m_pendingChanges.load() != 0 || m_merging.load();
    };
    // Requests held back by a merge or an event group are looked at again soon.
    if (m_refreshRequests.load() <= 0) return false;
    if (m_eventGroupDepth.load() != 0 || mergeWins()) return !m_shuttingDown.load();
    m_refreshRequests.exchange(0);
    m_refreshing.exchange(true);
    while (!m_shuttingDown.load()) {
        std::thread refresh = m_core->refreshPass(beautyPassId(renderCopy()));
        if (refresh.joinable()) {
            for (uint64 poll = 1; !m_core->refreshDone(); ++poll) {
                if (mergeWins()) {
                    m_refreshRequests.exchange(0);
                    break;
                }
                if (poll % 10000 == 0)
                    notify([](EngineObserver& observer) { observer.doEvents(); });
                std::this_thread::sleep_for(10us);
            }
            refresh.join();
        }
        // Requests that came meanwhile make one more refresh, not one each.
        if (m_refreshRequests.load() <= 0 || mergeWins()) break;
        m_refreshRequests.exchange(0);
    }
    m_refreshing.exchange(false);
    return false;
}

}  // namespace qm::vessa_sdk::impl
