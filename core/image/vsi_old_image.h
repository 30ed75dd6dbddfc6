#pragma once

#include "core/image/half_float.h"
#include "core/image/image_float.h"
#include "core/image/image_gen_state.h"
#include "core/image/vsi_old.h"
#include "core/image/vsi_old_planes.h"
#include "core/image/vsi_old_untiled.h"
#include "core/vector2d.h"
#include "corelib/ds_vector.h"
#include "corelib/file.h"
#include "corelib/math_colors.h"
#include "corelib/thread_region_pool.h"
#include "sdk/files/vsi_header.h"

namespace qm::vessa {

class Tonemapping;

// Four binary16 values: the sub-pixel normal sums (the fourth is not read).
struct half4 {
    half x, y, z, w;
};

// The accumulation a sample-image file carries, apart from the header. A load reads into one of
// these and takes it over only when the whole file read, so a refused file leaves the image's
// sums as they were.
struct VsiOldSums {
    Vector2d<math::Vec3f> colour;  // (w + 1) x (h + 1): XYZ per pixel
    Vector2d<float> luminance;     // (2w + 1) x (2h + 1): X + Y + Z per sub-pixel
    Vector2d<uint32> counts;       // w x h
    Vector2d<half4> normal;        // 2w x 2h
    Vector2d<half3> albedo;        // 2w x 2h
    ds::Vector<uint64> hostIds;    // descending
    ds::Vector<uint64> hostSeconds;
    Vector2d<math::Rgb8> auxA, auxB;  // 2w x 2h, the denoiser's 8-bit pair
};

// Stores `message` in `error` (when given) and answers false: every refusal of the resume files.
bool setErrorAndFail(String* error, const String& message);

// The sample image of the per-pass solvers: the sums their threads add samples to, the scratch
// and output images of image generation, and the sample-image files a render resumes from.
// Adding samples takes no lock (the caller keeps two threads off one pixel); everything else
// runs on the solver's thread.
class VsiOldImage final : public VsiOld {
public:
    // The widest and tallest image a sample-image file may describe: the count buffer and the
    // sub-pixel pair are sized from the file's resolution.
    static constexpr uint32 kMaxResolution = 65536;
    static constexpr math::Vec2u kTileSize{2048, 1208};

    VsiOldImage();

    // ---- The sample image's interface ----
    bool allocate(math::Vec2u resolution, float sharpness, VsiOldOwner* owner) override;
    bool allocateImageBuffers(math::Vec2u resolution) override;
    bool allocateImageBuffersNoBorder(math::Vec2u resolution) override;
    bool generateImages(bool useGpu, const String& colorSpace, Sensor& sensor,
                        float denoiserTextureStrength, bool final, bool denoise) override;
    void readPostEffects() override { state.readPostEffects(); }
    vessa_sdk::Image makeSdkImage(const math::RegionT<unsigned>* region) override;
    bool writeImages(const String& path, uint64 bitDepth, const String& colorSpace,
                     const ImageFloat* image) override;
    bool save(vessa_sdk::Node pass, const String& path, uint64 sceneHash, uint64 iterations,
              String& error) override;
    bool load(const vessa_sdk::impl::VsiHeader& header, const String& path, uint64 sceneHash,
              bool force, String& error) override;
    uint64 totalSamples() const override;
    uint64 hostSamples(uint64 hostId, uint64& thisHost) const override;
    uint32 samplesPerPixel() const override;
    void updateFromScene(vessa_sdk::Scene scene) override;

    // ---- Accumulation ----
    // A sample at `position` in pixels (both non-negative, inside the image).
    void addSample(math::Vec3f colour, math::Vec2f position) {
        const uint32 i = uint32(position.x), j = uint32(position.y);
        add(colour, i, j, 2 * i + uint32(2 * (position.x - float(i))),
            2 * j + uint32(2 * (position.y - float(j))));
    }
    // A sample in pixel `pixel` at `offset` in [0, 1) within it.
    void addSampleAtPixel(math::Vec3f colour, math::Vec2u pixel, math::Vec2f offset) {
        add(colour, pixel.x, pixel.y, 2 * pixel.x + uint32(2 * offset.x),
            2 * pixel.y + uint32(2 * offset.y));
    }
    // Empties the accumulation for a new render; data loaded from a file stays.
    void clear();
    void zeroSums();
    // The steps of post-processing image generation reports.
    uint32 numOutputImages(bool denoise) const;
    bool isAborting() const;

