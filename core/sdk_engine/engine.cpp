/*
 * Forwards a host's calls on an Engine handle to the reference-counted impl::Engine behind it;
 * copies of a handle share one such engine. Calls that may notify observers or wait go through
 * Held, plain state queries through body(). The mesh tools, the version, the build date and the
 * licence text use no engine instance at all. A new call that can reach an observer belongs with
 * the Held group, since the observer may drop the handle the call was made on.
 */
#include "sdk/api/engine.h"

#include "core/sdk_engine/sdk_engine.h"
#include "corelib/version.h"
#include "sdk/mesh/mesh_optimizer.h"
#include "sdk/model/mesh_check.h"
#include "sdk/svg/third_party_notices.h"

namespace qm::vessa_sdk {

namespace {
// For the state queries and the watcher switch, which neither call observers nor wait.
impl::Engine& body(IRefCounted* engine) {
    // The cast is unchecked, so the handle must be non-null and refer to an impl::Engine, which is
    // what the constructor below puts there.
    return *static_cast<impl::Engine*>(engine);
}
const impl::Engine& body(const IRefCounted* engine) {
    return *static_cast<const impl::Engine*>(engine);
}

// The engine of a call, with a reference of its own for the call's length: a host may drop its
// last handle inside a notification the call sends, and the engine then ends once the call has
// returned, not under it.
class Held {
public:
    // With one host handle the count goes from 1 to 2 here; a host that drops its handle in a
    // notification brings it back to 1, and the end of the call brings it to 0, which ends the
    // engine on the calling thread.
    explicit Held(IRefCounted* engine)
        : m_engine(*static_cast<impl::Engine*>(engine)), m_reference(engine) {}
    // The pointer is good only while this Held lives. A temporary in `return
    // Held(impl())->start();` lasts until the full expression is done, so the result is already
    // computed when the reference goes.
    impl::Engine* operator->() const { return &m_engine; }

private:
    impl::Engine& m_engine;
    RefersTo<IRefCounted> m_reference;
};
}  // namespace

Engine::Engine() : RefersTo(static_cast<RefCounted*>(new impl::Engine())) {}
Engine::~Engine() = default;

int64 Engine::instanceCount() {
    return impl::Engine::instanceCount();
}
String Engine::version() {
    return vessaVersion().toString(true);
}
uint64 Engine::buildDate() {
    return vessaBuildDate();
}
// Threads that race on the first call wait for one of them to finish the initialisation, so all
// get the same text.
String Engine::thirdPartyLicenseInfo() {
    // Unpacked on the first call and shared by every later one; never destroyed, so a call made
    // while the process ends still finds it.
    static const String* const text = [] {
        const ds::Vector<unsigned char>& notices = impl::thirdPartyNotices();
        // The size is passed along because the notices are a byte vector, whose end is not marked
        // by a terminating zero.
        return new String(reinterpret_cast<const char*>(notices.data()), notices.size());
    }();
    return *text;
}

// Goes through the list version as a list of one, so both calls share one implementation.
bool Engine::optimizeMesh(Node mesh) {
    return optimizeMeshes(NodeVector{mesh});
}
bool Engine::optimizeMeshes(NodeVector meshes) {
    return impl::optimizeMeshes(meshes);
}
String Engine::checkMesh(Node mesh) {
    return impl::checkMesh(mesh);
}
StringVector Engine::checkMeshes(NodeVector meshes) {
    return impl::checkMeshes(meshes);
}

Scene Engine::scene() const {
    return body(impl()).scene();
}

bool Engine::loadScene(Scene scene) {
    return Held(impl())->loadScene(scene);
}
bool Engine::loadScene(String path, SceneProgress* progress) {
    return Held(impl())->loadScene(path, progress);
}
// Holding matters for a refused start as well: without a solver, observers still hear starting,
// error and stopped, and the handle may go in any of them.
bool Engine::start() {
    return Held(impl())->start();
}
bool Engine::stop(bool wait, bool abort) {
    return Held(impl())->stop(wait, abort);
}
// Same path as stop with its abort argument fixed to true, so abort(false) is stop(false, true).
bool Engine::abort(bool wait) {
    return Held(impl())->stop(wait, true);
}
bool Engine::pause(bool wait, bool abort) {
    return Held(impl())->pause(wait, abort);
}
bool Engine::resume() {
    return Held(impl())->resume();
}
bool Engine::reRender(String pass) {
    return Held(impl())->reRender(pass);
}
bool Engine::subscribeTo(Scene scene) {
    return Held(impl())->subscribeTo(scene);
}
bool Engine::unsubscribeFrom(Scene scene) {
    return Held(impl())->unsubscribeFrom(scene);
}

bool Engine::writeImage(String pass, String path, uint64 bitDepth, String colorSpace) {
    return Held(impl())->writeImage(pass, path, bitDepth, colorSpace);
}
void Engine::setFilter(NodeVector nodes) {
    Held(impl())->setFilter(nodes);
}

// The observer is passed as a raw pointer, so the host must keep it alive until it has
// unsubscribed or the engine has ended.
bool Engine::subscribe(EngineObserver* observer) {
    return Held(impl())->subscribe(observer);
}
// Returns only once a call of this observer under way on another thread has ended, so the host may
// destroy the observer afterwards.
bool Engine::unsubscribe(EngineObserver* observer) {
    return Held(impl())->unsubscribe(observer);
}
bool Engine::unsubscribeAll() {
    return Held(impl())->unsubscribeAll();
}

void Engine::enableInteractiveMode() {
    Held(impl())->enableInteractiveMode();
}
void Engine::disableInteractiveMode() {
    Held(impl())->disableInteractiveMode();
}
void Engine::enableDisplayTransform() {
    Held(impl())->enableDisplayTransform();
}
void Engine::disableDisplayTransform() {
    Held(impl())->disableDisplayTransform();
}
void Engine::enableFileWatcher() {
    body(impl()).setFileWatcher(true);
}
void Engine::disableFileWatcher() {
    body(impl()).setFileWatcher(false);
}

// Asks the core, whereas running() and paused() below ask the engine body; rendering() and
// running() are therefore separate answers and not interchangeable.
bool Engine::rendering() const {
    return body(impl()).core().isRunning();
}
bool Engine::stopping() const {
    return body(impl()).core().isStopping();
}
bool Engine::aborting() const {
    return body(impl()).core().isAborting();
}
bool Engine::stopped() const {
    return body(impl()).core().isDone();
}
bool Engine::failed() const {
    return body(impl()).core().hasFailed();
}
bool Engine::running() const {
    return body(impl()).running();
}
bool Engine::paused() const {
    return body(impl()).paused();
}
bool Engine::interactiveModeEnabled() const {
    // The body's query is not const, hence the cast. It is legal because the constructor creates
    // the engine as a non-const object.
    return const_cast<impl::Engine&>(body(impl())).interactiveModeEnabled();
}
bool Engine::displayTransformEnabled() const {
    return body(impl()).displayTransformEnabled();
}
bool Engine::fileWatcherEnabled() const {
    return body(impl()).fileWatcherEnabled();
}

// The notifications do nothing by default, so a host overrides just those it wants to hear.
void EngineObserver::onSceneLoaded(Scene) {}
void EngineObserver::onSceneUnloaded(Scene) {}
void EngineObserver::onStarting() {}
void EngineObserver::onStarted(String) {}
void EngineObserver::onStatus(String, String) {}
void EngineObserver::onError(String, String) {}
void EngineObserver::onProgress(String, Progress) {}
void EngineObserver::onImage(String, Image) {}
void EngineObserver::onStopping(String) {}
void EngineObserver::onStopped(String) {}
void EngineObserver::doEvents() {}
EngineObserver::~EngineObserver() = default;

}  // namespace qm::vessa_sdk
