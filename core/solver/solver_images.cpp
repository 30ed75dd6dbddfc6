// How a solver turns its samples into images for the observers and files for the user: the
// display image, output files (also on request while it renders), their names and when to
// save them.
#include <algorithm>

#include "core/solver/quality_levels.h"
#include "core/solver/solver_old.h"
#include "corelib/dev_switches.h"
#include "corelib/log.h"
#include "corelib/path.h"
#include "corelib/user_dirs.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {

namespace {

constexpr float kDevSaveDelaySeconds = 5.0f;
constexpr float kDevVsiSaveDelaySeconds = 60.0f;
constexpr float kVsiSaveSeconds = 1800.0f;
// One step of "saveImage" in timed mode is ten minutes, so a value of 2 means 1200 seconds.
constexpr int64 kSecondsPerSaveStep = 600;
constexpr uint64 kDefaultBitDepth = 8;

// `path` with its file name (without extension) replaced by `stem`.
String withStem(const String& path, const String& stem) {
    // The folder and the extension are kept: "/out/img.png" with the stem "clean" becomes
    // "/out/clean.png".
    return Path::join(Path::dir(path, false), stem + Path::ext(path, true));
}

String stemOf(const String& path) {
    return Path::file(path, false, false);
}

// The node's input `name` of kind `type`, or null when the node lacks it.
vessa_sdk::Input inputOf(const vessa_sdk::Node& node, const char* name, vessa_sdk::AttrType type) {
    return node && node.hasInput(name, type) ? node.input(name) : vessa_sdk::Input();
}

}  // namespace

vessa_sdk::Node SolverOld::settingsNode() const {
    return vessa_sdk::Scene(scene).settings(false);
}

int64 SolverOld::passInteger(const char* name, int64 fallback) const {
    const vessa_sdk::Input input = inputOf(pass, name, vessa_sdk::AttrType_Null);
    return input ? input.asInt() : fallback;
}

String SolverOld::colorSpace() const {
    return vessa_sdk::Scene(scene).colorSpace();
}

// An override node of type "outputPath" comes first, then the pass's own name, then the output's
// name with "_denoised". An override whose path is empty falls through to the next choice.
void SolverOld::computeOutputNames() {
    const String name = inputOf(pass, "denoisedOutputName", vessa_sdk::AttrType_String).asString();
    // Cleared first because each later step acts only on an empty path; a result from an earlier
    // call would otherwise win.
    denoisedOutputPath = String();
    const vessa_sdk::Node override(
        inputOf(pass, "denoisedOverridePath", vessa_sdk::AttrType_Node).asNode());
    if (override && override.isTypeOf("outputPath")) denoisedOutputPath = override.asPath();
    if (denoisedOutputPath.isEmpty() && !name.isEmpty())
        denoisedOutputPath = withStem(outputPath, name);
    if (denoisedOutputPath.isEmpty())
        denoisedOutputPath = withStem(outputPath, stemOf(outputPath) + "_denoised");
}

// Outside developer mode the error is logged and the paths are still made. The name "scene" with
// the suffix "_x" gives "scene/output_x.png" and "scene/output.vsi" under the output folder.
void SolverOld::computeDevOutputPath(String& imagePath, String& vsiPath, const String& name,
                                     const String& suffix, bool withSuffix) const {
    if (!isDevMode()) logError("SolverOld::computeDevOutputPath used in release mode.");
    // Without a user folder the current folder serves, never the file-system root.
    String base = fs::vessaOutputDir(true);
    if (!name.isEmpty()) base = base + "/" + name;
    base += "/output";
    // Taken before the suffix is added, so the sample-image path never carries it.
    vsiPath = base + ".vsi";
    imagePath = base;
    if (withSuffix || settings.includeRenderInfo) imagePath += suffix;
    imagePath += ".png";
}

