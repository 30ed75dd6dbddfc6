// The images of a render: the merged luminance, the display image and the extra passes' images,
// each made on the sample image's pool while the render threads wait.
#include <algorithm>
#include <atomic>

#include "core/engine/engine_scene.h"
#include "core/solver/solver_old.h"
#include "core/solvers/korvel/solver.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa::korvel::cpu {

namespace {

// The weight of a sub-pixel's sums: four sub-pixels share their pixel's n samples. A pixel
// without samples (outside the region) weighs nothing rather than dividing by zero.
inline float sampleWeight(uint32 n) {
    // With 16 samples in the pixel, each sub-pixel's sum is weighted by 0.25.
    return n == 0 ? 0.0f : 4.0f / float(n);
}

}  // namespace

// A group's position in the list is also the index its multiplier is looked up by, so the order of
// lightGroups matters.
void Solver::readGroupMultipliers() {
    for (uint32 i = 0; i < lightGroups.size(); ++i)
        lightGroups[i].multiplier = liveLightGroupMultiplier(liveGroups, int32(i));
}

// Multipliers are read afresh on each merge and applied to the stored group sums without changing
// them, so a new multiplier takes effect at the next merge.
void Solver::mergeIlluminances(RegionPool& pool) {
    readGroupMultipliers();
    const uint32 width = combinedLuminance.width;
    const Vector2d<uint32>& counts = sampleImage.sampleCounts;
    // The loop below indexes the luminance by twice the pixel coordinates, so it needs exactly two
    // sub-pixels per side; with any other size the images keep their former contents.
    if (width == 0 || counts.width * 2 != width || counts.height * 2 != combinedLuminance.height)
        return;
    const bool groups = !lightGroups.empty();
    // In bands of pixel rows, each pixel's weight found once for its four sub-pixels.
    pool.runRegion(0, 0, counts.width, counts.height, true, [&](ThreadRegion& worker) {
        worker.forEachPixel([&](uint32 px, uint32 py) {
            const uint32 pixel = py * counts.width + px;
            const float w = sampleWeight(counts.data[pixel]);
            math::Vec3f colour(0.0f, 0.0f, 0.0f);
            for (uint32 sub = 0; sub < 4; ++sub) {
                // Sub-pixels 0 and 1 lie on the upper row, 2 and 3 on the lower. For pixel (3, 2)
                // and a width of 20, sub-pixel 3 is at (4 + 1) * 20 + 6 + 1 = 107.
                const uint32 at = (2 * py + sub / 2) * width + 2 * px + sub % 2;
                float sum = 0;
                if (!groups) {
                    for (const ImageFloat& batch : batchLuminance) sum += batch.data[at];
                    combinedLuminance.data[at] = sum * w;
                    continue;
                }
                for (const LightGroupImages& group : lightGroups)
                    sum += group.multiplier * w * group.luminance.data[at];
                combinedLuminance.data[at] = sum;
            }
            // Without groups the merged colour isn't written; generateImageDefault then passes no
            // colour, and generateImage uses xyz.
            if (!groups) return;
            for (const LightGroupImages& group : lightGroups)
                colour = colour + group.xyz.data[pixel] * (group.multiplier * w);
            groupXyz.data[pixel] = colour;
        });
    });
}

void Solver::generateImageDefault(RegionPool& pool, GenerateMode mode, bool denoiseImage) {
    generateImage(pool, nullptr, lightGroups.empty() ? nullptr : &groupXyz, mode, denoiseImage);
}

