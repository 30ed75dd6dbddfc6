// Doubles for the tests of the per-pass solver base: a clock the test advances, a sample-image
// object, a camera and a render context that record what the solver asks of them, an observer
// that records what it hears, and a solver that renders on its own thread until told to stop.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/solver/solver_old.h"
#include "corelib/math_colors.h"
#include "sdk/files/vsi_header.h"
#include "sdk/testing/render_scene_test_support.h"

namespace qm::vessa::testing {

// ---- A clock of the performance counter's ticks that only tests move ----
inline std::atomic<int64>& testTicks() {
    static std::atomic<int64> ticks{1};
    return ticks;
}
inline int64 testClock() {
    return testTicks().load();
}
inline void advanceSeconds(double seconds) {
    testTicks() += int64(seconds * double(kPerformanceCounterFrequency));
}

// ---- The sample-image object ----
struct VsiDouble : VsiOld {
    mutable std::mutex mutex;
    bool imagesValid = true;
    bool loadSucceeds = true;
    uint64 loadedTotal = 0;
    uint64 loadedSeconds = 0;
    uint64 loadedHostSeconds = 0;
    uint32 loadedSamplesPerPixel = 0;
    // What was asked, in order: "allocate", "generate", "load <path>", "write <path> ...".
    std::vector<std::string> calls;
    math::RgbaT<unsigned char> rgba8[4] = {};
    math::RgbT<float> rgbf[4] = {};

    void record(std::string call) {
        const std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> recorded() const {
        const std::lock_guard lock(mutex);
        return calls;
    }
    // The recorded calls that begin with `prefix`.
    std::vector<std::string> recorded(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& call : recorded())
            if (call.rfind(prefix, 0) == 0) out.push_back(call);
        return out;
    }

    bool allocate(math::Vec2u size, float, VsiOldOwner*) override {
        record("allocate " + std::to_string(size.x) + "x" + std::to_string(size.y));
        return true;
    }
    bool allocateImageBuffers(math::Vec2u) override {
        record("allocate border");
        return true;
    }
    bool allocateImageBuffersNoBorder(math::Vec2u) override {
        record("allocate no border");
        return true;
    }
    // Called within each generation, when set.
    std::function<void()> whileGenerating;
    bool generateImages(bool useGpu, const String& space, Sensor&, float strength, bool final,
                        bool denoise) override {
        if (whileGenerating) whileGenerating();
        record("generate gpu=" + std::to_string(useGpu) + " " + space.buf() +
               " strength=" + std::to_string(strength) + " final=" + std::to_string(final) +
               " denoise=" + std::to_string(denoise));
        return true;
    }
    void readPostEffects() override {}
    vessa_sdk::Image makeSdkImage(const math::RegionT<unsigned>* region) override {
        if (!imagesValid) return vessa_sdk::Image();
        if (!region) return vessa_sdk::Image(2, 2, rgba8, rgbf);
        const math::RegionT<int> part(
            math::VecT<2, int>(int(region->size.x), int(region->size.y)),
            math::VecT<2, int>(int(region->offset.x), int(region->offset.y)));
        return vessa_sdk::Image(2, 2, part, rgba8, rgbf);
    }
    // Called within each write, when set.
    std::function<void()> whileWriting;
    bool writeImages(const String& path, uint64 depth, const String& space,
                     const ImageFloat*) override {
        if (whileWriting) whileWriting();
        record("write " + std::string(path.buf()) + " " + std::to_string(depth) + " " +
               space.buf());
        return true;
    }
    bool save(vessa_sdk::Node, const String& path, uint64, uint64, String&) override {
        record("save " + std::string(path.buf()));
        return true;
    }
    bool load(const vessa_sdk::impl::VsiHeader&, const String& path, uint64, bool force,
              String& error) override {
        record("load " + std::string(path.buf()) + (force ? " forced" : ""));
        if (!loadSucceeds) error = "broken samples";
        return loadSucceeds;
    }
    uint64 totalSamples() const override { return loadedTotal; }
    uint64 hostSamples(uint64, uint64& thisHost) const override {
        thisHost = loadedHostSeconds;
        return loadedSeconds;
    }
    uint32 samplesPerPixel() const override { return loadedSamplesPerPixel; }
    void updateFromScene(vessa_sdk::Scene) override {}
};

// ---- The camera and the render context ----
struct CameraDouble : CameraView, Sensor {
    math::Vec2u size{64, 64};
    math::RegionT<unsigned> region{math::Vec2u(64, 64), math::Vec2u(0, 0)};

