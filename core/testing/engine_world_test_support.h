// The engine's own render world behind the public engine, with doubles of what the subsystems
// around it would give it: every material class (emitters for the emitter classes), the
// environments, the film and the BSDF tables, and a solver that idles until it is stopped and
// counts its starts. For tests and benchmarks that edit a host's scene and look at the world the
// engine made of it.
#pragma once

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/engine/engine_render_world.h"
#include "core/testing/camera_test_support.h"
#include "core/testing/environment_test_support.h"
#include "core/testing/vessa_test_support.h"
#include "core/world/bsdf_tables.h"

namespace qm::vessa::testing {

struct EngineWorldDoubles {
    ScopedBsdfTableBuilder tables{[] { return true; }};
    std::vector<std::unique_ptr<ScopedMaterialMaker>> materials;
    std::vector<std::unique_ptr<ScopedEnvironmentMaker>> environments;
    ScopedSensorUpdater film{filmFromNodes()};
    SolverLog solverLog;
    ScopedSolverMaker korvel{
        SolverKind::Korvel, [this](bool, vessa_sdk::Node, vessa_sdk::Node pass) {
            return std::make_unique<SequenceSolver>(pass, Behaviour::Idles, solverLog);
        }};
    // The world of the engine's last render context.
    EngineRenderWorld* world = nullptr;
    ScopedRenderWorldMaker worldMaker{[this](RenderScene& context) {
        auto made = std::make_unique<EngineRenderWorld>(context);
        world = made.get();
        return made;
    }};

    EngineWorldDoubles() {
        for (uint64 k = 0; k <= uint64(MaterialClass::Shadow); ++k) {
            const MaterialClass made = MaterialClass(k);
            const bool emits =
                made >= MaterialClass::EmitterArea && made <= MaterialClass::EmitterIes;
            MaterialMaker maker;
            maker.make = [made, emits](const vessa_sdk::Node&) -> std::unique_ptr<Material> {
                if (emits) return std::make_unique<EmitterDouble>(made);
                return std::make_unique<MaterialDouble>(made);
            };
            maker.update = [](Material&, const MaterialUpdate&) { return true; };
            materials.push_back(std::make_unique<ScopedMaterialMaker>(made, std::move(maker)));
        }
        registerEnvironmentDoubles(environments);
    }

    uint64 solverStarts() { return solverLog.read(solverLog.runs).size(); }
    // Whether the solver started again after `starts` starts within a minute: the engine's
    // start returns to it once the world is built and the space partition committed.
    bool startedAfter(uint64 starts) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (solverStarts() <= starts && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        return solverStarts() > starts;
    }
    Scene& scene() { return world->scene(); }
};

}  // namespace qm::vessa::testing
