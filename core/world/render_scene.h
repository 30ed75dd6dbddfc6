#pragma once

#include <atomic>
#include <memory>

#include "core/world/render_context.h"
#include "core/world/render_world.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

// The render context the engine core owns: the render copy of the host's scene, the interactive
// flag and the render world made from them.
class RenderScene final : public RenderContext {
public:
    RenderScene();
    ~RenderScene();
    RenderScene(const RenderScene&) = delete;
    RenderScene& operator=(const RenderScene&) = delete;

    // Drops the render objects and keeps `scene` itself when it defines the shared-scene marker,
    // otherwise a clone of it. False when a clone cannot be made.
    bool setSdkScene(vessa_sdk::Scene scene);
    // Drops the render objects and renders `copy`, made by renderCopyOf beforehand: a caller that
    // guards the render copy with a lock of its own need not hold it while the host's scene is
    // copied.
    void adoptSdkScene(vessa_sdk::Scene copy);
    vessa_sdk::Scene sdkScene() override;
    CameraView* currentCamera() override;
    RenderWorld* renderWorld() override { return m_world.get(); }

    // The render world's operations; each fails with a logged error without a world.
    bool build(UpdateFlags flags, bool& partitionNeeded);
    bool prepare(uint64 sceneKey, bool mainSolverPresent);
    // `moves` tells what the changes moved; nothing when not known.
    bool update(UpdateFlags& flags, bool full, const Moves& moves = {});

    // Null without a world.
    SpacePartition* spacePartition();
    Surface* groundSurface();
    Instance* groundInstance();
    const ClipPlanes* clipPlanes();

    // Written by the engine core, read by the world.
    std::atomic<bool> interactive{false};

private:
    bool worldAvailable() const;

    vessa_sdk::Scene m_sdkScene{nullptr};
    std::unique_ptr<RenderWorld> m_world;
};

// The scene a render works on: the host's own document when it defines
// "__cli__shared__scene__" (the host edits the very document being rendered), else a clone;
// null when the clone fails or `scene` is null.
vessa_sdk::Scene renderCopyOf(vessa_sdk::Scene scene);

}  // namespace qm::vessa
