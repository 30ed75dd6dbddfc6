/*
 * Controls rendering: prepares the scene, hands solvers to the sequencer, stops them and answers
 * queries about them. A start goes through the scene build, then the space partition, then the
 * sequencer, and a failure on the way returns false. m_controlMutex keeps starts, restarts and
 * syncs apart, m_solversMutex guards the solver list, m_observerMutex the host's observers and
 * m_mutex the mode. Stop requests and subscriptions work on a snapshot of the list, outside its
 * lock. A thread that renders or delivers a callback may request a stop but must not wait for it,
 * which onRenderThread decides.
 */
#include "core/vessa/vessa.h"

#include <algorithm>
#include <chrono>

#include "core/vessa/pass_options.h"
#include "core/vessa/process_priority.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"
#include "corelib/os/processors.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

namespace {

// Partition progress is reported when it rose by at least this much.
constexpr float kProgressStep = 0.005f;

void sendPartitionProgress(SpacePartition& partition, float progress) {
    partition.observers().notify([progress](VessaObserver* observer) {
        observer->onProgress(String(), vessa_sdk::Progress("Space Partition", progress));
    });
}

}  // namespace

Vessa::Vessa() : m_context(std::make_unique<RenderScene>()) {}

Vessa::~Vessa() {
    // Waited for first, because the sequence uses the context through a raw pointer; the context
    // itself goes last.
    stopAll(true, false);
    // The solvers end outside the list's lock: an ending solver takes its observer list's lock,
    // under which a render thread may be asking for the list.
    SolverList ending;
    {
        const std::lock_guard lock(m_solversMutex);
        ending.swap(m_solvers);
    }
    ending.clear();
    m_context.reset();
}

// True also for a thread inside an observer callback of this object, the partition or a solver,
// since a render may depend on that callback returning. The solvers are asked on a snapshot
// because their observer lists have locks of their own.
bool Vessa::onRenderThread() const {
    if (m_sequencer.isRenderThread() || m_observers.notifyingHere()) return true;
    if (SpacePartition* partition = m_context->spacePartition();
        partition && partition->observers().notifyingHere())
        return true;
    const SolverList solvers = snapshot();
    return std::any_of(
        solvers.begin(), solvers.end(),
        [](const std::shared_ptr<SolverOld>& solver) { return solver->observers.notifyingHere(); });
}

// ---- Render control ----

bool Vessa::start(UpdateFlags flags, uint64 sceneHash) {
    const std::lock_guard control(m_controlMutex);
    {
        // A start follows every edit of the render copy, which may have chosen another pass.
        const std::lock_guard lock(m_solversMutex);
        solversChanged();
    }
    bool partitionNeeded = false;
    // A start with nothing but moved transforms skips the build, yet it counts as a geometry
    // change below, so the partition can still be built again.
    if (!flags.isExactly({UpdateFlag::Transforms}) && !m_context->build(flags, partitionNeeded)) {
        // Remembered across the failure, so that the next start builds the partition even if its
        // own flags do not ask for it.
        if (partitionNeeded) m_rebuildPartition = true;
        logError("The scene cannot be prepared.");
        return false;
    }
    const bool geometryChanged =
        flags.has(UpdateFlag::Geometry) || flags.has(UpdateFlag::GroundPlane) ||
        flags.has(UpdateFlag::Transforms) || flags.has(UpdateFlag::Visibility);
    SpacePartition* partition = m_context->spacePartition();
    if (partition && !inGpuMode() && (geometryChanged || m_rebuildPartition || partitionNeeded)) {
        // The main solver waits for the partition itself after a camera move with geometry.
        const bool wait = !flags.isExactly({UpdateFlag::CameraTransform, UpdateFlag::Geometry});
        if (!buildSpacePartition(*partition, wait)) return false;
    }
    if (partition) handCompanions(*partition);
    m_rebuildPartition = false;
    m_niceChange = niceChange();
    // The beauty pass's solver runs first, then those of the extra passes. Without either, the
    // sequencer has nothing to run and returns false.
    return m_sequencer.start(findShared(m_context->sdkScene().beautyPass().name()),
                             extraPassShared(), m_context.get(), sceneHash, m_niceChange);
}

