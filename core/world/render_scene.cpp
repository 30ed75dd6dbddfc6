/*
 * Holds the render copy of the host's scene together with the world built from it, and forwards
 * the engine's calls to that world. The world comes from a registered maker and may be null:
 * build, prepare and update then log an error and fail, while the queries quietly return null.
 */
#include "core/world/render_scene.h"

#include <utility>

#include "corelib/log.h"
#include "corelib/registry_slots.h"

namespace qm::vessa {

namespace {

struct RenderWorldMakerTag;
using Maker = RegistrySlots<RenderWorldMakerTag, RenderWorldMaker>;

}  // namespace

ScopedRenderWorldMaker::ScopedRenderWorldMaker(RenderWorldMaker maker)
    : m_registration(Maker::instance().registration(0, std::move(maker))) {}

// An empty maker gives a null world instead of a call through an empty function.
std::unique_ptr<RenderWorld> makeRenderWorld(RenderScene& context) {
    const RenderWorldMaker maker = Maker::instance().get();
    return maker ? maker(context) : nullptr;
}

// m_world is the last member, so the scene handle and the interactive flag are already initialised
// when the maker receives this object.
RenderScene::RenderScene() : m_world(makeRenderWorld(*this)) {}

RenderScene::~RenderScene() = default;

vessa_sdk::Scene renderCopyOf(vessa_sdk::Scene scene) {
    return scene.findDef("__cli__shared__scene__") ? scene : scene.clone();
}

bool RenderScene::setSdkScene(vessa_sdk::Scene scene) {
    adoptSdkScene(renderCopyOf(scene));
    // A null scene counts as success; a failed clone returns false, with the old render objects
    // already gone.
    return !scene || m_sdkScene;
}

void RenderScene::adoptSdkScene(vessa_sdk::Scene copy) {
    // Cleared first, while m_sdkScene still holds the scene the render objects came from.
    if (m_world) m_world->clear();
    m_sdkScene = copy;
}

vessa_sdk::Scene RenderScene::sdkScene() {
    return m_sdkScene;
}

CameraView* RenderScene::currentCamera() {
    return m_world ? m_world->currentCamera() : nullptr;
}

bool RenderScene::worldAvailable() const {
    if (m_world) return true;
    logError("Cannot render: the render world is not available in this build.");
    return false;
}

bool RenderScene::build(UpdateFlags flags, bool& partitionNeeded) {
    return worldAvailable() && m_world->build(flags, partitionNeeded);
}

bool RenderScene::prepare(uint64 sceneKey, bool mainSolverPresent) {
    return worldAvailable() && m_world->prepare(sceneKey, mainSolverPresent);
}

bool RenderScene::update(UpdateFlags& flags, bool full, const Moves& moves) {
    // Written to the caller's flags before the world is checked, so they are all set even when the
    // update fails.
    if (full) flags.setAll();
    return worldAvailable() && m_world->update(flags, full, moves);
}

SpacePartition* RenderScene::spacePartition() {
    return m_world ? m_world->spacePartition() : nullptr;
}

Surface* RenderScene::groundSurface() {
    return m_world ? m_world->groundSurface() : nullptr;
}

Instance* RenderScene::groundInstance() {
    return m_world ? m_world->groundInstance() : nullptr;
}

const ClipPlanes* RenderScene::clipPlanes() {
    return m_world ? m_world->clipPlanes() : nullptr;
}

}  // namespace qm::vessa
