// A recording host observer of the SDK engine, and the way to reach an engine's implementation
// from a test.
#pragma once

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/sdk_engine/sdk_engine.h"
#include "sdk/api/engine.h"
#include "sdk/api/scene_observer.h"

namespace qm::vessa_sdk::testing {

inline impl::Engine& implOf(Engine& engine) {
    return *static_cast<impl::Engine*>(engine.impl());
}

// Waits up to ten seconds for `done`.
inline bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 10000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// Counts the nodes added to the scenes it observes.
struct AddedNodes : SceneObserver {
    std::atomic<int> added{0};
    void onNodeAdded(Node) override { ++added; }
};

// The threads of the process.
inline int taskCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

// Pixels of one colour (red `red`) and the image over them.
struct TestPicture {
    std::vector<math::RgbaT<unsigned char>> rgba;
    std::vector<math::RgbT<float>> rgb;
    Image image;

    TestPicture(uint64 width, uint64 height, unsigned char red,
                math::RegionT<int> region = math::RegionT<int>())
        : rgba(width * height, math::RgbaT<unsigned char>(red, 0, 0, 255)),
          rgb(width * height, math::RgbT<float>(red / 255.0f, 0, 0)),
          image(width, height, region, rgba.data(), rgb.data()) {}
};

// Records every call as "<operation> <pass>" (with the text for status and error, and the size
// and first red value for an image); `hook` runs after each record, on the calling thread.
struct HostRecorder : EngineObserver {
    mutable std::mutex mutex;
    std::vector<std::string> calls;
    std::function<void(const std::string&)> hook;

    void add(std::string call) {
        {
            std::lock_guard lock(mutex);
            calls.push_back(call);
        }
        if (hook) hook(call);
    }
    std::vector<std::string> seen() const {
        std::lock_guard lock(mutex);
        return calls;
    }
    void onSceneLoaded(Scene) override { add("sceneLoaded"); }
    void onSceneUnloaded(Scene) override { add("sceneUnloaded"); }
    void onStarting() override { add("starting"); }
    void onStarted(String pass) override { add("started " + std::string(pass.buf())); }
    void onStatus(String pass, String status) override {
        add("status " + std::string(pass.buf()) + " " + status.buf());
    }
    void onError(String pass, String message) override {
        add("error " + std::string(pass.buf()) + " " + message.buf());
    }
    void onProgress(String pass, Progress) override { add("progress " + std::string(pass.buf())); }
    void onImage(String pass, Image image) override {
        const math::RegionT<int> region = image.region();
        add("image " + std::string(pass.buf()) + " " + std::to_string(image.width()) + "x" +
            std::to_string(image.height()) + " r" + std::to_string(image.rgba8()[0].r) + " at " +
            std::to_string(region.offset.x) + "," + std::to_string(region.offset.y));
    }
    void onStopping(String pass) override { add("stopping " + std::string(pass.buf())); }
    void onStopped(String pass) override { add("stopped " + std::string(pass.buf())); }
    void doEvents() override { add("doEvents"); }
};

}  // namespace qm::vessa_sdk::testing
