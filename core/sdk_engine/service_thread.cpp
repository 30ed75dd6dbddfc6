#include "core/sdk_engine/service_thread.h"

#include "core/vessa/process_priority.h"

namespace qm::vessa_sdk::impl {

ServiceThread::ServiceThread(Task task, std::chrono::microseconds period, bool sleepsWhenIdle)
    : m_task(std::move(task)), m_period(period), m_sleepsWhenIdle(sleepsWhenIdle) {
    m_thread = std::thread([this] { run(); });
}

ServiceThread::~ServiceThread() {
    stop();
}

void ServiceThread::wake() {
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_one();
}

void ServiceThread::stop() {
    if (m_stop.fetch_add(1) > 0) return;
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void ServiceThread::run() {
    vessa::applyNiceChange(vessa::niceChangeFor("high"));
    while (m_stop.load() <= 0) {
        const bool pending = m_task();
        std::unique_lock lock(m_mutex);
        if (m_sleepsWhenIdle && !pending)
            m_wake.wait(lock, [this] { return m_woken || m_stop.load() > 0; });
        // One period between runs, also after a wake: what arrives meanwhile is taken together.
        m_wake.wait_for(lock, m_period, [this] { return m_stop.load() > 0; });
        m_woken = false;
    }
}

}  // namespace qm::vessa_sdk::impl