// Returns false without writing for interactive renders. A developer path replaces the whole path,
// including the suffix just added, so the suffix is passed on again.
bool SolverOld::saveImage(bool final, const ImageFloat* image, const String& name,
                          const String& suffix) {
    if (interactive) return false;
    String path = outputPath;
    if (!suffix.isEmpty()) path = withStem(path, stemOf(path) + suffix);
    if (isDevModeO() || (isDevModeA() && path.contains(String("untitled")))) {
        String vsiPath;
        // `final` decides here whether the suffix is used: without it, and without
        // includeRenderInfo, the file is plain "output.png".
        computeDevOutputPath(path, vsiPath, name, outputSuffix(0) + suffix, final);
    }
    const vessa_sdk::Input depth = inputOf(pass, "outputDepth", vessa_sdk::AttrType_Null);
    const vessa_sdk::Input space = inputOf(pass, "colorSpace", vessa_sdk::AttrType_Null);
    return writeImage(pass, path, depth ? depth.asUInt() : kDefaultBitDepth,
                      space ? space.asString() : String("sRGB"), image);
}

bool SolverOld::writeImage(vessa_sdk::Node, const String& path, uint64 bitDepth,
                           const String& space, const ImageFloat* image) {
    return vsi->writeImages(path, bitDepth, space, image);
}

// True means either queued or written: before the end the result says nothing about the write
// itself. There is one pending request, so a later one replaces it. The two locks are taken in
// this order, ended-image lock first.
bool SolverOld::requestImageWrite(vessa_sdk::Node passNode, const String& path, uint64 bitDepth,
                                  const String& space) {
    // Held to the end of a write of the ended solver, so no sequence starts it meanwhile.
    const std::lock_guard endedLock(m_endedImageMutex);
    {
        // Decided under the lock that notifyEnd takes, so a request is either queued before the
        // end, and carried out by it, or written here.
        const std::lock_guard lock(imageMutex);
        if (!ended) {
            pendingPath = path;
            pendingBitDepth = bitDepth;
            pendingColorSpace = space;
            writeRequested = true;
            return true;
        }
    }
    // Reached only after the end, with imageMutex already released.
    return writeImage(passNode, path, bitDepth, space, nullptr);
}

void SolverOld::refreshImage() {
    // As for a write: an update of the ended solver ends before a sequence may start it.
    const std::lock_guard lock(m_endedImageMutex);
    if (!ended) {
        refreshRequested = true;
        return;
    }
    // After the end the image counts as final, so a pass that denoises only at the end is denoised
    // here too.
    updateImage(true, denoiseMode(true));
}

// The sample count is set before the images are generated and observers are told afterwards, so
// they get the image of this update. At 31 samples lastLevel becomes 10.
void SolverOld::updateImage(bool final, bool denoise) {
    vsi->readPostEffects();
    vsi->generationSamples = samplesPerPixel;
    generateImages(final, denoise);
    notifyImage();
    lastLevel = levelOfSamples(samplesPerPixel);
}

// Returns false when there is no camera. Tone mapping and scene settings are read again for each
// image.
bool SolverOld::generateImages(bool final, bool denoise) {
    if (!camera) return false;
    const bool useGpu = inputOf(settingsNode(), "useGpu", vessa_sdk::AttrType_Null).asBool();
    camera->sensor().readTonemapping(camera->sensorNode());
    vsi->updateFromScene(scene);
    float strength = 1.0f;
    if (pass.isTypeOf("beautyPass")) {
        const double percent =
            inputOf(pass, "denoiserTextureStrength", vessa_sdk::AttrType_Null).asReal();
        // The percentage becomes a fraction between 0.01 and 1: 50 gives 0.5, 250 gives 1 and 0.5
        // gives 0.01. Passes of other types keep 1.
        strength = std::clamp(float(percent * 0.01), 0.01f, 1.0f);
    }
    return vsi->generateImages(useGpu, colorSpace(), camera->sensor(), strength, final, denoise);
}

// Carries out a pending write request; the caller holds imageMutex.
void SolverOld::writePendingImage() {
    if (!pendingPath.isEmpty())
        writeImage(pass, pendingPath, pendingBitDepth, pendingColorSpace, nullptr);
    // Cleared whatever the write returned, so a request is tried once.
    pendingPath = String();
    writeRequested = false;
}

