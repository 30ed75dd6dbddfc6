// Doubles for the tests of the main solver: an owner of the solver as the engine's adapter will
// own it (a per-pass solver that builds it and stores itself in it), a tone mapper that passes
// colours through, and a fixture that prepares the owned solver for frames of its choosing.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/solver/solver_old.h"
#include "core/solvers/korvel/solver.h"
#include "core/testing/solver_test_support.h"
#include "sdk/testing/render_scene_test_support.h"

namespace qm::vessa::testing {

struct IdentityToneMap {
    math::Vec3f operator()(const math::Vec3f& xyz) const { return xyz; }
};

class KorvelOwner final : public SolverOld {
public:
    KorvelOwner(bool interactive, vessa_sdk::Node settings, vessa_sdk::Node passNode)
        : SolverOld(passNode, std::make_unique<VsiDouble>(), testClock),
          solver(std::make_unique<korvel::cpu::Solver>(interactive, settings, passNode)) {
        this->interactive = interactive;
        solver->owner = this;
    }

    bool supportsVsi() const override { return false; }
    bool setOptionHook(const SolverOption&) override { return false; }
    void setThreadCount(uint32 count) override { threadCount = count; }
    void start() override {
        notifyStart();
        solver->render();
    }

    std::unique_ptr<korvel::cpu::Solver> solver;
};

// A solver of the scene's beauty pass, owned as the engine's adapter owns it, and the frames
// its preparation is given: the full image as the region, no Live Lights groups.
struct KorvelSolverFixture : vessa_sdk::testing::RenderSceneFixture {
    std::unique_ptr<KorvelOwner> owner;

    korvel::cpu::Solver& solver(bool interactive = false) {
        owner = std::make_unique<KorvelOwner>(interactive, settings, beauty);
        return *owner->solver;
    }
    // The groups of a new Live Lights node, each of multiplier 1, its definition added first.
    std::vector<vessa_sdk::Input> liveLightGroups(uint32 count) {
        EXPECT_TRUE(scene.parseDefs(R"({"liveLights": {"inputs": {"groups": {"type": "object[]",
            "inputs": {"multiplier": {"type": "real", "value": 1}}}}}})"));
        vessa_sdk::Node live = scene.createNode("liveLights", "Live");
        std::vector<vessa_sdk::Input> groups;
        for (uint32 i = 0; i < count; ++i) groups.push_back(live.input("groups").appendElement());
        return groups;
    }
    static korvel::cpu::FrameSetup frame(uint32 width, uint32 height, uint32 threads) {
        korvel::cpu::FrameSetup f;
        f.resolution = {width, height};
        f.regionSize = f.resolution;
        f.threadCount = threads;
        return f;
    }
};

}  // namespace qm::vessa::testing
