// Loading scenes into the engine and starting, stopping, pausing, resuming and partly redoing
// their render.
#include <algorithm>

#include "core/sdk_engine/change_tracking.h"
#include "core/sdk_engine/render_copy.h"
#include "core/sdk_engine/sdk_engine.h"
#include "corelib/log.h"

namespace qm::vessa_sdk::impl {

namespace {
const char* const kSharedScene = "__cli__shared__scene__";
const char* const kCannotCopy = "Cannot render: the scene cannot be copied for the render.";
}  // namespace

bool Engine::refusedInsideNotification(const char* what) {
    if (!onOwnThread()) return false;
    const LogCallScope reason;
    logError("Cannot %s from inside an engine notification; call it from another thread.", what);
    tellFailure(reason);
    return true;
}

void Engine::tellFailure(const LogCallScope& reasons, const char* unlogged) {
    if (reasons.errors().empty() && unlogged) logError("%s", unlogged);
    for (const String& reason : reasons.errors())
        notify([&](EngineObserver& observer) { observer.onError(String(), reason); });
}

void Engine::stopCore(bool wait, bool abort) {
    if (onOwnThread()) {
        // The host's start or load may hold the lock while it waits for this very thread.
        m_core->stopAll(false, abort);
    } else {
        std::lock_guard lock(m_startStopLock);
        m_core->stopAll(wait, abort);
    }
    if (m_core->interactiveEnabled())
        notify([](EngineObserver& observer) { observer.onStopped(String()); });
}

bool Engine::stop(bool wait, bool abort) {
    m_running.exchange(false);
    stopCore(wait, abort);
    return true;
}

bool Engine::pause(bool wait, bool abort) {
    m_paused.exchange(true);
    stopCore(wait, abort);
    return true;
}

bool Engine::resume() {
    // Only a request there: the merge may hold the lock while it stops the render that is
    // notifying. The flags and the watcher keep their own order without it.
    std::unique_lock lock(m_startStopLock, std::defer_lock);
    if (!onOwnThread()) lock.lock();
    if (!m_paused.exchange(false)) return false;
    m_files.rebuildSnapshot();
    m_resumePending.exchange(true);
    m_mergeThread->wake();
    return true;
}

void Engine::unload() {
    stop(true, false);
    m_core->deleteSolvers();
    m_images.clear();
    Scene old = m_scene;
    notify([&](EngineObserver& observer) { observer.onSceneUnloaded(old); });
}

bool Engine::giveRenderCopy(Scene scene) {
    // The last copy goes before the next is made, so that the two never take memory together: a
    // large scene's copy would otherwise double the peak and fault in fresh pages.
    {
        std::lock_guard copying(m_renderSceneLock);
        {
            std::lock_guard lock(m_copyLock);
            m_renderCopy = Scene(nullptr);
        }
        m_core->context()->adoptSdkScene(Scene(nullptr));
    }
    // Copied with the render-scene lock let go: copying takes the host scene's locks, and the
    // host's edits come to the mirror, which takes the render-scene lock, with them held. The
    // callers' start-stop lock keeps the merge out meanwhile, and the mirror skips a null copy.
    const Scene copy = vessa::renderCopyOf(scene);
    if (!scene.isNull() && copy.isNull()) return false;
    std::lock_guard copying(m_renderSceneLock);
    m_core->context()->adoptSdkScene(copy);
    publishRenderCopy(scene);
    return true;
}

void Engine::adopt(Scene scene) {
    m_scene.unsubscribe(this);
    {
        std::lock_guard lock(m_sceneLock);
        m_scene = scene;
    }
    m_scene.subscribe(this);
}

bool Engine::loadScene(Scene scene) {
    if (refusedInsideNotification("load a scene")) return false;
    const LogCallScope reasons;
    if (scene.isNull()) {
        tellFailure(reasons, "Cannot load a null scene into the engine.");
        return false;
    }
    std::lock_guard lock(m_startStopLock);
    if (scene == m_scene) return true;
    unload();
    adopt(scene);
    if (!giveRenderCopy(scene)) {
        tellFailure(reasons, kCannotCopy);
        return false;
    }
    resetChangeTracking();
    markRenderCopyClean(renderCopy());
    notify([&](EngineObserver& observer) { observer.onSceneLoaded(scene); });
    return true;
}

bool Engine::loadScene(String path, SceneProgress* progress) {
    if (refusedInsideNotification("load a scene")) return false;
    const LogCallScope reasons;
    std::lock_guard lock(m_startStopLock);
    unload();
    const bool shared = !m_scene.findDef(kSharedScene).isNull();
    adopt(Scene());
    if (!m_scene.loadDefs(String())) {
        tellFailure(reasons, "Cannot load the node definitions.");
        return false;
    }
    if (shared) m_scene.defineNode(kSharedScene);
    // Assigning the folder again lets the scene's own rules for it apply before the read.
    Input tempDir = m_scene.global(true).input("usdzTempDir");
    const String folder = tempDir.asString(false, nullptr);
    if (!folder.isEmpty()) tempDir = folder;
    if (m_scene.read(path, false, progress).isNull()) {
        tellFailure(reasons, String::format("Cannot read the scene file '%s'.", path.buf()).buf());
        return false;
    }
    resetChangeTracking();
    markRenderCopyClean(renderCopy());
    Scene loaded = m_scene;
    notify([&](EngineObserver& observer) { observer.onSceneLoaded(loaded); });
    return true;
}

bool Engine::failStart(const LogCallScope& reasons, const char* unlogged) {
    m_running.exchange(false);
    tellFailure(reasons, unlogged);
    notify([](EngineObserver& observer) { observer.onStopped(String()); });
    return false;
}

bool Engine::start() {
    if (refusedInsideNotification("start")) return false;
    const LogCallScope reasons;
    std::lock_guard lock(m_startStopLock);
    stop(true, false);
    notify([](EngineObserver& observer) { observer.onStarting(); });
    // Before the scene is hashed and copied, which take seconds for a large scene.
    if (!m_core->canMakeSolvers(m_scene)) {
        logError("Failed to create solvers.");
        return failStart(reasons);
    }
    const bool interactive = m_core->interactiveEnabled();
    const uint64 key = sceneKey();
    // From the copy on, the host's edits wait as records for the first merge of the render.
    resetChangeTracking();
    setReadingCopy(true);
    const bool started = startWithCopy(key, interactive, reasons);
    if (started) {
        m_paused.exchange(false);
        m_running.exchange(true);
    }
    setReadingCopy(false);
    return started;
}

bool Engine::startWithCopy(uint64 key, bool interactive, const LogCallScope& reasons) {
    if (!giveRenderCopy(m_scene)) return failStart(reasons, kCannotCopy);
    if (!m_core->context()->sdkScene().resolveInputPaths(true) && !interactive) {
        logError("Cannot render: failed to resolve one or more input paths.");
        return failStart(reasons);
    }
    if (!createSolvers(key)) return failStart(reasons, "Failed to start renderer.");
    return true;
}

uint64 Engine::sceneKey() {
    return m_core->interactiveEnabled() ? 0 : m_scene.hash(StringVector());
}

bool Engine::reRender(String pass) {
    if (refusedInsideNotification("re-render")) return false;
    std::lock_guard lock(m_startStopLock);
    if (!m_running.load()) {
        logError("Cannot re-render: engine is not enabled.");
        return false;
    }
    // Looked up before the render-scene lock, which is never held while the host's scene locks.
    const Node hostPass = m_scene.findNode(pass);
    if (hostPass.isNull()) {
        logError("Cannot re-render: pass '%s' not found.", pass.buf());
        return false;
    }
    {
        std::lock_guard copying(m_renderSceneLock);
        Node copyPass = m_core->context()->sdkScene().findNode(pass);
        if (copyPass.isNull()) {
            logError("Cannot re-render: (internal) pass '%s' not found.", pass.buf());
            return false;
        }
        const uint64 count = std::min(hostPass.inputCount(), copyPass.inputCount());
        for (uint64 i = 0; i < count; ++i)
            copyInputValue(hostPass.input(i), copyPass.input(i), false);
    }
    if (!m_core->restartPassSolver(pass, sceneKey())) {
        logError("Failed to re-render pass '%s'.", pass.buf());
        return false;
    }
    return true;
}

bool Engine::createSolvers(uint64 key) {
    vessa::RenderScene& context = *m_core->context();
    for (Node node : context.sdkScene().nodes()) node.setDirty(true);
    m_images.clear();
    if (!m_core->syncSolvers()) {
        logError("Failed to create solvers.");
        return false;
    }
    if (m_core->solverCount() == 0) {
        logError("Zero solvers were created.");
        return false;
    }
    std::vector<vessa::SolverOld*> solvers = m_core->extraPassSolvers();
    solvers.push_back(m_core->beautySolver());
    bool korvel = false, rimo = false;
    for (const vessa::SolverOld* solver : solvers) {
        if (vessa::isKorvel(solver))
            korvel = true;
        else if (vessa::isRimo(solver))
            rimo = true;
    }
    if (korvel && rimo) {
        logError("Pendra & Korvel may not be mixed in multiple beauty passes.");
        return false;
    }
    if (!context.prepare(key, korvel)) return false;
    markRenderCopyClean(context.sdkScene());
    m_files.clear();
    m_files.watchInputPathNodes(context.sdkScene().nodes("inputPath", false));
    if (!m_core->start(vessa::UpdateFlags{vessa::UpdateFlag::Geometry}, key)) {
        logError("Failed to start renderer.");
        return false;
    }
    return true;
}

// Under the scene lock, not the start/stop lock: a host may call these from a notification of a
// render that another thread's stop waits for.
bool Engine::subscribeTo(Scene scene) {
    if (!scene.subscribe(this)) return false;
    std::lock_guard lock(m_sceneLock);
    m_otherScenes.push_back(scene);
    return true;
}

bool Engine::unsubscribeFrom(Scene scene) {
    {
        std::lock_guard lock(m_sceneLock);
        std::erase(m_otherScenes, scene);
    }
    return scene.unsubscribe(this);
}

}  // namespace qm::vessa_sdk::impl
