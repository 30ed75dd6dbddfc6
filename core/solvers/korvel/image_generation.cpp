// The images of a render: the merged luminance, the display image and the extra passes' images,
// each made on the sample image's pool while the render threads wait.
#include <algorithm>
#include <atomic>

#include "core/solver/solver_old.h"
#include "core/solvers/korvel/solver.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa::korvel::cpu {

namespace {

// The weight of a sub-pixel's sums: four sub-pixels share their pixel's n samples. A pixel
// without samples (outside the region) weighs nothing rather than dividing by zero.
inline float sampleWeight(uint32 n) {
    return n == 0 ? 0.0f : 4.0f / float(n);
}

}  // namespace

void Solver::mergeIlluminances(RegionPool& pool) {
    const uint32 width = combinedLuminance.width, height = combinedLuminance.height;
    const Vector2d<uint32>& counts = sampleImage.sampleCounts;
    if (width == 0 || counts.width * 2 != width || counts.height * 2 != height) return;
    const uint32 groups = uint32(lightGroups.size());
    pool.runRegion(0, 0, width, height, false, [&](ThreadRegion& worker) {
        worker.forEachPixel([&](uint32 x, uint32 y) {
            const uint32 pixel = (y / 2) * counts.width + x / 2;
            const float w = sampleWeight(counts.data[pixel]);
            const uint32 at = y * width + x;
            if (groups == 0) {
                float sum = 0;
                for (const ImageFloat& batch : batchLuminance) sum += batch.data[at];
                combinedLuminance.data[at] = sum * w;
                return;
            }
            float luminance = 0;
            math::Vec3f colour(0.0f, 0.0f, 0.0f);
            for (const LightGroupImages& group : lightGroups) {
                const float g = group.multiplier * w;
                luminance += g * group.luminance.data[at];
                colour = colour + group.xyz.data[pixel] * g;
            }
            combinedLuminance.data[at] = luminance;
            // One of the pixel's four sub-pixels writes its colour.
            if ((x & 1) == 0 && (y & 1) == 0) groupXyz.data[pixel] = colour;
        });
    });
}

void Solver::generateImageDefault(RegionPool& pool, GenerateMode mode, bool denoiseImage) {
    generateImage(pool, nullptr, lightGroups.empty() ? nullptr : &groupXyz, mode, denoiseImage);
}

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

    if (production.state == ProductionState::kConverging && production.iterationCount != 0) {
        const ImageFloat3& image = sampleImage.pixelColor;
        std::atomic_flag busy;
        double total = 0;
        pool.runRegion(regionBegin.x, regionBegin.y, regionSize.x, regionSize.y, false,
                       [&](ThreadRegion& worker) {
                           double sum = 0;
                           worker.forEachPixel([&](uint32 x, uint32 y) {
                               const math::Vec3f& c = image.data[y * image.width + x];
                               sum += double(c.x) + c.y + c.z;
                           });
                           while (busy.test_and_set(std::memory_order_acquire)) {
                           }
                           total += sum;
                           busy.clear(std::memory_order_release);
                       });
        const double pixels = double(regionSize.x) * regionSize.y;
        if (pixels > 0) production.updateEnergy(float(total / pixels));
    }
    if (mode == GenerateMode::Final || mode == GenerateMode::FinalFloat)
        sampleImage.applyNoiseAndGrain();
    sampleImage.generatePassImage(owner->pass, owner->colorSpace(), true);
}

bool Solver::writePass(const vessa_sdk::Node& passNode, const String& colorSpace, Vsi& image) {
    Passes::Pass* found = nullptr;
    for (Passes::Pass* candidate : passes.all)
        if (candidate->node == passNode) {
            found = candidate;
            break;
        }
    if (!found) return false;
    found->computeRange();
    ImageFloat3& out = image.pixelColor;
    const Vector2d<uint32>& counts = image.sampleCounts;
    if (out.width != counts.width || out.height != counts.height) return false;
    image.pool().runRegion(0, 0, out.width, out.height, false, [&](ThreadRegion& worker) {
        worker.forEachPixel([&](uint32 x, uint32 y) {
            const uint32 at = y * out.width + x;
            out.data[at] = found->value(x, y, counts.data[at]);
        });
    });
    image.generateImageRgba8(colorSpace, false);
    return true;
}

}  // namespace qm::vessa::korvel::cpu
