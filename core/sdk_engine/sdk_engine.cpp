#include "core/sdk_engine/sdk_engine.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/engine/observer_system.h"
#include "corelib/log.h"

namespace qm::vessa_sdk::impl {

using namespace std::chrono_literals;

namespace {
std::atomic<int64> g_instances{0};
// The engines whose observers this thread is calling, innermost last.
thread_local std::vector<const Engine*> tl_calling;

bool callingOn(const Engine* engine) {
    return std::find(tl_calling.begin(), tl_calling.end(), engine) != tl_calling.end();
}
}  // namespace

Engine::Engine()
    : m_scene(Scene()),
      m_core(std::make_unique<vessa::Vessa>()),
      m_files({[this] { return watchGateOpen(); }, [this] { return interactiveModeEnabled(); }}) {
    m_scene.subscribe(this);
    m_mergeThread = std::make_unique<ServiceThread>([this] { return mergeChanges(); }, 10us, true);
    m_deliveryThread =
        std::make_unique<ServiceThread>([this] { return deliverImages(); }, 10ms, true);
    m_refreshThread =
        std::make_unique<ServiceThread>([this] { return refreshImages(); }, 10us, true);
    m_watchThread = std::make_unique<ServiceThread>(
        [this] {
            m_files.watchFiles(false);
            if (m_files.changeCount() > 0) m_mergeThread->wake();
            return true;
        },
        250ms, false);
    // Images arrive from the core once the delivery thread is there to take them.
    m_core->subscribe(this);
}

Engine::~Engine() {
    m_shuttingDown.exchange(true);
    for (auto* thread : {&m_deliveryThread, &m_mergeThread, &m_refreshThread, &m_watchThread})
        (*thread)->stop();
    // Only the engine's own subscriptions go: the host's observers of its scene stay.
    m_scene.unsubscribe(this);
    m_scene = Scene(nullptr);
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
    if (refCount() == 1 && onEngineThread()) {
        m_shuttingDown.exchange(true);
        std::thread([this] { RefCounted::decRef(); }).detach();
        return;
    }
    RefCounted::decRef();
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
    if (!onEngineThread()) lock.lock();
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

Scene Engine::scene() {
    std::lock_guard lock(m_startStopLock);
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
    bool removed = false;
    {
        std::lock_guard lock(m_observerLock);
        removed = std::erase(m_observers, observer) > 0;
    }
    waitForCalls();
    return removed;
}

bool Engine::unsubscribeAll() {
    bool had = false;
    {
        std::lock_guard lock(m_observerLock);
        had = !m_observers.empty();
        std::vector<EngineObserver*>().swap(m_observers);
    }
    waitForCalls();
    return had;
}

void Engine::waitForCalls() {
    if (!callingOn(this)) std::unique_lock wait(m_callLock);
}

void Engine::notify(const std::function<void(EngineObserver&)>& call) {
    if (m_shuttingDown.load()) return;
    std::vector<EngineObserver*> copy;
    {
        std::lock_guard lock(m_observerLock);
        copy = m_observers;
    }
    // A nested call of this thread already holds the lock shared.
    std::shared_lock calls(m_callLock, std::defer_lock);
    if (!callingOn(this)) calls.lock();
    tl_calling.push_back(this);
    struct Leave {
        ~Leave() { tl_calling.pop_back(); }
    } leave;
    for (EngineObserver* observer : copy) {
        // An end that began during the walk silences the rest of it.
        if (m_shuttingDown.load()) return;
        call(*observer);
    }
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
