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
    // When a run last found work: long ago at first.
    auto lastBusy = std::chrono::steady_clock::time_point::min();
    while (m_stop.load() <= 0) {
        const auto began = std::chrono::steady_clock::now();
        const bool pending = m_task();
        if (pending) lastBusy = began;
        std::unique_lock lock(m_mutex);
        if (m_sleepsWhenIdle && !pending)
            m_wake.wait(lock, [this] { return m_woken || m_stop.load() > 0; });
        // The next run comes a period after the last busy one: a wake after an idle spell runs at
        // once, and what a burst brings meanwhile is taken together.
        if (lastBusy != std::chrono::steady_clock::time_point::min())
            m_wake.wait_until(lock, lastBusy + m_period, [this] { return m_stop.load() > 0; });
        m_woken = false;
    }
}

}  // namespace qm::vessa_sdk::impl
