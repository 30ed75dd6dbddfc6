#include "core/sdk_engine/sdk_engine.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "corelib/log.h"

namespace qm::vessa_sdk::impl {

using namespace std::chrono_literals;

namespace {
std::atomic<int64> g_instances{0};
// The engines whose service tasks this thread runs, innermost last.
thread_local std::vector<const Engine*> tl_working;

// Marks the thread as working for an engine while it lives.
struct WorkingFor {
    explicit WorkingFor(const Engine* engine) { tl_working.push_back(engine); }
    ~WorkingFor() { tl_working.pop_back(); }
    WorkingFor(const WorkingFor&) = delete;
    WorkingFor& operator=(const WorkingFor&) = delete;
};
}  // namespace

Engine::Engine()
    : m_scene(Scene()),
      m_core(std::make_unique<vessa::Vessa>()),
      m_files({[this] { return watchGateOpen(); }, [this] { return interactiveModeEnabled(); }}) {
    m_scene.subscribe(this);
    m_mergeThread =
        std::make_unique<ServiceThread>(ownTask([this] { return mergeChanges(); }), 10us, true);
    m_deliveryThread =
        std::make_unique<ServiceThread>(ownTask([this] { return deliverImages(); }), 10ms, true);
    m_refreshThread =
        std::make_unique<ServiceThread>(ownTask([this] { return refreshImages(); }), 10us, true);
    m_watchThread = std::make_unique<ServiceThread>(ownTask([this] {
                                                        m_files.watchFiles(false);
                                                        if (m_files.changeCount() > 0)
                                                            m_mergeThread->wake();
                                                        return true;
                                                    }),
                                                    250ms, false);
    // Images arrive from the core once the delivery thread is there to take them.
    m_core->subscribe(this);
}

Engine::~Engine() {
    m_shuttingDown.exchange(true);
    // No call begins from here on; those under way on other threads end first, so that a host
    // may destroy its observers once the engine has gone.
    {
        std::unique_lock lock(m_observerLock);
        waitForCalls(lock, nullptr);
    }
    for (auto* thread : {&m_deliveryThread, &m_mergeThread, &m_refreshThread, &m_watchThread})
        (*thread)->stop();
    // Only the engine's own subscriptions go: the host's observers of its scene stay.
    m_scene.unsubscribe(this);
    {
        std::lock_guard lock(m_sceneLock);
        m_scene = Scene(nullptr);
    }
    m_core->unsubscribe(this);
    m_core->context()->sdkScene().unsubscribe(this);
    for (Scene& other : m_otherScenes) other.unsubscribe(this);
    {
        std::lock_guard lock(m_startStopLock);
        m_core->stopAll(true, true);
    }
    m_core->deleteSolvers();
    m_files.clear();
}

Engine::Counted::Counted() {
    ++g_instances;
}
Engine::Counted::~Counted() {
    --g_instances;
}

void Engine::decRef() {
    if (!dropReference()) return;
    if (!onOwnThread() && !callingHere()) {
        delete this;
        return;
    }
    // The end would wait for this very thread: its call to return, its render to end, or its
    // service thread to stop. What is left of the call hears nothing more.
    m_shuttingDown.exchange(true);
    std::thread([this] { delete this; }).detach();
}

bool Engine::onOwnThread() const {
    return std::find(tl_working.begin(), tl_working.end(), this) != tl_working.end() ||
           m_core->onRenderThread();
}

bool Engine::callingHere() {
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard lock(m_observerLock);
    return std::any_of(m_calls.begin(), m_calls.end(),
                       [&](const ObserverCall& call) { return call.thread == self; });
}

ServiceThread::Task Engine::ownTask(std::function<bool()> task) {
    return [this, task = std::move(task)] {
        const WorkingFor working(this);
        return task();
    };
}

int64 Engine::instanceCount() {
    return g_instances.load();
}

bool Engine::watchGateOpen() {
    return m_running.load() && !m_paused.load() && m_fileWatcher.load() > 0 &&
           interactiveModeEnabled();
}

void Engine::changeMode(const std::function<void()>& change) {
    // Inside a notification the host's start may hold the lock while it waits for this thread.
    std::unique_lock lock(m_startStopLock, std::defer_lock);
    if (!onOwnThread()) lock.lock();
    if (!m_running.load() || m_paused.load()) return change();
    pause(false, true);
    change();
    resume();
}

void Engine::enableInteractiveMode() {
    changeMode([this] { m_core->enableInteractive(); });
}
void Engine::disableInteractiveMode() {
    changeMode([this] { m_core->disableInteractive(); });
}
void Engine::enableDisplayTransform() {
    changeMode([this] { m_core->enableDisplayTransform(); });
}
void Engine::disableDisplayTransform() {
    changeMode([this] { m_core->disableDisplayTransform(); });
}

// Not under the start/stop lock: a host that asks from a notification while another thread
// stops the render (holding that lock until the render ends) would keep the render from ending.
Scene Engine::scene() const {
    std::lock_guard lock(m_sceneLock);
    return m_scene;
}

bool Engine::subscribe(EngineObserver* observer) {
    std::lock_guard lock(m_observerLock);
    if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
        return false;
    if (m_observers.capacity() == 0) m_observers.reserve(2);
    m_observers.push_back(observer);
    return true;
}

bool Engine::unsubscribe(EngineObserver* observer) {
    std::unique_lock lock(m_observerLock);
    const bool removed = std::erase(m_observers, observer) > 0;
    waitForCalls(lock, observer);
    return removed;
}

bool Engine::unsubscribeAll() {
    std::unique_lock lock(m_observerLock);
    const bool had = !m_observers.empty();
    std::vector<EngineObserver*>().swap(m_observers);
    waitForCalls(lock, nullptr);
    return had;
}

void Engine::waitForCalls(std::unique_lock<std::mutex>& lock, const EngineObserver* observer) {
    const std::thread::id self = std::this_thread::get_id();
    const bool inCall = std::any_of(m_calls.begin(), m_calls.end(),
                                    [&](const ObserverCall& call) { return call.thread == self; });
    if (inCall) {
        m_waitingInCall.push_back(self);
        m_callsChanged.notify_all();
    }
    m_callsChanged.wait(lock, [&] { return !mustWaitFor(observer, self, inCall); });
    if (inCall)
        m_waitingInCall.erase(std::find(m_waitingInCall.begin(), m_waitingInCall.end(), self));
}

bool Engine::mustWaitFor(const EngineObserver* observer, std::thread::id self, bool inCall) const {
    for (const ObserverCall& call : m_calls) {
        if ((observer && call.observer != observer) || call.thread == self) continue;
        // Two threads unsubscribing from inside calls would each wait for the other's call.
        if (inCall && std::find(m_waitingInCall.begin(), m_waitingInCall.end(), call.thread) !=
                          m_waitingInCall.end())
            continue;
        return true;
    }
    return false;
}

void Engine::notify(const std::function<void(EngineObserver&)>& call) {
    std::vector<EngineObserver*> copy;
    {
        std::lock_guard lock(m_observerLock);
        if (m_shuttingDown.load()) return;
        copy = m_observers;
    }
    for (EngineObserver* observer : copy)
        if (!callObserver(observer, call)) return;
}

bool Engine::callObserver(EngineObserver* observer,
                          const std::function<void(EngineObserver&)>& call) {
    const ObserverCall entry{observer, std::this_thread::get_id()};
    {
        // Registered under the lock that unsubscribing and the end take: either they see the
        // call under way and wait for it, or the call sees the observer gone or the end begun.
        std::lock_guard lock(m_observerLock);
        if (m_shuttingDown.load()) return false;
        if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
            return true;
        m_calls.push_back(entry);
    }
    bool goOn = true;
    // Ends the call also when the observer throws.
    struct Ending {
        Engine& engine;
        const ObserverCall& entry;
        bool& goOn;
        ~Ending() {
            std::lock_guard lock(engine.m_observerLock);
            engine.m_calls.erase(std::find(engine.m_calls.begin(), engine.m_calls.end(), entry));
            // Decided while the lock is held: an end that began may be complete once it is let go.
            goOn = !engine.m_shuttingDown.load();
            engine.m_callsChanged.notify_all();
        }
    };
    {
        const Ending ending{*this, entry, goOn};
        call(*observer);
    }
    return goOn;
}

bool Engine::deliverImages() {
    if (m_shuttingDown.load()) return false;
    return m_images.deliver([this](const String& pass, const Image& image) {
        notify([&](EngineObserver& observer) { observer.onImage(pass, image); });
    });
}

void Engine::onStart(String pass) {
    notify([&](EngineObserver& observer) { observer.onStarted(pass); });
}

void Engine::onStatus(String pass, String status) {
    notify([&](EngineObserver& observer) { observer.onStatus(pass, status); });
}

void Engine::onError(String pass, String message) {
    notify([&](EngineObserver& observer) { observer.onError(pass, message); });
}

void Engine::onProgress(String pass, Progress progress) {
    notify([&](EngineObserver& observer) { observer.onProgress(pass, progress); });
}

void Engine::onImage(String pass, Image image) {
    if (!m_shuttingDown.load() && m_images.store(pass, image)) m_deliveryThread->wake();
}

void Engine::onStopRequest(String pass) {
    notify([&](EngineObserver& observer) { observer.onStopping(pass); });
}

void Engine::onAbortRequest(String) {}

void Engine::onEnd(String pass) {
    notify([&](EngineObserver& observer) { observer.onStopped(pass); });
}

void Engine::doEvents() {
    notify([](EngineObserver& observer) { observer.doEvents(); });
}

}  // namespace qm::vessa_sdk::impl
