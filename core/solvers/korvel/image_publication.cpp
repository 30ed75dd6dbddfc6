// The images a render hands out: to the owner's observers, and for the host's refresh and save
// requests between iterations.
#include <mutex>

#include "core/solver/solver_old.h"
#include "core/solvers/korvel/solver.h"

namespace qm::vessa::korvel::cpu {

// Observers are notified under the mutex that also guards the pending save's fields. The region is
// attached only for a crop: 10 x 6 pixels at (4, 2) in a 32 x 24 frame travel with that size and
// offset. Nothing is sent while either pixel buffer is empty.
void Solver::publishImage(const String& name) {
    const math::Vec2u size = lastResolution;
    if (sampleImage.displayImage.count == 0 || sampleImage.pixelColor.count == 0) return;
    const bool whole = regionBegin.x == 0 && regionBegin.y == 0 && regionSize == size;
    auto* rgba = reinterpret_cast<math::RgbaT<unsigned char>*>(sampleImage.displayImage.data);
    auto* rgb = reinterpret_cast<math::RgbT<float>*>(sampleImage.pixelColor.data);
    const vessa_sdk::Image image =
        whole ? vessa_sdk::Image(size.x, size.y, rgba, rgb)
              : vessa_sdk::Image(
                    size.x, size.y,
                    math::RegionT<int>(math::Vec2i(int(regionSize.x), int(regionSize.y)),
                                       math::Vec2i(int(regionBegin.x), int(regionBegin.y))),
                    rgba, rgb);
    const std::lock_guard lock(owner->imageMutex);
    const String passName = name.isEmpty() ? pass.name() : name;
    owner->observers.notify([passName, image](VessaObserver* o) { o->onImage(passName, image); });
}

void Solver::serviceImageRequests() {
    const bool refresh = owner->refreshRequested.load();
    const bool write = owner->writeRequested.load();
    if (!refresh && !write) return;
    RegionPool& pool = sampleImage.pool();
    mergeIlluminances(pool);
    generateImageDefault(pool,
                         production.state < 3 ? GenerateMode::Preview : GenerateMode::Production,
                         denoiseFlag(write));
    // A refresh raised after the load above found none stays set for the next call, because the
    // short circuit then skips the exchange.
    if (refresh && owner->refreshRequested.exchange(false)) publishImage(String());
    if (!write || !owner->writeRequested.exchange(false)) return;
    String path, space;
    uint64 depth = 0;
    {
        // The lock covers only the copies: writeImage can publish an extra pass, and publishImage
        // takes this same mutex.
        const std::lock_guard lock(owner->imageMutex);
        path = owner->pendingPath;
        space = owner->pendingColorSpace;
        depth = owner->pendingBitDepth;
    }
    if (path.isEmpty() || !owner->writeImage(owner->pass, path, depth, space, nullptr)) return;
    const std::lock_guard lock(owner->imageMutex);
    // Cleared only if unchanged, so that a different path stored while the file was being written
    // survives. A failed write returns earlier and leaves the path in place.
    if (owner->pendingPath == path) owner->pendingPath = String();
}

}  // namespace qm::vessa::korvel::cpu