    // ---- Buffers ----
    bool createEffectPlanes(math::Vec2u size);
    void freeEffectPlanes();
    // The denoiser's 8-bit pair at `size` (2w x 2h); false, with neither, when they cannot be had.
    bool allocateAuxPair(math::Vec2u size);
    void freeBuffers();
    void freeAll() { freeBuffers(); }

    // ---- Files ----
    // Reads the body after `header` from `file` into the image; false, with the sums as they
    // were, when the body does not match the header or the image's buffers.
    bool readData(File& file, const vessa_sdk::impl::VsiHeader& header, String& error);

    // ---- Denoising of the float output ----
    bool denoiseColor(bool useGpu);
    bool denoiseWithAux(bool useGpu, const Vector2d<math::Vec3f>& albedo,
                        const Vector2d<math::Vec3f>& normal);

    // Fields, in the order the image generation and the solver know them.
    math::Vec2u outputSize{0, 0};
    ImageGenState state;
    VsiOldSums sums;
    Vector2d<math::Vec3f> tileA, tileB, tileC;
    Vector2d<math::Vec3f> workingImage;
    ImageFloat effectX, effectY, effectZ;
    Vector2d<math::Vec3f> floatOutput;  // linear RGB in [0, 1]
    Vector2d<math::Vec3f> convertedOutput;
    Vector2d<math::Rgba8> rgba8Output;
    vessa_sdk::impl::VsiHeader header;
    float exposureFactor = 1.0f;
    float sharpnessKernel[16] = {};
    VsiOldOwner* solver = nullptr;
    bool loaded = false;
    // The bands every threaded step of image generation splits into; 0: one per hardware
    // thread. Tests pin it, since the dithered bytes depend on the split.
    uint32 generationBands = 0;
    // Generates through one tile the size of the image (tests compare it with the grid's).
    bool wholeImageTile = false;
    // Last, so that their workers end before the images they write go: the untiled road's
    // pool, and the workers the tiled road's steps split their rows among, kept from one image
    // to the next.
    ThreadPoolGenerateImage1x1 generationPool;
    ThreadRegionPoolT<ThreadRegion> bandPool;

private:
    void add(math::Vec3f colour, uint32 i, uint32 j, uint32 column, uint32 row) {
        sums.luminance.data[uint64(column) + uint64(row) * sums.luminance.width] +=
            colour.x + colour.y + colour.z;
        math::Vec3f& sum = sums.colour.data[uint64(i) + uint64(j) * sums.colour.width];
        sum.x += colour.x;
        sum.y += colour.y;
        sum.z += colour.z;
    }
    bool allocateOutputs(math::Vec2u size, math::Vec2u workingSize);
    // Whether the sums, scratch and outputs are sized for the output image.
    bool sumsFitOutput() const;
    bool workingFitsOutput() const;
    uint32 bandCount() const;
    // Runs work(first, end) over runs of the `count` rows on the band pool, (re)started when the
    // band count changed.
    template <class Work>
    void runPoolRows(uint32 count, const Work& work);
    uint32 m_bandPoolSize = 0;
    // Tone-maps, filters and reduces the tiles into the float output.
    // With effects on and their planes in place: the planes filled from the sums and handed to
    // diffraction, then bloom; the planes the tone mapping reads, or none.
    vsi_old::EffectPlanes fillAndApplyEffects(const Tonemapping& tonemapper, uint32 bands,
                                              bool denoise);
    void generateTiled(const Tonemapping& tonemapper, bool postProcess, bool useGpu, bool denoise);
    // Tone-maps the working image into the float output on the generation pool; false when the
    // pool cannot run or the render is aborted.
    bool generateUntiled(const Tonemapping& tonemapper, bool postProcess, bool useGpu,
                         bool denoise);
    void setSharpness(float sharpness);
    bool hasAuxPair() const { return !sums.auxA.isEmpty() && !sums.auxB.isEmpty(); }
    // This host's render seconds brought up to date in the host lists before a save.
    void recordThisHost();
};

}  // namespace qm::vessa
