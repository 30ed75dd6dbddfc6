#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/engine/observer_system.h"
#include "core/engine/stopwatch.h"
#include "core/engine/waitable_flag.h"
#include "core/geometry/camera_view.h"
#include "core/geometry/ray_records.h"
#include "core/image/vsi_old.h"
#include "core/solver/solver_settings.h"
#include "core/world/render_context.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

class Instance;
class Material;
class Scene;

// The common base of the solvers that render one render pass each. The engine core applies the
// pass's settings as options, subscribes its observers and calls `run`; a subclass renders on
// its own thread and reports through the notifications, image and save operations here.
//
// The stop, abort and end state is written by the sequencer, the host's threads or a pool and
// polled by the solver's loop, so it is atomic. A subclass whose thread calls its own members
// joins that thread in its own destructor; the base joins only what is left.
class SolverOld : public VsiOldOwner {
public:
    explicit SolverOld(vessa_sdk::Node pass, std::unique_ptr<VsiOld> vsi = makeVsiOld(),
                       Stopwatch::Clock clock = readPerformanceCounter);
    virtual ~SolverOld();
    SolverOld(const SolverOld&) = delete;
    SolverOld& operator=(const SolverOld&) = delete;

    // ---- Overridden by solvers ----
    // Whether the solver can write and resume sample-image files.
    virtual bool supportsVsi() const = 0;
    // Regenerates and publishes the current image.
    virtual void updateImage(bool final, bool denoise);
    // Writes the image of the pass to a file; a null record writes the solver's own image.
    virtual bool writeImage(vessa_sdk::Node pass, const String& path, uint64 bitDepth,
                            const String& colorSpace, const ImageFloat* image);
    // A solver's own options; true when consumed.
    virtual bool setOptionHook(const SolverOption& option) = 0;
    // Sizes per-render buffers from the camera.
    virtual void setResolution() {}
    virtual void setThreadCount(uint32 count) = 0;
    // Starts rendering, normally on `thread`; calls notifyStart first.
    virtual void start() = 0;
    // Text appended to developer output names.
    virtual String outputSuffix(int /*variant*/) { return String(); }

    // ---- Driven by the engine core ----
    void setOption(const SolverOption& option);
    // Called by a sequence that is about to run the solver, before its start returns: from then
    // on the host's requests go to the solver's loop. A request already acting on the ended
    // solver finishes first.
    void markRunning();
    // Ends a run that never rendered (a sequence skipped the solver, or it failed before it
    // started): a write or refresh asked for meanwhile is carried out; no end is told.
    void markIdle();
    void run(RenderContext* context, uint64 sceneHash);
    // Host requests: act at once on an ended solver, otherwise at the loop's next image.
    bool requestImageWrite(vessa_sdk::Node pass, const String& path, uint64 bitDepth,
                           const String& colorSpace);
    void refreshImage();
    // Leaves at most the better of the pass's two sample-image files under the main name.
    void finalizeVsiFiles();

    // ---- What the sample image asks ----
    uint64 vsiHostId() const override { return hostId; }
    uint64 vsiEarlierSeconds() const override { return hostResumedSeconds; }
    double vsiRenderSeconds() const override { return renderTimer.seconds(); }
    bool vsiAborting() const override { return aborting; }
    void vsiNotifyProgress(float fraction, uint32 step, uint32 stepCount) override {
        notifyProgressVsi(fraction, step, stepCount);
    }
    void vsiShowProgress() override { showProgress(); }

    // ---- Notifications ----
    void notifyStart();
    void notifyEnd();
    void stopRequest();
    void abortRequest();
    void notifyError(const String& message);
    void notifyImage();
    void showProgress();
    void showKorvelProgress(float progress, uint32 value, int32 value2);
    void notifyProgressVsi(float progress, uint32 step, uint32 stepCount);

    // ---- Ending modes and quality levels ----
    bool stopsAtLevel() const;
    bool stopsAtTime() const;
    bool hasNoEndingMode() const;
    bool newLevelReached() const;

