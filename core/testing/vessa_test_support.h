// Doubles for the tests of the engine core: a render world and a space partition that follow a
// script, solvers that end, fail or render until stopped, and a fixture that registers their
// makers around a core of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/waitable_flag.h"
#include "core/solver/solver_makers.h"
#include "core/testing/solver_test_support.h"
#include "core/vessa/vessa.h"
#include "core/world/render_world.h"

namespace qm::vessa::testing {

// ---- The space partition ----
struct PartitionDouble : SpacePartition {
    ObserverSystem list;
    std::atomic<int> builds{0};
    std::atomic<bool> building{false};
    std::atomic<bool> cancelled{false};
    // The values `progress` answers in turn; the build ends after the last one, or is cancelled
    // when `cancelAtEnd`. An empty script with `neverEnds` builds until the test ends it.
    std::vector<float> script;
    bool cancelAtEnd = false;
    bool neverEnds = false;
    mutable std::atomic<uint64> step{0};

    void build(RenderScene&) override {
        ++builds;
        step = 0;
        cancelled = false;
        building = neverEnds || !script.empty();
    }
    bool isBuilding() const override { return building; }
    bool cancelRequested() const override { return cancelled; }
    float progress() const override {
        if (script.empty()) return 0.0f;
        const uint64 at = step++;
        if (at + 1 >= script.size()) {
            if (cancelAtEnd)
                const_cast<PartitionDouble*>(this)->cancelled = true;
            else
                const_cast<PartitionDouble*>(this)->building = false;
        }
        return script[std::min<uint64>(at, script.size() - 1)];
    }
    ObserverSystem& observers() override { return list; }
};

// ---- The render world ----
struct WorldDouble : RenderWorld {
    CameraDouble camera;
    PartitionDouble* partition = nullptr;
    std::atomic<int> builds{0};
    bool buildSucceeds = true;
    bool asksForPartition = false;
    bool hasGround = true;
    int groundStorage[2] = {};

    bool build(UpdateFlags, bool& partitionNeeded) override {
        ++builds;
        partitionNeeded = asksForPartition;
        return buildSucceeds;
    }
    bool prepare(uint64, bool) override { return true; }
    // Called at the start of each update, when set.
    std::function<void()> duringUpdate;
    bool update(UpdateFlags& flags, bool full, const Moves& moves) override {
        if (duringUpdate) duringUpdate();
        const std::lock_guard lock(updatesMutex);
        updates.push_back({flags, full, moves.nodes, moves.alone});
        return updateSucceeds;
    }
    struct Update {
        UpdateFlags flags;
        bool full = false;
        vessa_sdk::NodeVector moved;
        bool movesAlone = false;
    };
    std::vector<Update> updatesSoFar() {
        const std::lock_guard lock(updatesMutex);
        return updates;
    }
    std::mutex updatesMutex;
    std::vector<Update> updates;
    std::atomic<bool> updateSucceeds{true};
    void clear() override {}
    CameraView* currentCamera() override { return &camera; }
    SpacePartition* spacePartition() override { return partition; }
    Surface* groundSurface() override {
        return hasGround ? reinterpret_cast<Surface*>(&groundStorage[0]) : nullptr;
    }
    Instance* groundInstance() override {
        return hasGround ? reinterpret_cast<Instance*>(&groundStorage[1]) : nullptr;
    }
    const ClipPlanes* clipPlanes() override { return nullptr; }
};

// A maker of render-world doubles over `partition`.
inline RenderWorldMaker worldDoublesOver(PartitionDouble& partition) {
    return [&partition](RenderScene&) {
        auto world = std::make_unique<WorldDouble>();
        world->partition = &partition;
        return world;
    };
}

// ---- Solvers ----
// WaitsForStop renders sample after sample until stopped; Idles renders nothing and sleeps until
// a stop or abort request.
enum class Behaviour { Ends, Fails, WaitsForStop, Idles };

// What the solvers of a test did, in order, across threads.
struct SolverLog {
    std::mutex mutex;
    std::vector<std::string> runs;
    std::vector<std::string> made;

    void add(std::vector<std::string>& list, std::string entry) {
        const std::lock_guard lock(mutex);
        list.push_back(std::move(entry));
    }
    std::vector<std::string> read(const std::vector<std::string>& list) {
        const std::lock_guard lock(mutex);
        return list;
    }
};

class SequenceSolver : public TestSolver {
public:
    SequenceSolver(vessa_sdk::Node pass, Behaviour behaviour, SolverLog& log)
        : TestSolver(pass, std::make_unique<VsiDouble>(), false),
          m_behaviour(behaviour),
          m_log(log) {
        renderOnThread = true;
        sampleTarget = behaviour == Behaviour::Ends ? 3 : kNoLimit;
    }

