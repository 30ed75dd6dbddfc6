// The refresh thread's task: display-only edits regenerate the beauty image from what the solvers
// have rendered, without a restart.
#include <chrono>
#include <thread>

#include "core/sdk_engine/change_tracking.h"
#include "core/sdk_engine/sdk_engine.h"

namespace qm::vessa_sdk::impl {

namespace {
// How often the host's doEvents is called while a refresh runs.
constexpr std::chrono::milliseconds kEventsPeriod{100};
}  // namespace

bool Engine::refreshImages() {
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
            // The host hears from the engine while a long refresh runs.
            while (!m_core->waitForRefresh(kEventsPeriod))
                notify([](EngineObserver& observer) { observer.doEvents(); });
            refresh.join();
        }
        // A merge that came meanwhile makes a new image anyway.
        if (mergeWins()) {
            m_refreshRequests.exchange(0);
            break;
        }
        // Requests that came meanwhile make one more refresh, not one each.
        if (m_refreshRequests.load() <= 0) break;
        m_refreshRequests.exchange(0);
    }
    m_refreshing.exchange(false);
    return false;
}

}  // namespace qm::vessa_sdk::impl
