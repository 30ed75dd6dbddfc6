#pragma once

#include <memory>

#include "core/solver/solver_old.h"
#include "core/solvers/korvel/solver.h"
#include "corelib/string.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa::korvel::cpu {

// The per-pass solver the engine core sees for the main path tracer: it owns the main solver,
// runs its render on a thread of its own, hands its images to the pass's observers and writes
// the beauty and extra-pass files. The library registers it as the main solver's maker.
class KorvelCpuDummy final : public SolverOld {
public:
    KorvelCpuDummy(bool interactive, vessa_sdk::Node settings, vessa_sdk::Node passNode);
    // The render thread ends before the main solver goes: it may still be writing images.
    ~KorvelCpuDummy() override;

    bool supportsVsi() const override { return false; }
    void updateImage(bool final, bool denoise) override;
    // A "beautyPass" writes the main solver's image; an extra pass it renders is generated and
    // sent to the observers under its own name first. False for a pass it does not render, and
    // for an image record: the main solver writes only its own accumulation.
    bool writeImage(vessa_sdk::Node pass, const String& path, uint64 bitDepth,
                    const String& colorSpace, const ImageFloat* image) override;
    bool setOptionHook(const SolverOption&) override { return false; }
    void setThreadCount(uint32) override {}
    // Tells the start, lets the previous render of this pass end, then renders on a new thread.
    void start() override;

    // Sends the main solver's image to the observers under `passName` (the pass's own name when
    // empty): the render region when it crops the frame, the empty region for the full frame.
    void notify(const String& passName) { solver->publishImage(passName); }

    std::unique_ptr<Solver> solver;

private:
    void joinRenderThread();
};

}  // namespace qm::vessa::korvel::cpu