// Holds imageMutex throughout, which writePendingImage needs. Without a camera or a valid image it
// returns early and a pending write stays queued for a later image.
void SolverOld::notifyImage() {
    const std::lock_guard lock(imageMutex);
    if (!camera) return;
    const math::RegionT<unsigned> region = camera->renderRegion();
    const math::Vec2u size = camera->resolution();
    // A region covering the full resolution is passed as null; only a partial one is described to
    // the image.
    const bool whole = region.offset.x == 0 && region.offset.y == 0 && region.size.x == size.x &&
                       region.size.y == size.y;
    const vessa_sdk::Image image = vsi->makeSdkImage(whole ? nullptr : &region);
    if (!image.isValid()) return;
    observers.notify([name = pass.name(), image](VessaObserver* o) { o->onImage(name, image); });
    writePendingImage();
}

// Interactive renders follow the scene's "iprDenoise" and ignore the fallback. For a beauty pass
// "never" and "atEachUpdate" decide in any letter case, and other values, such as "atEnd", leave
// it to the caller.
bool SolverOld::denoiseMode(bool fallback) const {
    if (interactive)
        return inputOf(settingsNode(), "iprDenoise", vessa_sdk::AttrType_Null).asBool();
    if (!pass.isTypeOf("beautyPass")) return false;
    const String mode = inputOf(pass, "denoiseImage", vessa_sdk::AttrType_Null).asString();
    if (mode.compareNoCase(String("never")) == 0) return false;
    if (mode.compareNoCase(String("atEachUpdate")) == 0) return true;
    return fallback;
}

int SolverOld::imageSaveSampleCount() const {
    // Clamped while still 64-bit, so a huge input cannot wrap when narrowed to int. A level of 10
    // gives 31 samples, a missing input 0, and anything negative -1.
    return levelToSampleCount(int(std::clamp<int64>(passInteger("saveImage", 0), -1, 100)));
}

int SolverOld::vsiSaveSampleCount() const {
    return levelToSampleCount(int(std::clamp<int64>(passInteger("saveVsi", 0), -1, 100)));
}

// "saveImage" counts ten-minute steps when `timed` is set and is a quality level otherwise. In
// both modes a negative value refuses even the final save and 0 allows only that one.
bool SolverOld::shouldSaveImage(bool final, bool timed) const {
    if (aborting || interactive) return false;
    if (isDevMode() && renderTimer.seconds() < kDevSaveDelaySeconds) return false;
    if (timed) {
        const int64 seconds = passInteger("saveImage", 0) * kSecondsPerSaveStep;
        if (seconds < 0) return false;
        // Tested before `stopping`, so a stopped render still saves its final image.
        if (final) return true;
        if (stopping || seconds == 0) return false;
        return imageSaveTimer.seconds() >= float(seconds);
    }
    const int count = imageSaveSampleCount();
    if (count < 0) return false;
    if (final) return true;
    if (stopping || count == 0) return false;
    // Both limits must be reached: 31 samples satisfy level 10, but not while the next save is due
    // at 40.
    return samplesPerPixel >= uint32(count) && samplesPerPixel >= nextImageSaveSamples;
}

bool SolverOld::shouldSaveVsi(bool final) const {
    if (aborting || interactive || !supportsVsi()) return false;
    const int count = vsiSaveSampleCount();
    if (count < 0) return false;
    if (final) return !(isDevMode() && stopping && renderTimer.seconds() < kDevVsiSaveDelaySeconds);
    if (stopping || isDevMode()) return false;
    // Checked before the sample count, so the half-hourly save also happens at level 0 and does
    // not wait for nextVsiSaveSamples.
    if (vsiSaveTimer.seconds() > kVsiSaveSeconds) return true;
    return count != 0 && samplesPerPixel >= uint32(count) && samplesPerPixel >= nextVsiSaveSamples;
}

bool SolverOld::allocateVsiBuffers(bool noBorder) {
    if (!camera) return false;
    const math::Vec2u resolution = camera->resolution();
    // A solver that accumulates in the sample image gets its full buffers and `noBorder` has no
    // effect; the choice of border matters only for plain image buffers.
    if (accumulatesInVsi) return vsi->allocate(resolution, camera->sensorSharpness(), this);
    return noBorder ? vsi->allocateImageBuffersNoBorder(resolution)
                    : vsi->allocateImageBuffers(resolution);
}

}  // namespace qm::vessa
