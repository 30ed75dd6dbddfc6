#include "core/engine/engine_render_world.h"

#include "core/world/render_scene.h"

namespace qm::vessa {

namespace {

// Every render context the library makes renders through the engine scene; tests may register
// their own world over it for a while.
const ScopedRenderWorldMaker g_engineWorld([](RenderScene& context) {
    return std::make_unique<EngineRenderWorld>(context);
});

}  // namespace

EngineRenderWorld::EngineRenderWorld(RenderScene& context) : m_context(context) {}

void EngineRenderWorld::follow() {
    // The context already holds the render copy; taking it again would clone it a second time.
    if (m_scene.sdkScene != m_context.sdkScene()) m_scene.sdkScene = m_context.sdkScene();
    m_scene.interactive = m_context.interactive.load();
}

bool EngineRenderWorld::build(UpdateFlags flags, bool& partitionNeeded) {
    bool structureChanged = false;
    const bool built = m_scene.buildRenderWorld(flags, &structureChanged);
    partitionNeeded = structureChanged;
    return built;
}

bool EngineRenderWorld::prepare(uint64 sceneKey, bool mainSolverPresent) {
    follow();
    return m_scene.prepare(sceneKey, mainSolverPresent);
}

bool EngineRenderWorld::update(UpdateFlags& flags, bool full, const Moves& moves) {
    follow();
    return m_scene.update(&flags, full, moves);
}

void EngineRenderWorld::clear() {
    m_scene.clear(false);
}

CameraView* EngineRenderWorld::currentCamera() {
    return m_scene.currentCamera;
}

SpacePartition* EngineRenderWorld::spacePartition() {
    return &m_scene.spacePartition;
}

Surface* EngineRenderWorld::groundSurface() {
    return m_scene.groundSurface();
}

Instance* EngineRenderWorld::groundInstance() {
    return m_scene.groundInstance();
}

const ClipPlanes* EngineRenderWorld::clipPlanes() {
    return &m_scene.clipPlaneRecords;
}

Scene* engineSceneOf(RenderContext* context) {
    auto* world = context ? dynamic_cast<EngineRenderWorld*>(context->renderWorld()) : nullptr;
    return world ? &world->scene() : nullptr;
}

}  // namespace qm::vessa
