// Resuming a beauty pass from its sample-image files, and tidying them when the solver goes
// away. Only files whose header reads as a sample-image file are ever moved or removed: the
// paths come from the user's output settings and may name anything.
#include "core/solver/solver_old.h"
#include "corelib/dev_switches.h"
#include "corelib/file_system.h"
#include "corelib/log.h"
#include "sdk/api/input_handle.h"
#include "sdk/files/vsi_header.h"

namespace qm::vessa {

namespace {

// One of a pass's two sample-image files as found on disk.
struct VsiFile {
    String path;
    vessa_sdk::impl::VsiHeader header;
    bool exists = false;
    bool reads = false;      // its header reads as a sample-image file
    bool resumable = false;  // and the pass may resume from it

    VsiFile(const String& at, const vessa_sdk::Node& pass, uint64 sceneHash) : path(at) {
        exists = fs::exists(path);
        reads = exists && header.read(path, nullptr);
        resumable = reads && header.checkResume(
                                 const_cast<vessa_sdk::interfaces::INode*>(pass.impl()), sceneHash);
    }
};

}  // namespace

void SolverOld::prepareResume(uint64 hashOfScene) {
    vsi->updateFromScene(vessa_sdk::Scene(nullptr));
    sceneHash = 0;
    resumeVsiPath = String();
    resumed = false;
    totalSamples = resumedSamples = resumedSeconds = hostResumedSeconds = 0;
    vsi->startSamplesPerPixel = 0;
    if (isDevMode() || hashOfScene == 0 || !supportsVsi() || !pass.isTypeOf("beautyPass")) return;

    vsi->updateFromScene(scene);
    sceneHash = hashOfScene;
    isBeautyPass = true;
    allocateVsiBuffers(false);
    const String mode = pass.hasInput("resume", vessa_sdk::AttrType_String)
                            ? pass.input("resume").asString()
                            : String();
    const bool byName = mode.compareNoCase(String("byName")) == 0;
    const bool disabled = mode.compareNoCase(String("disabled")) == 0;

    const VsiFile main(scene.vsiPath(pass), pass, hashOfScene);
    const VsiFile temp(scene.vsiTempPath(pass), pass, hashOfScene);
    const VsiFile* chosen = nullptr;
    if (main.resumable && temp.resumable)
        chosen = main.header.iterations > temp.header.iterations ? &main : &temp;
    else if (main.resumable)
        chosen = &main;
    else if (temp.resumable)
        chosen = &temp;
    if (!chosen) {
        // Nothing to resume: the saves of this render go to the file it would best replace.
        if (!main.exists)
            resumeVsiPath = main.path;
        else if (!temp.exists)
            resumeVsiPath = temp.path;
        else
            resumeVsiPath = main.header.iterations < temp.header.iterations ? main.path : temp.path;
        return;
    }
    resumeVsiPath = chosen->path;
    if (disabled) return;

    String error;
    resumed = vsi->load(chosen->header, resumeVsiPath, hashOfScene, byName, error);
    if (!resumed) {
        if (!error.isEmpty()) logError("VSI: %s", error.buf());
        return;
    }
    totalSamples = resumedSamples = vsi->totalSamples();
    resumedSeconds = vsi->hostSamples(hostId, hostResumedSeconds);
    vsi->startSamplesPerPixel = vsi->samplesPerPixel();
    generateImages(false, false);
    logInfo("Resume VSI: %s [%llu %llu]", resumeVsiPath.buf(),
            (unsigned long long)chosen->header.iterations,
            (unsigned long long)chosen->header.sceneHash);
}

void SolverOld::finalizeVsiFiles() {
    // Only a render that prepared a resume of its own owns these files.
    if (interactive || isDevMode() || sceneHash == 0 || !supportsVsi() ||
        !pass.isTypeOf("beautyPass"))
        return;
    const VsiFile temp(scene.vsiTempPath(pass), pass, sceneHash);
    if (!temp.reads) {
        if (temp.exists) logWarning("Not a sample-image file, left untouched: %s", temp.path.buf());
        return;
    }
    const VsiFile main(scene.vsiPath(pass), pass, sceneHash);
    const bool tempIsBetter = temp.resumable && (!main.resumable || !fs::isFile(main.path) ||
                                                 main.header.iterations < temp.header.iterations);
    if (!tempIsBetter) {
        fs::rmFile(temp.path);
        return;
    }
    if (main.exists && !main.reads) {
        logWarning("Not a sample-image file, left untouched: %s", main.path.buf());
        return;
    }
    // The replaced file is kept beside it.
    if (main.exists && fs::Frename(main.path, main.path + ".bak") != 0) {
        logError("Cannot keep %s as %s.bak; %s left in place.", main.path.buf(), main.path.buf(),
                 temp.path.buf());
        return;
    }
    fs::moveFile(temp.path, main.path);
}

}  // namespace qm::vessa