    math::Vec2u resolution() const override { return size; }
    math::RegionT<unsigned> renderRegion() const override { return region; }
    Sensor& sensor() override { return *this; }
    float sensorSharpness() const override { return 0.5f; }
    vessa_sdk::Node sensorNode() const override { return vessa_sdk::Node(); }
    void readTonemapping(vessa_sdk::Node) override {}
    void setSize(unsigned width, unsigned height) {
        size = math::Vec2u(width, height);
        region = math::RegionT<unsigned>(size, math::Vec2u(0, 0));
    }
};

struct ContextDouble : RenderContext {
    vessa_sdk::Scene scene{nullptr};
    CameraDouble* camera = nullptr;
    vessa_sdk::Scene sdkScene() override { return scene; }
    CameraView* currentCamera() override { return camera; }
};

// ---- An observer that keeps what it hears as text ----
struct RecordingObserver : VessaObserver {
    mutable std::mutex mutex;
    std::vector<std::string> events;
    std::vector<vessa_sdk::Progress> progress;
    std::vector<vessa_sdk::Image> images;

    void add(const char* what, const String& pass) {
        const std::lock_guard lock(mutex);
        events.push_back(std::string(what) + " " + pass.buf());
    }
    std::vector<std::string> seen() const {
        const std::lock_guard lock(mutex);
        return events;
    }
    uint64 count(const std::string& event) const {
        uint64 n = 0;
        for (const std::string& e : seen()) n += e == event;
        return n;
    }
    std::vector<vessa_sdk::Progress> progressSeen() const {
        const std::lock_guard lock(mutex);
        return progress;
    }

    void onStart(String pass) override { add("start", pass); }
    void onStatus(String pass, String) override { add("status", pass); }
    void onError(String pass, String) override { add("error", pass); }
    void onProgress(String pass, vessa_sdk::Progress p) override {
        add("progress", pass);
        const std::lock_guard lock(mutex);
        progress.push_back(p);
    }
    void onImage(String pass, vessa_sdk::Image image) override {
        add("image", pass);
        const std::lock_guard lock(mutex);
        images.push_back(image);
    }
    void onStopRequest(String pass) override { add("stopRequest", pass); }
    void onAbortRequest(String pass) override { add("abortRequest", pass); }
    void onEnd(String pass) override { add("end", pass); }
    void doEvents() override {}
};

// ---- A solver that renders one sample per pixel per step on its own thread ----
class TestSolver : public SolverOld {
public:
    TestSolver(vessa_sdk::Node pass, std::unique_ptr<VsiOld> sampleImage, bool vsiSupported)
        : SolverOld(pass, std::move(sampleImage), testClock), m_supportsVsi(vsiSupported) {}
    ~TestSolver() override {
        if (thread.joinable()) thread.join();
    }

    // The sample image, when the solver was made with the double.
    VsiDouble& vsiDouble() { return dynamic_cast<VsiDouble&>(*vsi); }

    bool supportsVsi() const override { return m_supportsVsi; }
    // A key of its own: "hookKey" is consumed.
    bool setOptionHook(const SolverOption& option) override {
        if (option.key != "hookKey") return false;
        hookValue = option.value;
        return true;
    }
    void setThreadCount(uint32 count) override { threadsAsked = count; }
    void start() override {
        notifyStart();
        renderTimer.restart();
        if (!renderOnThread) return;
        thread = std::thread([this] {
            while (!stopping && !aborting && samplesPerPixel < sampleTarget) {
                ++samplesPerPixel;
                showProgress();
                updateImage(false, false);
                std::this_thread::yield();
            }
            stoppedByRequest = stopping && !aborting;
            aborted = aborting.load();
            notifyEnd();
        });
    }
    // Waits for the render thread to end.
    void finish() {
        if (thread.joinable()) thread.join();
    }

    String hookValue;
    uint32 threadsAsked = 0;
    bool renderOnThread = false;
    uint32 sampleTarget = kNoLimit;

private:
    bool m_supportsVsi;
};

// A render scene and a solver of its beauty pass, bound to a context double.
struct SolverFixture : vessa_sdk::testing::RenderSceneFixture {
    CameraDouble cameraDouble;
    ContextDouble context;
    RecordingObserver observer;
    std::unique_ptr<TestSolver> solver;

    void SetUp() override {
        RenderSceneFixture::SetUp();
        context.scene = scene;
        context.camera = &cameraDouble;
        solver = makeSolver(beauty, true);
    }
    std::unique_ptr<TestSolver> makeSolver(vessa_sdk::Node pass, bool vsiSupported) {
        auto made = std::make_unique<TestSolver>(pass, std::make_unique<VsiDouble>(), vsiSupported);
        made->observers.subscribe(&observer);
        return made;
    }
    void setOption(const char* key, const char* value) {
        solver->setOption({vessa_sdk::Node(), String(key), String(value)});
    }
    // Polls until `done` holds; false after thirty seconds, a bound no sound run comes near
    // even on two busy processors under a sanitizer.
    template <class Condition>
    static bool waitFor(Condition&& done) {
        for (int i = 0; i < 30000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
};

}  // namespace qm::vessa::testing