// False means the build was cancelled. Without `wait` the result is true while the build may still
// be going.
bool Vessa::buildSpacePartition(SpacePartition& partition, bool wait) {
    logDevInfo("Create space partition.");
    partition.build(*m_context);
    if (!wait) return true;
    // Below zero, so that the first round reports even a progress of 0.
    float reported = -1.0f;
    while (partition.isBuilding()) {
        {
            // Held for the callbacks alone and not for the wait below, so another thread can
            // subscribe or unsubscribe meanwhile.
            const std::lock_guard lock(m_observerMutex);
            m_observers.notify([](VessaObserver* observer) { observer->doEvents(); });
        }
        // Every 10 ms the observers get their turn and the progress is reported; a build that
        // ends sooner is not waited for.
        partition.awaitBuild(std::chrono::milliseconds(10));
        if (partition.cancelRequested()) {
            sendPartitionProgress(partition, 0.0f);
            return false;
        }
        const float progress = partition.progress();
        // After a report at 0.100, a progress of 0.103 stays silent and 0.106 is sent.
        if (progress >= reported + kProgressStep) {
            sendPartitionProgress(partition, progress);
            reported = progress;
        }
    }
    return true;
}

void Vessa::handCompanions(SpacePartition& partition) {
    // Cleared first, so the partition gets both ground pointers or neither.
    partition.groundSurface = nullptr;
    partition.groundInstance = nullptr;
    if (m_context->groundSurface() && m_context->groundInstance()) {
        partition.groundSurface = m_context->groundSurface();
        partition.groundInstance = m_context->groundInstance();
    }
    partition.clipPlanes = m_context->clipPlanes();
}

// One beauty pass with such a solver is enough for start to skip the partition build for the whole
// scene.
bool Vessa::inGpuMode() {
    for (const vessa_sdk::Node& pass : m_context->sdkScene().allPasses()) {
        if (!isBeautyPass(pass)) continue;
        const String solver = readPassChoice(pass).solver;
        if (solver == "miradon-production" || solver == "miradon-ipr" || solver == "miradon-rt")
            return true;
    }
    return false;
}

// Returns nothing when high priority is not in use, which leaves the sequencer thread's nice value
// alone. m_interactive is read directly, since interactiveEnabled would take m_mutex a second
// time.
std::optional<int> Vessa::niceChange() {
    const std::lock_guard lock(m_mutex);
    if (!os::useHighPriority()) return std::nullopt;
    String level = "low";
    // "High" in the settings is lowered to "high" and gives -5; without a settings node or a text
    // input the level stays "low", +5.
    if (const vessa_sdk::Node settings = m_context->sdkScene().settings(false);
        settings && settings.hasInput("priority", vessa_sdk::AttrType_String))
        level = settings.input("priority").asString().toLower();
    if (m_interactive) level = "low";
    logDevInfo("Setting process priority to '%s'.", level.buf());
    return niceChangeFor(level);
}

void Vessa::stopAll(bool wait, bool abort) {
    // Raised first, so that a solver that ends at the relay is not followed by the next one.
    m_sequencer.request(abort);
    // A render thread only raises the flags: the sequencer relays them within microseconds, and
    // reaping or waiting here would wait for this very thread.
    if (onRenderThread()) return;
    for (const std::shared_ptr<SolverOld>& solver : snapshot()) {
        if (abort) solver->abortRequest();
        solver->stopRequest();
    }
    m_sequencer.reap();
    if (wait) m_sequencer.waitUntilDone();
}

