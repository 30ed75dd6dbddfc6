// Arbitrary bytes as a scene file of the text format, loaded into an engine, rendered by a test
// solver in a render world that holds nothing, stopped, and the engine let go. Any crash, hang or
// sanitizer report is a bug; so is an engine still alive once its last handle has gone.
#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "core/testing/vessa_test_support.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "sdk/api/engine.h"

namespace engine_fuzz {

namespace {

using namespace qm::vessa;
using namespace qm::vessa::testing;

// The doubles every input renders with, registered for the whole run.
struct Doubles {
    SolverLog log;
    ScopedRenderWorldMaker world{[](RenderScene&) { return std::make_unique<WorldDouble>(); }};
    ScopedSolverMaker korvel{SolverKind::Korvel, maker()};
    ScopedSolverMaker rimo{SolverKind::Rimo, maker()};

    SolverMaker maker() {
        return [this](bool, qm::vessa_sdk::Node, qm::vessa_sdk::Node pass) {
            return std::make_unique<SequenceSolver>(pass, Behaviour::Ends, log);
        };
    }
};

const std::string& inputPath() {
    static const std::string* path = new std::string(vessa_fuzz::workFolder() + "/input.vsa");
    return *path;
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    // Node definitions of the user's own folder would make the run depend on the machine.
    ::setenv("VESSA_USER_DIR", vessa_fuzz::workFolder().c_str(), 1);
    ::setenv("VESSA_NODES_DIR", vessa_fuzz::workFolder().c_str(), 1);
    static Doubles* doubles = new Doubles();
    (void)doubles;
    return 0;
}

int run(const uint8_t* data, size_t size) {
    vessa_fuzz::writeInput(inputPath(), data, size);
    {
        qm::vessa_sdk::Engine engine;
        if (engine.loadScene(inputPath().c_str()) && engine.start()) {
            // The test solver ends after a few samples; the stop then finds a render that has
            // run, or ends one that has not.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (!engine.stopped() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        engine.stop(true, false);
    }
    vessa_fuzz::check(qm::vessa_sdk::Engine::instanceCount() == 0);
    return 0;
}

}  // namespace engine_fuzz

VESSA_FUZZ_TARGET(engine_fuzz, engine_fuzz::initialize, engine_fuzz::run);
