#pragma once

#include <functional>
#include <memory>

#include "core/geometry/camera_view.h"
#include "core/world/moves.h"
#include "core/world/update_flags.h"
#include "corelib/scoped_registration.h"
#include "corelib/types.h"
#include "sdk/api/handle_vectors.h"

namespace qm::vessa {

class RenderScene;
class SpacePartition;
class Surface;
class Instance;
struct ClipPlanes;

// The translated scene a render traces: what the render world subsystem adds to the render
// context. The context makes its world with the registered maker; without one, the context
// refuses to render.
class RenderWorld {
public:
    virtual ~RenderWorld() = default;

    // Builds the world from the context's render copy. Sets `partitionNeeded` when the space
    // partition must be rebuilt, also on failure.
    virtual bool build(UpdateFlags flags, bool& partitionNeeded) = 0;
    // Translates the render copy for a render.
    virtual bool prepare(uint64 sceneKey, bool mainSolverPresent) = 0;
    // Rebuilds what the flags name; may set further or clear flags in place. `moves` tells what
    // the changes moved.
    virtual bool update(UpdateFlags& flags, bool full, const Moves& moves) = 0;
    // Drops the render objects made from an earlier render copy.
    virtual void clear() = 0;
    virtual CameraView* currentCamera() = 0;
    virtual SpacePartition* spacePartition() = 0;
    // Entry 0 of the surface and instance lists; null when absent.
    virtual Surface* groundSurface() = 0;
    virtual Instance* groundInstance() = 0;
    virtual const ClipPlanes* clipPlanes() = 0;
};

using RenderWorldMaker = std::function<std::unique_ptr<RenderWorld>(RenderScene& context)>;

// Registers the maker of render worlds for the life of the object, then restores the earlier
// one. Contexts made meanwhile use it.
class ScopedRenderWorldMaker {
public:
    explicit ScopedRenderWorldMaker(RenderWorldMaker maker);

private:
    ScopedRegistration<RenderWorldMaker> m_registration;
};

// A world from the registered maker; null when none is registered.
std::unique_ptr<RenderWorld> makeRenderWorld(RenderScene& context);

}  // namespace qm::vessa