// Replaces one pass's solver in place and renders it alone. The old one leaves the list before the
// new one is made, so a failed creation leaves the list one shorter.
bool Vessa::restartPassSolver(const String& passName, uint64 sceneHash) {
    if (onRenderThread()) {
        logError("Cannot restart the solver of pass '%s' from a render thread.", passName.buf());
        return false;
    }
    const std::lock_guard control(m_controlMutex);
    stopAll(true, false);
    const vessa_sdk::Node pass = m_context->sdkScene().findNode(passName);
    std::shared_ptr<SolverOld> old = pass ? findShared(passName) : nullptr;
    if (!old) {
        logError("Cannot find solver for pass '%s'.", passName.buf());
        return false;
    }
    uint64 index = 0;
    {
        const std::lock_guard lock(m_solversMutex);
        const auto at = std::find(m_solvers.begin(), m_solvers.end(), old);
        // Restarting B in A, B, C remembers 1; the erase leaves A, C and the insert gives A, new,
        // C.
        index = uint64(at - m_solvers.begin());
        m_solvers.erase(at);
        solversChanged();
    }
    old.reset();
    std::shared_ptr<SolverOld> made = createSolver(pass, nullptr);
    if (!made) {
        logError("Cannot create solver for pass '%s'.", passName.buf());
        return false;
    }
    {
        const std::lock_guard lock(m_solversMutex);
        // The lock was let go in between, so the index is capped at the present size: 2 in a list
        // of one becomes 1.
        m_solvers.insert(m_solvers.begin() + int64(std::min<uint64>(index, m_solvers.size())),
                         made);
        solversChanged();
    }
    return m_sequencer.start(nullptr, {made}, m_context.get(), sceneHash, m_niceChange);
}

std::thread Vessa::refreshPass(const String& passName) {
    // Cleared before the thread exists, so that it cannot overwrite the thread's true. The caller
    // has to join or detach the returned thread, and this object must outlive it, as the lambda
    // holds `this`; the solvers are shared and stay alive.
    m_refreshDone = false;
    return std::thread([this, passName, solvers = snapshot()] {
        if (!passName.isEmpty())
            for (const std::shared_ptr<SolverOld>& solver : solvers)
                if (solver->pass.name() == passName) solver->refreshImage();
        m_refreshDone = true;
    });
}

bool Vessa::writeImage(const String& passName, const String& path, uint64 bitDepth,
                       const String& colorSpace) {
    const vessa_sdk::Node pass = m_context->sdkScene().findNode(passName);
    // The beauty pass's solver is asked whichever pass is named, so without it no image is
    // written.
    const std::shared_ptr<SolverOld> beauty = findShared(m_context->sdkScene().beautyPass().name());
    if (!beauty) {
        logError("Cannot write image for non-existent pass '%s'.", pass.name().buf());
        return false;
    }
    // Written at once by an ended solver, else queued for its loop: true then.
    return beauty->requestImageWrite(pass, path, bitDepth, colorSpace);
}

// ---- Observers ----

void Vessa::subscribe(VessaObserver* observer) {
    if (!observer) return;
    // subscribeAll takes the same lock, so a new solver copies the observers before or after this
    // change, not halfway through it.
    const std::lock_guard lock(m_observerMutex);
    m_observers.subscribe(observer);
    for (const std::shared_ptr<SolverOld>& solver : snapshot())
        solver->observers.subscribe(observer);
    if (SpacePartition* partition = spacePartition()) partition->observers().subscribe(observer);
}

void Vessa::unsubscribe(VessaObserver* observer) {
    if (!observer) return;
    const std::lock_guard lock(m_observerMutex);
    m_observers.unsubscribe(observer);
    for (const std::shared_ptr<SolverOld>& solver : snapshot())
        solver->observers.unsubscribe(observer);
    if (SpacePartition* partition = spacePartition()) partition->observers().unsubscribe(observer);
}

void Vessa::subscribeAll(SolverOld& solver) {
    const std::lock_guard lock(m_observerMutex);
    m_observers.notify(
        [&solver](VessaObserver* observer) { solver.observers.subscribe(observer); });
}

// ---- Modes ----

