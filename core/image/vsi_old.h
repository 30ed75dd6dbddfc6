#pragma once

#include <atomic>
#include <memory>

#include "core/geometry/camera_view.h"
#include "corelib/math_boxes.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/image.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::impl {
struct VsiHeader;
}

namespace qm::vessa {

class ImageFloat;

// What a sample image asks of the solver that renders into it: whose machine this is, how long
// this machine has rendered into the image, and whether the render is being aborted.
class VsiOldOwner {
public:
    virtual uint64 vsiHostId() const = 0;
    // This machine's render seconds from the file the render resumed, 0 for a fresh render.
    virtual uint64 vsiEarlierSeconds() const = 0;
    // Seconds rendered by this run so far.
    virtual double vsiRenderSeconds() const = 0;
    virtual bool vsiAborting() const = 0;
    // Post-processing progress: `fraction` of step `step` of `stepCount`.
    virtual void vsiNotifyProgress(float fraction, uint32 step, uint32 stepCount) = 0;
    // The render's own progress, shown again once post-processing is done.
    virtual void vsiShowProgress() = 0;

protected:
    ~VsiOldOwner() = default;
};

// The sample accumulation of a per-pass solver: its buffers, the display and output images
// made from them, and the sample-image files a render resumes from.
class VsiOld {
public:
    virtual ~VsiOld() = default;

    // Full sample-accumulation buffers.
    virtual bool allocate(math::Vec2u resolution, float sharpness, VsiOldOwner* solver) = 0;
    // Image buffers only, with a one-pixel border or without one.
    virtual bool allocateImageBuffers(math::Vec2u resolution) = 0;
    virtual bool allocateImageBuffersNoBorder(math::Vec2u resolution) = 0;

    // Builds the display and output images from the current samples.
    virtual bool generateImages(bool useGpu, const String& colorSpace, Sensor& sensor,
                                float denoiserTextureStrength, bool final, bool denoise) = 0;
    // Re-reads the post-effect switches of image generation from the camera.
    virtual void readPostEffects() = 0;
    // The 8-bit and float outputs as an SDK image; an invalid image when there is none.
    virtual vessa_sdk::Image makeSdkImage(const math::RegionT<unsigned>* region) = 0;
    // Writes the output image file; a null record writes this object's own image.
    virtual bool writeImages(const String& path, uint64 bitDepth, const String& colorSpace,
                             const ImageFloat* image) = 0;

    // Writes the sample-image file at `path` for `pass`, recording `sceneHash` and `iterations`
    // in its header. On failure the reason goes into `error`; the file at `path` is replaced
    // only by a complete one.
    virtual bool save(vessa_sdk::Node pass, const String& path, uint64 sceneHash, uint64 iterations,
                      String& error) = 0;
    // Reads the sample-image file at `path` whose header is `header`; `force` accepts a
    // scene-hash mismatch with a warning. On failure the reason goes into `error`.
    virtual bool load(const vessa_sdk::impl::VsiHeader& header, const String& path,
                      uint64 sceneHash, bool force, String& error) = 0;
    virtual uint64 totalSamples() const = 0;
    // The recorded figure summed over the file's hosts; `thisHost` gets the entry of `hostId`.
    virtual uint64 hostSamples(uint64 hostId, uint64& thisHost) const = 0;
    // The samples per pixel the buffers hold.
    virtual uint32 samplesPerPixel() const = 0;

    // Binds the scene whose settings image generation reads; an empty scene detaches it.
    virtual void updateFromScene(vessa_sdk::Scene scene) = 0;

    // The samples per pixel image generation divides by.
    uint64 generationSamples = 0;
    // The samples per pixel held when the run started.
    uint32 startSamplesPerPixel = 0;
    // Whether images go through the display transform; set and cleared by the engine core
    // while the solver's thread reads it.
    std::atomic<bool> displayTransform{false};
};

// The sample-image object of this build.
std::unique_ptr<VsiOld> makeVsiOld();

}  // namespace qm::vessa
