#pragma once

#include "core/geometry/camera_view.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

class RenderWorld;

// What a per-pass solver asks of the render context (the engine's scene) it renders.
struct RenderContext {
    // The render copy of the host's scene that the context was built from.
    virtual vessa_sdk::Scene sdkScene() = 0;
    // Null while the context has no camera.
    virtual CameraView* currentCamera() = 0;
    // The world the context renders; null without one.
    virtual RenderWorld* renderWorld() { return nullptr; }

protected:
    ~RenderContext() = default;
};

}  // namespace qm::vessa
