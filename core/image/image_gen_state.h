#pragma once

#include "core/geometry/ray_records.h"
#include "core/image/filter_kernel.h"
#include "core/image/image_float.h"
#include "corelib/math_vectors.h"
#include "corelib/pcg_rng.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

struct CameraNodes;
class PostEffectProgress;
class Tonemapping;

// The kernels one post effect keeps between images, with the random stream and the parameters
// they were made with (-1 until then) so that the effect can tell when to rebuild them.
struct KernelSet {
    PcgRng rng;
    FilterKernel kernels[3];
    math::Vec2u kernelSizes[3];
    float parameters[2] = {-1.0f, -1.0f};

    // The bloom kernel of nominal side c in the second slot, cropped, normalised and with the
    // spectrum of its canvas for planes of up to c texels; records the amounts in `parameters`.
    bool makeBloomKernel(uint32 c, float uniform, float vertical, uint32 threads);
    // The X, Y and Z kernels of diffraction, each kernelSize texels across the sensor extent
    // (mm), from the map's power spectrum at the longest wavelength (mm) rescaled for
    // `wavelengthCount` wavelengths from 380 nm up to it; cropped, normalised and with the
    // spectra of their canvases. False when nothing is left above the crop threshold, or, with
    // one error, when a block or a transform is refused (diffraction_kernels.cpp).
    bool makeDiffractionKernels(const ImageFloat& map, uint32 kernelSize, uint32 resolution,
                                uint32 wavelengthCount, float longestWavelength, float extent,
                                uint32 threads);
};

// What the image steps read from the scene's camera before they turn samples into images: the
// aperture outline, the lens filters' neutral-density transmission, the switches of the two post
// effects, and the kernels and flags those effects keep between images. Used by one image thread
// at a time; it takes no lock.
class ImageGenState {
public:
    ImageGenState() = default;
    ImageGenState(const ImageGenState&) = delete;
    ImageGenState& operator=(const ImageGenState&) = delete;

    // Binds the state to `scene`, rebuilds the outline of a straight or curved aperture and reads
    // the post effects. An empty scene leaves every effect off.
    void setScene(vessa_sdk::Scene scene);
    // The effect switches and the ND transmission, from the camera's sensor and lens.
    void readPostEffects();

    bool diffractionOn() const { return m_diffractionOn; }
    bool bloomOn() const { return m_bloomOn; }
    bool bloomAtEachLevel() const { return m_bloomAtEachLevel; }
    // The sample images keep their effect planes only while this holds.
    bool anyEffectOn() const { return m_diffractionOn || m_bloomOn; }

    // Bloom (bloom.cpp): adds to the three XYZ planes the glare of their bright pixels, those
    // whose luminance after `toneMapper` passes 1.3. The kernel is built on the first call and
    // kept until refreshBloomAmounts finds other amounts. Planes above kMaxEffectPlaneSide are
    // convolved at a reduced size. Peak memory beside the planes: the kernel spectrum and one
    // convolution's canvas, spectrum and result (at most 512 + 256 + 512 MiB, the canvas side
    // being at most 8192), and three glare planes. A kernel or a convolution that cannot be had
    // logs one error and leaves the planes as they were.
    void applyBloom(ImageFloat& plane0, ImageFloat& plane1, ImageFloat& plane2,
                    PostEffectProgress* progress, const Tonemapping& toneMapper, uint32 threads,
                    uint32 step, uint32 stepCount);
    bool initBloom(math::Vec2u size, uint32 threads);
    // Clears the bloom flags when the camera's amounts differ from those the kernel was made
    // with, so that the next applyBloom builds it again.
    void refreshBloomAmounts();

    // Diffraction (diffraction.cpp): replaces the three XYZ planes by their convolutions with
    // the aperture's diffraction kernels, rebuilt from the camera at every call. Planes or
    // kernels above kMaxEffectPlaneSide are convolved at a reduced size. Peak memory beside the
    // planes: while the kernels are built, the aperture map (up to 8192^2, 256 MiB), its
    // spectrum (512 MiB) and power spectrum (256 MiB); while applying, the three kernel
    // spectra (up to 8192^2 each, 512 MiB), one convolution's canvas, spectrum and result and
    // three result planes. Kernels that cannot be had log one error and leave the planes.
    void applyDiffraction(ImageFloat& plane0, ImageFloat& plane1, ImageFloat& plane2,
                          PostEffectProgress* progress, uint32 threads, uint32 step,
                          uint32 stepCount);
    // The lens's grating filter into the grating image and rotation; false when there is one
    // whose buffer is unusable. Without one the rotation is 0 and the image is released.
    bool loadGratingImage();
    // The aperture map and the kernels for the camera, kernels `reduction` times coarser than
    // the planes' texels; false when diffraction cannot be applied.
    bool initDiffraction(PostEffectProgress* progress, uint32 threads, uint32 step,
                         uint32 stepCount, uint32 reduction = 1);
    // map = resolution^2 texels spanning mapSize mm of the lens plane: the aperture of `radius`
    // mm, times the grating when given, supersampled 25 times (aperture_map.cpp).
    bool makeApertureMap(ImageFloat& map, const ImageFloat& grating, float transmission,
                         float radius, float mapSize, uint32 resolution, uint32 threads) const;

    const vessa_sdk::Scene& scene() const { return m_scene; }
    // Vertices in metres in the lens plane about the optical axis; empty for a round aperture.
    const Vector<float2>& apertureOutline() const { return m_apertureOutline; }
    float ndTransmission() const { return m_ndTransmission; }

    // The fields in the order the sample images and their files know them; the scene, first, is
    // released last.
private:
    void buildApertureOutline(const CameraNodes& nodes);
    void readPostEffects(const CameraNodes& nodes);

    vessa_sdk::Scene m_scene{nullptr};
    Vector<float2> m_apertureOutline;

public:
    float gratingRotation = 0;  // radians
    float sharpness = 0.75f;

private:
    float m_ndTransmission = 1;
    bool m_diffractionOn = false;
    bool m_bloomOn = false;
    bool m_bloomAtEachLevel = false;

public:
    // Kept for the effects that build and read them.
    KernelSet diffractionKernels;
    ImageFloat gratingImage;  // grey values in [0, 1]
    KernelSet bloomKernels;
    KernelSet thirdKernels;
    bool diffractionReady = false;
    bool bloomInitialised = false;
    bool bloomReady = false;
};

}  // namespace qm::vessa