// Reads the camera's and the settings' current values, makes the display image from them, measures
// its energy while converging, then adds noise or grain and generates the pass image. Null
// luminance or colour means the solver's own combinedLuminance or xyz. Without a camera or an
// active tonemapper nothing is changed.
void Solver::generateImage(RegionPool& pool, const ImageFloat* luminance, const ImageFloat3* colour,
                           GenerateMode mode, bool denoiseImage) {
    CameraView* camera = owner->camera;
    if (!camera || !camera->sensor().activeTonemapper) return;
    imageGen.readPostEffects();
    const float e = exposure();
    const vessa_sdk::Node sensorNode = camera->sensorNode();
    camera->sensor().readTonemapping(sensorNode);
    if (sensorNode)
        sampleImage.setSharpness(
            std::clamp(float(sensorNode.input("sharpness").asReal(true)), 0.0f, 100.0f));

    // Both effects are switched off first, so one that was removed or replaced in the settings
    // doesn't linger from the previous image; at most one is switched on again.
    sampleImage.setSensorNoise(false, String(), 0, 0);
    sampleImage.setFilmGrain(false, 0, 0, 0);
    const vessa_sdk::Node effect = settingsNode.input("noiseAndGrain").asNode(false);
    if (effect && effect.isTypeOf("sensorNoise"))
        sampleImage.setSensorNoise(true, effect.input("type").asString(false),
                                   float(effect.input("weight").asReal(false)),
                                   float(effect.input("chromaticity").asReal(false)));
    else if (effect && effect.isTypeOf("filmGrain"))
        sampleImage.setFilmGrain(true, float(effect.input("averageRadius").asReal(false)) * 0.125f,
                                 float(effect.input("deviation").asReal(false)) * 0.25f,
                                 float(effect.input("chromaticity").asReal(false)));
    denoise = denoiseImage;
    const bool useGpu = settingsNode.input("useGpu").asBool(false);
    sampleImage.generateImageFromPRO_CPU(
        useGpu, *camera->sensor().activeTonemapper, colour ? *colour : xyz,
        luminance ? *luminance : combinedLuminance, regionBegin, regionSize, e,
        mode == GenerateMode::FinalFloat ? vsi::EnumTonemappingMode::Unclamped
                                         : vsi::EnumTonemappingMode::Clamped,
        mode == GenerateMode::Preview);

    // The energy is the region's mean of the three channels added together. It is taken before
    // noise and grain are applied, so they don't enter it.
    if (production.state == ProductionState::kConverging && production.iterationCount != 0) {
        const ImageFloat3& image = sampleImage.pixelColor;
        std::atomic_flag busy;
        double total = 0;
        pool.runRegion(regionBegin.x, regionBegin.y, regionSize.x, regionSize.y, false,
                       [&](ThreadRegion& worker) {
                           // Sums are kept in double, since adding many small floats to a large
                           // total would lose digits; each worker adds its own to the total once,
                           // under the flag.
                           double sum = 0;
                           worker.forEachPixel([&](uint32 x, uint32 y) {
                               const math::Vec3f& c = image.data[y * image.width + x];
                               sum += double(c.x) + c.y + c.z;
                           });
                           // Acquire here pairs with the release after the addition, so a worker
                           // sees the total its predecessor left.
                           while (busy.test_and_set(std::memory_order_acquire)) {
                           }
                           total += sum;
                           busy.clear(std::memory_order_release);
                       });
        const double pixels = double(regionSize.x) * regionSize.y;
        // An empty region has no mean, and dividing by its zero pixels is avoided.
        if (pixels > 0) production.updateEnergy(float(total / pixels));
    }
    // A preview goes without noise and grain; where they are applied, it is before the pass image
    // is generated.
    if (mode == GenerateMode::Final || mode == GenerateMode::FinalFloat)
        sampleImage.applyNoiseAndGrain();
    sampleImage.generatePassImage(owner->pass, owner->colorSpace(), true);
}

// Fills the given image with the values of the pass belonging to the node and converts it for
// display. False when no pass has that node or when the image's colours and sample counts differ
// in size.
bool Solver::writePass(const vessa_sdk::Node& passNode, const String& colorSpace, Vsi& image) {
    Passes::Pass* found = nullptr;
    for (Passes::Pass* candidate : passes.all)
        if (candidate->node == passNode) {
            found = candidate;
            break;
        }
    if (!found) return false;
    // The range is computed once here, before the workers ask the pass for values in parallel.
    found->computeRange();
    ImageFloat3& out = image.pixelColor;
    const Vector2d<uint32>& counts = image.sampleCounts;
    // One index computed from the colour image's width serves both arrays, so their sizes have to
    // agree.
    if (out.width != counts.width || out.height != counts.height) return false;
    image.pool().runRegion(0, 0, out.width, out.height, false, [&](ThreadRegion& worker) {
        worker.forEachPixel([&](uint32 x, uint32 y) {
            const uint32 at = y * out.width + x;
            out.data[at] = found->value(x, y, counts.data[at]);
        });
    });
    // The conversion reads the colours just written, so it has to follow the pixel loop.
    image.generateImageRgba8(colorSpace, false);
    return true;
}

}  // namespace qm::vessa::korvel::cpu