void Vessa::setInteractive(bool on) {
    const std::lock_guard lock(m_mutex);
    if (m_interactive == on) return;
    m_interactive = on;
    // Set on a switch in either direction and cleared by syncSolvers, so on and back off still
    // remakes the solvers.
    m_interactiveChanged = true;
    m_context->interactive = on;
}

void Vessa::enableInteractive() {
    setInteractive(true);
}

void Vessa::disableInteractive() {
    setInteractive(false);
}

bool Vessa::interactiveEnabled() {
    const std::lock_guard lock(m_mutex);
    return m_interactive;
}

void Vessa::setDisplayTransform(bool on) {
    m_displayTransform = on;
    for (const std::shared_ptr<SolverOld>& solver : snapshot()) solver->vsi->displayTransform = on;
}

void Vessa::enableDisplayTransform() {
    setDisplayTransform(true);
}

void Vessa::disableDisplayTransform() {
    setDisplayTransform(false);
}

// ---- Queries ----

SolverList Vessa::snapshot() const {
    // The copied shared pointers keep the solvers alive after the lock is released, even if the
    // list drops them.
    const std::lock_guard lock(m_solversMutex);
    return m_solvers;
}

uint64 Vessa::solverCount() const {
    const std::lock_guard lock(m_solversMutex);
    return m_solvers.size();
}

bool Vessa::hasMainSolver() const {
    const std::lock_guard lock(m_solversMutex);
    return std::any_of(
        m_solvers.begin(), m_solvers.end(),
        [](const std::shared_ptr<SolverOld>& solver) { return isKorvel(solver.get()); });
}

// The result points into m_solvers, so the caller must hold m_solversMutex and copy what it needs
// before letting go.
const std::shared_ptr<SolverOld>* Vessa::solverNamed(const String& passName) const {
    if (passName.isEmpty()) return nullptr;
    for (const std::shared_ptr<SolverOld>& solver : m_solvers)
        if (solver->pass.name() == passName) return &solver;
    return nullptr;
}

std::shared_ptr<SolverOld> Vessa::findShared(const String& passName) const {
    const std::lock_guard lock(m_solversMutex);
    const std::shared_ptr<SolverOld>* found = solverNamed(passName);
    return found ? *found : nullptr;
}

// The pointer does not own: it is valid as long as the list, a sequence or another owner keeps the
// solver.
SolverOld* Vessa::findSolver(const String& passName) {
    return findShared(passName).get();
}

// Caches the answer, null included, for one generation of the list. If the list moves from
// generation 7 to 8 while the scene is read, the solver found is returned but not stored, and the
// next call looks again.
SolverOld* Vessa::beautySolver() {
    uint64 generation = 0;
    {
        const std::lock_guard lock(m_solversMutex);
        if (m_beautyGeneration == m_solversGeneration) return m_beauty;
        if (m_solvers.empty()) return nullptr;
        generation = m_solversGeneration;
    }
    // The scene is read without the list's lock; what is found is kept only when the list did
    // not change meanwhile.
    const String name = m_context->sdkScene().beautyPass().name();
    const std::lock_guard lock(m_solversMutex);
    const std::shared_ptr<SolverOld>* found = solverNamed(name);
    SolverOld* beauty = found ? found->get() : nullptr;
    if (generation == m_solversGeneration) {
        m_beauty = beauty;
        m_beautyGeneration = generation;
    }
    return beauty;
}

// Follows the scene's order of extra passes and leaves out those without a solver.
SolverList Vessa::extraPassShared() {
    SolverList found;
    if (solverCount() == 0) return found;
    for (const vessa_sdk::Node& pass : m_context->sdkScene().extraPasses())
        if (std::shared_ptr<SolverOld> solver = findShared(pass.name()))
            found.push_back(std::move(solver));
    return found;
}

std::vector<SolverOld*> Vessa::extraPassSolvers() {
    std::vector<SolverOld*> found;
    for (const std::shared_ptr<SolverOld>& solver : extraPassShared())
        found.push_back(solver.get());
    return found;
}

}  // namespace qm::vessa