    // ---- Images, output names and saving ----
    void computeOutputNames();
    void computeDevOutputPath(String& imagePath, String& vsiPath, const String& name,
                              const String& suffix, bool withSuffix) const;
    bool saveImage(bool final, const ImageFloat* image, const String& name, const String& suffix);
    bool generateImages(bool final, bool denoise);
    bool denoiseMode(bool fallback) const;
    bool shouldSaveImage(bool final, bool timed) const;
    bool shouldSaveVsi(bool final) const;
    int imageSaveSampleCount() const;
    int vsiSaveSampleCount() const;
    bool allocateVsiBuffers(bool noBorder);
    void prepareResume(uint64 sceneHash);
    // The working colour space of the render context's scene.
    String colorSpace() const;

    // ---- Picking: the bound camera's ray through a pixel's centre into the render world ----
    // The ray alone; false when the pixel is outside the image or the camera gives it no ray.
    bool viewRay(float3& origin, float3& direction, int32 x, int32 y) const;
    // Casts the ray into the bound world and returns that world; null when the pixel is outside
    // the image, the camera gives it no ray or no engine world is bound. A miss leaves the
    // primitive id at none.
    Scene* pickRay(RayHit& hit, int32 x, int32 y) const;
    // The engine world of the bound render context; null when none is bound.
    Scene* boundWorld() const;
    // The distance to the hit; -1 for no hit.
    float pickCameraDistance(int32 x, int32 y) const;
    // Null for no hit.
    Instance* pickInstance(int32 x, int32 y) const;
    // The hit instance and the material of its hit part (the part's own when it has one, else
    // the instance's); both null for no hit.
    void pickInstanceAndMaterial(Instance*& instance, Material*& material, int32 x, int32 y) const;
    Material* pickMaterial(int32 x, int32 y) const;

    ObserverSystem observers;
    uint32 lastLevel = 0;
    bool interactive = false;
    std::mutex imageMutex;
    String pendingPath;
    uint64 pendingBitDepth = 0;
    String pendingColorSpace;
    String outputPath;
    String denoisedOutputPath;
    bool isBeautyPass = false;
    String resumeVsiPath;
    vessa_sdk::Scene scene{nullptr};
    vessa_sdk::Node pass;
    uint32 threadCount = 1;
    std::thread thread;
    std::unique_ptr<VsiOld> vsi;
    // Written by the solver's own thread when it binds a render; the host's picks read them
    // under bindingLock.
    RenderContext* renderContext = nullptr;
    CameraView* camera = nullptr;
    mutable std::mutex bindingLock;
    float invWidth = 0.0f;
    float invHeight = 0.0f;
    uint64 totalSamples = 0;
    uint64 resumedSamples = 0;
    uint32 samplesPerPixel = 0;
    uint64 resumedSeconds = 0;
    uint64 hostResumedSeconds = 0;
    uint32 nextImageSaveSamples = 0;
    uint32 nextVsiSaveSamples = kNoLimit;
    Stopwatch imageSaveTimer;
    Stopwatch vsiSaveTimer;
    Stopwatch renderTimer;
    std::atomic<bool> stopping{false};
    std::atomic<bool> aborting{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> stoppedByRequest{false};
    std::atomic<bool> aborted{false};
    bool accumulatesInVsi = true;
    uint64 sceneHash = 0;
    uint64 hostId = 0;
    bool resumed = false;
    // Set when the solver has finished; the sequencer waits for it.
    WaitableFlag ended{false};
    std::atomic<bool> refreshRequested{false};
    std::atomic<bool> writeRequested{false};
    SolverSettings settings;

protected:
    // The clock of the stopwatches and of the host id.
    Stopwatch::Clock clock;

private:
    void bindRenderContext(RenderContext* context);
    void notifyProgress(const vessa_sdk::Progress& progress);
    void writePendingImage();
    void sendRequest(std::atomic<bool>& flag, void (VessaObserver::*call)(String));

    // Stop and abort requests being sent (see notifyEnd).
    std::mutex m_requestsMutex;
    std::condition_variable m_requestsDone;
    int m_requestsInFlight = 0;
    // Held while a host's thread updates or writes the image of an ended solver, and while the
    // solver is marked running: a sequence never starts under such a call. Taken before
    // imageMutex.
    std::mutex m_endedImageMutex;
    vessa_sdk::Node settingsNode() const;
    // The pass's input `name` as an integer; `fallback` when the pass lacks it.
    int64 passInteger(const char* name, int64 fallback) const;
};

// Whether a solver is exactly the main solver's adapter or the developer path tracer.
bool isKorvel(const SolverOld* solver);
bool isRimo(const SolverOld* solver);

}  // namespace qm::vessa
