#include "core/solver/solver_old.h"

#include <cstring>
#include <typeinfo>

#include "core/solver/quality_levels.h"
#include "corelib/dev_render_id.h"
#include "corelib/dev_switches.h"
#include "corelib/log.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa {

namespace {
// Interactive renders of fewer pixels than this run on one thread.
constexpr uint64 kSingleThreadPixels = 4096;
}  // namespace

SolverOld::SolverOld(vessa_sdk::Node passNode, std::unique_ptr<VsiOld> sampleImage,
                     Stopwatch::Clock clockOfTimers)
    : pass(passNode),
      vsi(std::move(sampleImage)),
      imageSaveTimer(false, clockOfTimers),
      vsiSaveTimer(false, clockOfTimers),
      renderTimer(false, clockOfTimers),
      clock(clockOfTimers) {}

SolverOld::~SolverOld() {
    if (thread.joinable()) {
        // A solver deleted by its own thread cannot wait for itself; that thread is ending.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
    observers.clear();
    pass = vessa_sdk::Node();
}

void SolverOld::setOption(const SolverOption& option) {
    if (setOptionHook(option)) return;
    if (option.key == "interactive")
        interactive = option.value == "true";
    else
        settings.apply(option);
}

void SolverOld::markRunning() {
    const std::lock_guard lock(m_endedImageMutex);
    ended = false;
}

void SolverOld::markIdle() {
    {
        const std::lock_guard lock(imageMutex);
        writePendingImage();
        ended = true;
    }
    // A refresh asked for meanwhile is carried out as for any ended solver.
    if (refreshRequested.exchange(false)) refreshImage();
}

void SolverOld::run(RenderContext* context, uint64 hashOfScene) {
    if (!context || !context->currentCamera()) {
        logError("Cannot render pass %s: %s.", pass.name().buf(),
                 context ? "the render context has no camera" : "no render context");
        failed = true;
        markIdle();
        return;
    }
    resetAssertions();
    bindRenderContext(context);
    prepareResume(hashOfScene);
    settings.devRenderId = !interactive && isDevMode() ? nextDevRenderId() : 0;
    ended = false;
    stopping = false;
    aborting = false;
    nextImageSaveSamples = uint32(imageSaveSampleCount());
    nextVsiSaveSamples = uint32(vsiSaveSampleCount());
    const math::Vec2u size = camera->resolution();
    invWidth = 1.0f / float(size.x);
    invHeight = 1.0f / float(size.y);
    // The timers start before the solver's thread does, which reads them.
    vsiSaveTimer.restart();
    imageSaveTimer.restart();
    setResolution();
    setThreadCount(threadCount);
    start();
}

void SolverOld::bindRenderContext(RenderContext* context) {
    {
        const std::lock_guard lock(bindingLock);
        renderContext = context;
        camera = context->currentCamera();
    }
    scene = context->sdkScene();
    threadCount = uint32(scene.numThreads(interactive));
    if (interactive) {
        hostId = 0;
        const math::Vec2u size = camera->resolution();
        if (uint64(size.x) * size.y < kSingleThreadPixels) threadCount = 1;
    } else if (isDevMode()) {
        hostId = 0;
        logWarning("Forcing SolverOld iHost to 0.");
    } else {
        hostId = uint64(clock());
    }
    vsi->updateFromScene(scene);
    outputPath = scene.outputPath(pass);
    computeOutputNames();
    vsi->updateFromScene(vessa_sdk::Scene(nullptr));
    nextImageSaveSamples = 0;
    nextVsiSaveSamples = kNoLimit;
    stopping = false;
    sceneHash = 0;
    resumeVsiPath = String();
    resumed = false;
    ended = false;
    failed = false;
    stoppedByRequest = false;
    aborted = false;
}

void SolverOld::notifyStart() {
    observers.notify([name = pass.name()](VessaObserver* o) { o->onStart(name); });
}

void SolverOld::notifyEnd() {
    {
        // A write asked for after the last image is carried out now (see requestImageWrite),
        // before the end shows: whoever waits for the end may read the file at once.
        const std::lock_guard lock(imageMutex);
        writePendingImage();
        ended = true;
    }
    {
        std::unique_lock lock(m_requestsMutex);
        m_requestsDone.wait(lock, [this] { return m_requestsInFlight == 0; });
    }
    if (interactive) return;
    observers.notify([name = pass.name()](VessaObserver* o) { o->onEnd(name); });
}

void SolverOld::stopRequest() {
    sendRequest(stopping, &VessaObserver::onStopRequest);
}

void SolverOld::abortRequest() {
    sendRequest(aborting, &VessaObserver::onAbortRequest);
}

void SolverOld::sendRequest(std::atomic<bool>& flag, void (VessaObserver::*call)(String)) {
    // Counted before `ended` is read, so that notifyEnd, which sets `ended` first, waits for a
    // request that saw the solver running: the loop may end as soon as the flag is raised.
    {
        const std::lock_guard lock(m_requestsMutex);
        ++m_requestsInFlight;
    }
    if (!ended && !flag.exchange(true))
        observers.notify([name = pass.name(), call](VessaObserver* o) { (o->*call)(name); });
    bool last = false;
    {
        const std::lock_guard lock(m_requestsMutex);
        last = --m_requestsInFlight == 0;
    }
    if (last) m_requestsDone.notify_all();
}

void SolverOld::notifyError(const String& message) {
    observers.notifyError(pass.name(), message);
}

bool SolverOld::stopsAtLevel() const {
    return settings.endingMode == SolverSettings::EndAtLevel ||
           settings.endingMode == SolverSettings::EndFirst;
}

bool SolverOld::stopsAtTime() const {
    return settings.endingMode == SolverSettings::EndAtTime ||
           settings.endingMode == SolverSettings::EndFirst;
}

bool SolverOld::hasNoEndingMode() const {
    return settings.endingMode == SolverSettings::EndNone;
}

bool SolverOld::newLevelReached() const {
    if (aborting) return false;
    if (interactive) return true;
    if (lastLevel == 0 && samplesPerPixel != 0) return true;
    return levelOfSamples(samplesPerPixel) > lastLevel;
}

// The solver classes live in the layers above; their exact type is told by the name the ABI
// gives it, which is what type_info's equality compares.
bool isKorvel(const SolverOld* solver) {
    return solver &&
           std::strcmp(typeid(*solver).name(), "N2qm5vessa6korvel3cpu14KorvelCpuDummyE") == 0;
}

bool isRimo(const SolverOld* solver) {
    return solver && std::strcmp(typeid(*solver).name(), "N2qm5vessa4RimoE") == 0;
}

}  // namespace qm::vessa
