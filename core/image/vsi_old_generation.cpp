// The per-pass sample image's display and output images: tone mapping in overlapping tiles at
// sub-pixel resolution, the highlight filter, the reduction to pixels and the dithered bytes.
#include <algorithm>
#include <optional>
#include <system_error>

#include "core/geometry/sensor.h"
#include "core/image/colour_line_filter.h"
#include "core/image/denoise.h"
#include "core/image/post_effect_progress.h"
#include "core/image/tonemapping.h"
#include "core/image/vsi_old_image.h"
#include "core/image/vsi_old_tiles.h"
#include "core/image/vsi_old_tonemap.h"
#include "corelib/log.h"
#include "corelib/os/processors.h"

namespace qm::vessa {
namespace {

// A view of `image` as the colour-line filter's image type (the same layout, borrowed).
ImageFloat3 filterView(const Vector2d<math::Vec3f>& image) {
    ImageFloat3 view;
    view.wrap(image.data, image.size());
    return view;
}

// Hands the post effects' progress to the solver.
class OwnerProgress final : public PostEffectProgress {
public:
    explicit OwnerProgress(VsiOldOwner& owner) : m_owner(owner) {}
    void report(float fraction, uint32 step, uint32 stepCount) override {
        m_owner.vsiNotifyProgress(fraction, step, stepCount);
    }

private:
    VsiOldOwner& m_owner;
};

}  // namespace

bool VsiOldImage::sumsFitOutput() const {
    const math::Vec2u w = floatOutput.size();
    return !floatOutput.isEmpty() && rgba8Output.size() == w && sums.counts.size() == w &&
           sums.colour.width >= w.x && sums.colour.height >= w.y &&
           sums.luminance.width >= 2 * w.x && sums.luminance.height >= 2 * w.y &&
           tileA.width >= kTileSize.x && tileA.height >= kTileSize.y &&
           tileB.size() == tileA.size() && tileC.size() == tileA.size();
}

bool VsiOldImage::workingFitsOutput() const {
    const math::Vec2u w = floatOutput.size();
    return !floatOutput.isEmpty() && rgba8Output.size() == w && workingImage.width >= w.x &&
           workingImage.height >= w.y;
}

uint32 VsiOldImage::bandCount() const {
    return generationBands != 0 ? generationBands : os::numLogicalProcessors();
}

template <class Work>
void VsiOldImage::runPoolRows(uint32 count, const Work& work) {
    // Rows go out a few at a time, and idle workers take them from busy ones, so that a worker
    // the system holds up never holds up the step.
    constexpr uint32 kRowsPerItem = 8;
    const uint32 workers = bandCount();
    // A pool short of threads still runs every row, fewer at a time.
    if (m_bandPoolSize != workers) {
        bandPool.start(workers);
        m_bandPoolSize = workers;
    }
    bandPool.runRange((count + kRowsPerItem - 1) / kRowsPerItem, [&](ThreadRegion& worker) {
        worker.forEachItem([&](uint32 item) {
            work(item * kRowsPerItem, std::min(count, (item + 1) * kRowsPerItem));
        });
    });
}

bool VsiOldImage::generateImages(bool useGpu, const String&, Sensor& sensor, float, bool final,
                                 bool denoise) {
    if (!sensor.activeTonemapper) {
        logError("Cannot generate the pass's image: the camera has no tone mapper.");
        return false;
    }
    const bool tiled = !sums.counts.isEmpty();
    if (!(tiled ? sumsFitOutput() : workingFitsOutput())) {
        logError("Cannot generate the pass's image: its buffers do not match its %u x %u pixels.",
                 floatOutput.width, floatOutput.height);
        return false;
    }
    if (denoise) logWarning("Pass image: denoising of pass images is not available in this build.");
    try {
        if (tiled)
            generateTiled(*sensor.activeTonemapper, final, useGpu, denoise);
        else if (!generateUntiled(*sensor.activeTonemapper, final, useGpu, denoise))
            return false;
        return vsi_old::ditherInBands(rgba8Output, floatOutput, generationBands);
    } catch (const std::system_error& error) {
        // A thread that cannot be started or joined ends this image, never the engine.
        logError("Cannot generate the pass's image: %s.", error.what());
        return false;
    }
}

vsi_old::EffectPlanes VsiOldImage::fillAndApplyEffects(const Tonemapping& tonemapper, uint32 bands,
                                                       bool denoise) {
    const vsi_old::EffectPlanes planes{&effectX, &effectY, &effectZ, state.diffractionOn()};
    const math::Vec2u size = floatOutput.size();
    const math::Vec2u planeSize = planes.subPixels ? math::Vec2u{2 * size.x, 2 * size.y} : size;
    // Planes of another size belong to other switches or another image: none this time.
    if (!state.anyEffectOn() || !planes.present() || effectX.size() != planeSize ||
        effectY.size() != planeSize || effectZ.size() != planeSize)
        return {};
    runPoolRows(size.y, [&](uint32 first, uint32 end) {
        for (uint32 row = first; row < end && !isAborting(); ++row)
            vsi_old::fillEffectPlanes(sums, exposureFactor, planes, size.x, row, row + 1);
    });
    const uint32 steps = numOutputImages(denoise);
    std::optional<OwnerProgress> reporter;
    if (solver) reporter.emplace(*solver);
    PostEffectProgress* progress = reporter ? &*reporter : nullptr;
    if (state.diffractionOn())
        state.applyDiffraction(effectX, effectY, effectZ, progress, bands,
                               steps - uint32(state.bloomOn()) - 1, steps);
    if (state.bloomOn())
        state.applyBloom(effectX, effectY, effectZ, progress, tonemapper, bands, steps - 1, steps);
    return planes;
}

bool VsiOldImage::generateUntiled(const Tonemapping& tonemapper, bool postProcess, bool useGpu,
                                  bool denoise) {
    const bool reporting = postProcess && solver;
    if (reporting) solver->vsiNotifyProgress(0.0f, 1, numOutputImages(denoise));
    // The header's iterations may come from a file: without any the image is black, never
    // the infinity of a division by 0.
    const uint32 iterations = uint32(header.iterations);
    generationPool.image = this;
    generationPool.tonemapper = &tonemapper;
    generationPool.exposure = iterations == 0 ? 0.0f : exposureFactor / float(iterations);
    if (!generationPool.run(floatOutput.size(), bandCount())) return false;
    if (reporting) solver->vsiShowProgress();
    if (denoise && !denoiseColor(useGpu)) logError("Denoiser failed.");
    return !isAborting();
}

void VsiOldImage::generateTiled(const Tonemapping& tonemapper, bool postProcess, bool useGpu,
                                bool denoise) {
    const math::Vec2u size = floatOutput.size();
    const uint32 bands = bandCount();
    std::vector<vsi_old::Tile> tiles = vsi_old::tileGrid(size);
    if (wholeImageTile) {
        tiles = {{{0, 0}, size, {0, 0}, size}};
        const math::Vec2u scratch{std::max(2 * size.x, kTileSize.x),
                                  std::max(2 * size.y, kTileSize.y)};
        if (tileA.size() != scratch &&
            !(tileA.resize(scratch) && tileB.resize(scratch) && tileC.resize(scratch)))
            throw std::system_error(std::make_error_code(std::errc::not_enough_memory));
    }
    const ImageFloat3 a = filterView(tileA), b = filterView(tileB);
    ImageFloat3 c = filterView(tileC);
    const vsi_old::TileTargets targets{&tileA, &tileB, &tileC, !postProcess};
    const vsi_old::EffectPlanes planes =
        postProcess ? fillAndApplyEffects(tonemapper, bands, denoise) : vsi_old::EffectPlanes{};
    Vector2d<math::Vec3f> albedo, normal;
    if (denoise && !(albedo.resize(tileC.size()) && normal.resize(tileC.size())))
        throw std::system_error(std::make_error_code(std::errc::not_enough_memory),
                                "no memory for the denoiser's guides");
    const bool reporting = postProcess && solver;
    const uint32 steps = numOutputImages(denoise);
    for (uint64 index = 0; index < tiles.size(); ++index) {
        const vsi_old::Tile& tile = tiles[index];
        if (reporting) solver->vsiNotifyProgress(float(index) / float(tiles.size()), 0, steps);
        // Without the highlight filter or the denoiser only the reduction reads the margins,
        // and of the rows above and below the core only the nearest.
        const bool wholeMargins = postProcess || denoise;
        const uint32 top = wholeMargins || tile.coreOrigin.y == tile.origin.y
                               ? tile.origin.y
                               : tile.coreOrigin.y - 1;
        const uint32 bottom =
            std::min(tile.origin.y + tile.size.y,
                     wholeMargins ? ~0u : tile.coreOrigin.y + tile.coreSize.y + 1);
        runPoolRows(bottom - top, [&](uint32 first, uint32 end) {
            for (uint32 row = top + first; row < top + end && !isAborting(); ++row)
                vsi_old::tonemapTileRows(sums, tonemapper, exposureFactor, tile, planes, targets,
                                         row, row + 1);
        });
        const math::Vec2u subPixels{2 * tile.size.x, 2 * tile.size.y};
        if (postProcess)
            runPoolRows(subPixels.y, [&](uint32 first, uint32 end) {
                colourLineFilterRows(a, b, c, {0, 0}, subPixels, first, end);
            });
        if (denoise) {
            vsi_old::tileGuides(sums, tile, albedo, normal);
            // The tile goes on as the denoiser left it.
            if (!vsi::denoiseWithAux(useGpu, tileC, albedo, normal, subPixels, false))
                logError("Denoiser failed.");
        }
        runPoolRows(tile.coreSize.y, [&](uint32 first, uint32 end) {
            const uint32 y = tile.coreOrigin.y;
            vsi_old::reduceTileRows(floatOutput, tileC, sharpnessKernel, size, tile.origin,
                                    {tile.coreOrigin.x, y + first},
                                    {tile.coreOrigin.x + tile.coreSize.x, y + end});
        });
    }
    if (reporting) solver->vsiShowProgress();
}

}  // namespace qm::vessa
