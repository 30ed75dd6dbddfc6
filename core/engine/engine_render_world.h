#pragma once

#include "core/engine/engine_scene.h"
#include "core/world/render_context.h"
#include "core/world/render_world.h"

namespace qm::vessa {

class RenderScene;

// The engine scene as the render world of a render context: it renders the context's render
// copy and follows the context's interactive flag. Registered as the maker of every context's
// world while the library is loaded.
class EngineRenderWorld final : public RenderWorld {
public:
    explicit EngineRenderWorld(RenderScene& context);

    bool build(UpdateFlags flags, bool& partitionNeeded) override;
    bool prepare(uint64 sceneKey, bool mainSolverPresent) override;
    bool update(UpdateFlags& flags, bool full, const Moves& moves) override;
    void clear() override;
    CameraView* currentCamera() override;
    SpacePartition* spacePartition() override;
    Surface* groundSurface() override;
    Instance* groundInstance() override;
    const ClipPlanes* clipPlanes() override;

    Scene& scene() { return m_scene; }

private:
    // Takes the context's render copy and interactive flag before each pass over the scene.
    void follow();

    RenderScene& m_context;
    Scene m_scene;
};

// The engine scene a context renders; null when its world is not the engine's or it has none.
Scene* engineSceneOf(RenderContext* context);

}  // namespace qm::vessa
