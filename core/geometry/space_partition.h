#pragma once

namespace qm::vessa {

class ObserverSystem;
class RenderScene;
class Surface;
class Instance;
struct ClipPlanes;

// The top-level ray-tracing scene of a render. Its build runs on a thread of its own, so the
// engine core polls it, reports its progress to the partition's observers and may go on before
// it ends; a solver that starts meanwhile waits on `isBuilding` itself.
class SpacePartition {
public:
    virtual ~SpacePartition() = default;

    // Starts building the context's top-level scene and returns at once.
    virtual void build(RenderScene& context) = 0;
    virtual bool isBuilding() const = 0;
    // True once the build was cancelled: the partition cannot be traced.
    virtual bool cancelRequested() const = 0;
    // The share of the build done, 0 to 1.
    virtual float progress() const = 0;
    // The observers the engine core subscribes its own to.
    virtual ObserverSystem& observers() = 0;

    // Companions the engine core hands over before each sequence; null when absent.
    Surface* groundSurface = nullptr;
    Instance* groundInstance = nullptr;
    const ClipPlanes* clipPlanes = nullptr;
};

}  // namespace qm::vessa
