#include "core/solvers/korvel/korvel_cpu_dummy.h"

#include <mutex>
#include <thread>

#include "core/engine/engine_render_world.h"
#include "core/image/output_file.h"
#include "core/solver/solver_makers.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"
#include "sdk/api/image.h"

namespace qm::vessa::korvel::cpu {

namespace {

const ScopedSolverMaker g_korvel(SolverKind::Korvel, [](bool interactive, vessa_sdk::Node settings,
                                                        vessa_sdk::Node pass) {
    return std::make_unique<KorvelCpuDummy>(interactive, settings, pass);
});

}  // namespace

KorvelCpuDummy::KorvelCpuDummy(bool interactive, vessa_sdk::Node settings, vessa_sdk::Node passNode)
    : SolverOld(passNode), solver(std::make_unique<Solver>(interactive, settings, passNode)) {
    this->interactive = interactive;
    solver->owner = this;
}

KorvelCpuDummy::~KorvelCpuDummy() {
    joinRenderThread();
    solver.reset();
}

void KorvelCpuDummy::joinRenderThread() {
    if (!thread.joinable()) return;
    // A render that ends its own pass (its last notification deleted the owner) cannot wait for
    // itself; its thread is on its way out.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

void KorvelCpuDummy::start() {
    notifyStart();
    logDevInfo("KORVEL CPU START (%d threads)", int(threadCount));
    joinRenderThread();
    solver->world = engineSceneOf(renderContext);
    thread = std::thread([this] { solver->render(); });
}

void KorvelCpuDummy::updateImage(bool final, bool denoise) {
    RegionPool& pool = solver->sampleImage.pool();
    solver->mergeIlluminances(pool);
    solver->generateImageDefault(
        pool, final ? Solver::GenerateMode::Final : Solver::GenerateMode::Preview, denoise);
    notify(String());
}

bool KorvelCpuDummy::writeImage(vessa_sdk::Node passNode, const String& path, uint64 bitDepth,
                                const String& colorSpace, const ImageFloat* image) {
    if (image) {
        logError("Cannot write '%s': the main solver writes only its own image.", path.buf());
        return false;
    }
    Vsi& vsi = solver->sampleImage;
    if (passNode.isTypeOf("beautyPass")) {
        // The image last generated is the display's, clamped to 1: a deeper file would lose the
        // light above it. It is generated unclamped for the file, then as the display's again.
        // The depth is the one the file is written at: an 8-bit EXR is written as half.
        if (fileBitDepth(path, bitDepth) <= 8)
            return vsi.writeImages(passNode, path, bitDepth, colorSpace, nullptr);
        RegionPool& pool = vsi.pool();
        solver->generateImageDefault(pool, Solver::GenerateMode::FinalFloat,
                                     solver->denoiseFlag(true));
        const bool written = vsi.writeImages(passNode, path, bitDepth, colorSpace, nullptr);
        solver->generateImageDefault(pool, Solver::GenerateMode::Final, solver->denoiseFlag(true));
        return written;
    }
    if (!solver->writePass(passNode, this->colorSpace(), vsi)) return false;
    notify(passNode.name());
    return vsi.writeImages(passNode, path, bitDepth, colorSpace, nullptr);
}

}  // namespace qm::vessa::korvel::cpu