    bool setOptionHook(const SolverOption& option) override {
        options.push_back(std::string(option.key.buf()) + "=" + option.value.buf());
        return TestSolver::setOptionHook(option);
    }
    void start() override {
        m_log.add(m_log.runs, pass.name().buf());
        finish();
        // Called by the sequencer thread, through run.
        runThread = pid_t(::gettid());
        if (m_behaviour == Behaviour::Idles) return idle();
        if (m_behaviour != Behaviour::Fails) return TestSolver::start();
        notifyStart();
        thread = std::thread([this] {
            failed = true;
            notifyEnd();
        });
    }

    std::vector<std::string> options;
    // The thread that ran the solver last.
    std::atomic<pid_t> runThread{0};

private:
    // Hears the requests the solver receives, so that an idle render can sleep until one comes.
    struct RequestListener : VessaObserver {
        WaitableFlag heard;
        void onStart(String) override {}
        void onStatus(String, String) override {}
        void onError(String, String) override {}
        void onProgress(String, vessa_sdk::Progress) override {}
        void onImage(String, vessa_sdk::Image) override {}
        void onStopRequest(String) override { heard = true; }
        void onAbortRequest(String) override { heard = true; }
        void onEnd(String) override {}
        void doEvents() override {}
    };

    void idle() {
        notifyStart();
        m_listener.heard = false;
        observers.subscribe(&m_listener);
        // A request raises its flag before it tells the observers: one that came before the
        // listener shows here.
        if (stopping || aborting) m_listener.heard = true;
        thread = std::thread([this] {
            m_listener.heard.waitFor(true);
            stoppedByRequest = stopping && !aborting;
            aborted = aborting.load();
            notifyEnd();
        });
    }

    Behaviour m_behaviour;
    SolverLog& m_log;
    RequestListener m_listener;
};

// A core over a render scene, with the world, partition and solver makers registered. Passes get
// the behaviour of `behaviours` (by name; `Ends` when absent).
struct VessaFixture : SolverFixture {
    PartitionDouble partition;
    WorldDouble* world = nullptr;
    SolverLog log;
    std::map<std::string, Behaviour> behaviours;
    std::unique_ptr<ScopedRenderWorldMaker> worldMaker;
    std::unique_ptr<ScopedSolverMaker> korvelMaker;
    std::unique_ptr<ScopedSolverMaker> rimoMaker;
    std::unique_ptr<Vessa> core;

    void SetUp() override {
        SolverFixture::SetUp();
        worldMaker = std::make_unique<ScopedRenderWorldMaker>([this](RenderScene&) {
            auto made = std::make_unique<WorldDouble>();
            made->partition = &partition;
            world = made.get();
            return made;
        });
        korvelMaker = std::make_unique<ScopedSolverMaker>(SolverKind::Korvel, maker("korvel"));
        rimoMaker = std::make_unique<ScopedSolverMaker>(SolverKind::Rimo, maker("pendra"));
        core = std::make_unique<Vessa>();
        ASSERT_TRUE(core->context()->setSdkScene(scene));
    }
    void TearDown() override {
        core.reset();
        rimoMaker.reset();
        korvelMaker.reset();
        worldMaker.reset();
    }

    SolverMaker maker(std::string kind) {
        return [this, kind](bool interactive, vessa_sdk::Node, vessa_sdk::Node pass) {
            const std::string name = pass.name().buf();
            log.add(log.made, kind + (interactive ? " ipr " : " ") + name);
            const auto found = behaviours.find(name);
            return std::make_unique<SequenceSolver>(
                pass, found == behaviours.end() ? Behaviour::Ends : found->second, log);
        };
    }
    // The render copy's node of a pass of the test's scene.
    vessa_sdk::Node copyOf(const vessa_sdk::Node& pass) {
        return core->context()->sdkScene().findNode(pass.name());
    }
    SequenceSolver* solverOf(const vessa_sdk::Node& pass) {
        return static_cast<SequenceSolver*>(core->findSolver(pass.name()));
    }
    // Waits until the core's sequence has ended; false after thirty seconds.
    bool waitForEnd() {
        return waitFor([&] { return core->isDone(); });
    }
};

}  // namespace qm::vessa::testing
