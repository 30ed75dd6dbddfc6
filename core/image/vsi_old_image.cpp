/*
 * Manages the buffers behind a progressive render's sample image: sizing, zeroing and freeing
 * them, and working out figures and settings from them. allocate prepares the accumulation and
 * outputs for a solver, while the two allocateImageBuffers variants prepare outputs with a working
 * image and let the solver go. The loaded flag links the parts: while it is set, allocate and
 * clear leave the sums alone, and freeBuffers resets it. updateFromScene refreshes sharpness,
 * effect planes and exposure, and makes planes only once a float output exists to size them by.
 */
#include "core/image/vsi_old_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/image/camera_readers.h"
#include "core/image/denoise.h"
#include "core/image/downsample_kernel.h"
#include "corelib/log.h"

namespace qm::vessa {

namespace {

// An unallocated buffer is skipped, as memset must not be given a null pointer even for zero
// bytes. All-zero bytes read as 0 for the integer and float elements used here.
template <class T>
void zero(Vector2d<T>& buffer) {
    if (buffer.data)
        std::memset(static_cast<void*>(buffer.data), 0, buffer.elementCount() * sizeof(T));
}

math::Vec2u twice(math::Vec2u size) {
    return {2 * size.x, 2 * size.y};
}

}  // namespace

VsiOldImage::VsiOldImage() {
    header = vessa_sdk::impl::VsiHeader();
    // The kernel has to match state.sharpness from the start, because setSharpness returns early
    // when the value is unchanged.
    vsi::buildDownsampleKernel(sharpnessKernel, state.sharpness);
}

// ---- Allocation ----

bool VsiOldImage::allocate(math::Vec2u resolution, float sharpness, VsiOldOwner* owner) {
    // Sums loaded from a file survive this call, so a resumed render adds to them; otherwise
    // everything starts from empty buffers.
    if (!loaded) freeBuffers();
    solver = owner;
    // Beyond this the sub-pixel sizes no longer fit 32 bits.
    if (resolution.x > kMaxResolution || resolution.y > kMaxResolution) return false;
    // Diffraction works on sub-pixels, so its planes are doubled per side: a 6 x 4 image gets 12 x
    // 8.
    if (state.anyEffectOn() &&
        !createEffectPlanes(state.diffractionOn() ? twice(resolution) : resolution))
        return false;
    const math::Vec2u w = resolution;
    bool ok = true;
    if (!loaded)
        ok = sums.colour.resize({w.x + 1, w.y + 1}) &&
             sums.luminance.resize({2 * w.x + 1, 2 * w.y + 1}) && sums.normal.resize(twice(w)) &&
             sums.albedo.resize(twice(w)) && sums.counts.resize(w);
    ok = ok && floatOutput.resize(w) && rgba8Output.resize(w) && tileA.resize(kTileSize) &&
         tileB.resize(kTileSize) && tileC.resize(kTileSize);
    // Failure is all or nothing: loaded sums are dropped too, and loaded becomes false.
    if (!ok) {
        freeBuffers();
        return false;
    }
    vsi::buildDownsampleKernel(sharpnessKernel, sharpness);
    state.sharpness = sharpness;
    // Loaded host lists hold the other machines' seconds: a save brings this one's up to date.
    if (loaded) return true;
    // The two lists are parallel, so the id and its seconds are set together. Without a solver
    // both stay empty.
    if (solver) {
        sums.hostIds = ds::Vector<uint64>(1, true, solver->vsiHostId());
        sums.hostSeconds = ds::Vector<uint64>(1, true, 0);
    }
    zeroSums();
    zero(sums.counts);
    return true;
}

// A new size drops the accumulation and any loaded data along with the old outputs, since
// freeBuffers runs before the resizes. On success the solver is released, after which isAborting
// answers false.
bool VsiOldImage::allocateOutputs(math::Vec2u size, math::Vec2u workingSize) {
    if (size.x != outputSize.x || size.y != outputSize.y) {
        outputSize = size;
        freeBuffers();
        if (!workingImage.resize(workingSize) || !floatOutput.resize(size) ||
            !rgba8Output.resize(size)) {
            freeBuffers();
            return false;
        }
    }
    solver = nullptr;
    return true;
}

bool VsiOldImage::allocateImageBuffers(math::Vec2u size) {
    return allocateOutputs(size, {size.x + 2, size.y + 2});
}

bool VsiOldImage::allocateImageBuffersNoBorder(math::Vec2u size) {
    return allocateOutputs(size, size);
}

// Leaves three planes or none, which lets updateFromScene test effectX alone.
bool VsiOldImage::createEffectPlanes(math::Vec2u size) {
    if (effectX.create(size) && effectY.create(size) && effectZ.create(size)) return true;
    freeEffectPlanes();
    return false;
}

void VsiOldImage::freeEffectPlanes() {
    effectX.free();
    effectY.free();
    effectZ.free();
}

bool VsiOldImage::allocateAuxPair(math::Vec2u size) {
    if (sums.auxA.resize(size) && sums.auxB.resize(size)) return true;
    sums.auxA.free();
    sums.auxB.free();
    return false;
}

// Settings are kept: the state, header, sharpness kernel and solver pointer are not touched.
void VsiOldImage::freeBuffers() {
    sums = VsiOldSums();
    tileA.free();
    tileB.free();
    tileC.free();
    workingImage.free();
    freeEffectPlanes();
    floatOutput.free();
    convertedOutput.free();
    rgba8Output.free();
    loaded = false;
}

// ---- Accumulation ----

void VsiOldImage::zeroSums() {
    zero(sums.colour);
    zero(sums.luminance);
}

void VsiOldImage::clear() {
    if (!loaded) {
        zero(sums.counts);
        zeroSums();
    }
    effectX.fill(0);
    effectY.fill(0);
    effectZ.fill(0);
    zero(workingImage);
}

// Summed in 64 bits because 4096 x 4096 pixels at 256 samples already reach 2^32.
uint64 VsiOldImage::totalSamples() const {
    uint64 total = 0;
    for (uint64 i = 0; i < sums.counts.elementCount(); ++i) total += sums.counts.data[i];
    return total;
}

uint64 VsiOldImage::hostSamples(uint64 hostId, uint64& thisHost) const {
    thisHost = 0;
    uint64 total = 0;
    for (uint64 i = 0; i < sums.hostSeconds.size(); ++i) {
        total += sums.hostSeconds[i];
        // The bound check covers an id list shorter than the seconds list; seconds without an id
        // still count towards the total.
        if (i < sums.hostIds.size() && sums.hostIds[i] == hostId) thisHost = sums.hostSeconds[i];
    }
    return total;
}

uint32 VsiOldImage::samplesPerPixel() const {
    // Clamped before narrowing, so 2^32 iterations report UINT32_MAX instead of wrapping to 0.
    return uint32(std::min<uint64>(header.iterations, UINT32_MAX));
}

uint32 VsiOldImage::numOutputImages(bool denoise) const {
    if (sums.counts.isEmpty()) return 1;
    const uint32 n = 1 + uint32(state.diffractionOn()) + uint32(state.bloomOn());
    // Denoising adds a step only when an effect is on: bloom alone gives 2, or 3 with denoising.
    return denoise && n != 1 ? n + 1 : n;
}

bool VsiOldImage::isAborting() const {
    return solver && solver->vsiAborting();
}

// ---- The scene's settings ----

void VsiOldImage::setSharpness(float sharpness) {
    if (sharpness == state.sharpness) return;
    vsi::buildDownsampleKernel(sharpnessKernel, sharpness);
    state.sharpness = sharpness;
}

void VsiOldImage::updateFromScene(vessa_sdk::Scene scene) {
    // The scene goes in first, as the camera nodes and effect switches below are read through
    // state.
    state.setScene(scene);
    const CameraNodes nodes = cameraNodesOf(state.scene());
    const double sharpness = realOf(nodes.sensor["sharpness"], state.sharpness, nodes.camera);
    // At or below 0 (and NaN, which realOf never answers) gives 0.
    setSharpness(sharpness > 0 ? float(std::min(sharpness, 100.0)) : 0.0f);
    if (state.anyEffectOn()) {
        if (effectX.isEmpty() && !floatOutput.isEmpty())
            createEffectPlanes(state.diffractionOn() ? twice(floatOutput.size())
                                                     : floatOutput.size());
        state.refreshBloomAmounts();
    } else {
        freeEffectPlanes();
    }
    // ISO 200 with a shutter value of 50 and full transmission gives 200 * 0.01 / 50 = 0.04.
    exposureFactor = cameraIso(state) * 0.01f / cameraShutter(state) * state.ndTransmission();
}

// ---- Images ----

bool VsiOldImage::generateImages(bool, const String&, Sensor&, float, bool, bool) {
    logError(
        "Cannot generate the pass's image: the per-pass image generation is not available "
        "in this build.");
    return false;
}

bool VsiOldImage::writeImages(const String& path, uint64, const String&, const ImageFloat*) {
    logError("Cannot write %s: the per-pass image output is not available in this build.",
             path.buf());
    return false;
}

vessa_sdk::Image VsiOldImage::makeSdkImage(const math::RegionT<unsigned>* region) {
    // Both pixel formats are needed, so one missing buffer yields a default image. The result
    // points into these buffers and must not be used after they are resized or freed.
    if (floatOutput.isEmpty() || rgba8Output.isEmpty()) return vessa_sdk::Image();
    auto* rgba = reinterpret_cast<math::RgbaT<unsigned char>*>(rgba8Output.data);
    auto* rgbf = reinterpret_cast<math::RgbT<float>*>(floatOutput.data);
    const math::RegionT<int> whole(
        math::VecT<2, int>(int(floatOutput.width), int(floatOutput.height)),
        math::VecT<2, int>(0, 0));
    const math::RegionT<int> part =
        region
            ? math::RegionT<int>(math::VecT<2, int>(int(region->size.x), int(region->size.y)),
                                 math::VecT<2, int>(int(region->offset.x), int(region->offset.y)))
            : whole;
    return vessa_sdk::Image(floatOutput.width, floatOutput.height, part, rgba, rgbf);
}

bool VsiOldImage::denoiseColor(bool useGpu) {
    return !floatOutput.isEmpty() && vsi::denoiseColor(useGpu, floatOutput);
}

bool VsiOldImage::denoiseWithAux(bool useGpu, const Vector2d<math::Vec3f>& albedo,
                                 const Vector2d<math::Vec3f>& normal) {
    return !floatOutput.isEmpty() &&
           vsi::denoiseWithAux(useGpu, floatOutput, albedo, normal, floatOutput.size(), false);
}

}  // namespace qm::vessa
