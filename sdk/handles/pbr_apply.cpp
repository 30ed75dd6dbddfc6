// Applying a texture set to a material: a "pbr" material takes the file names in its
// "overrides", a "principled" or "uber" material a network of texture nodes named after it. One
// call is one undo step and one event group.
#include "corelib/log.h"
#include "corelib/path.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/scene_scopes.h"
#include "sdk/handles/pbr_normal_variants.h"
#include "sdk/handles/pbr_texture_set.h"
#include "sdk/scene/find_or_create_node.h"
#include "sdk/scene/pbr_texture_network.h"

namespace qm::vessa_sdk::impl {

namespace {

using vessa_sdk::Input;
using vessa_sdk::Output;
using NodeHandle = vessa_sdk::Node;
using SceneHandle = vessa_sdk::Scene;

// The path is set only when it differs, which avoids a needless change to the scene. An empty set
// is accepted here, unlike for the other materials.
void applyToPbr(const PbrTextureSet& set, NodeHandle material, bool setPath) {
    if (setPath && material.asPath() != set.inputPath()) material.setPath(set.inputPath());
    const Input overrides = material.input("overrides");
#define VESSA_SDK_PBR_OVERRIDE(getter, Word) \
    overrides.input(#getter) = ::qm::Path::file(set.getter(), false, true);
    // Writes every channel, including those the set has no file for; their empty name clears an
    // override left by an earlier set.
    VESSA_SDK_PBR_CHANNELS(VESSA_SDK_PBR_OVERRIDE)
#undef VESSA_SDK_PBR_OVERRIDE
    material.input("normalFlipGreen") = asksForGreenFlip(set.normal());
}

// The check for an empty set comes before any node is found or created, so a refusal leaves the
// scene as it was.
bool applyToMaterial(const PbrTextureSet& set, NodeHandle material, SceneHandle& scene) {
    if (set.numResolvedPaths() == 0) {
        logError("Cannot apply PBR texture set with zero resolved paths.");
        return false;
    }
    const NodeHandle texform =
        findOrCreateNode(scene.impl(), material.name() + "Texform", String("texform"));
    PbrNetworkSettings settings;
    // A node that already has the texform's name may be of another type and lack this output; the
    // textures then get an orphan output as their coordinate.
    settings.uvCoord = texform.hasOutput("outUV") ? texform.output("outUV") : Output();
    settings.normalFlipGreen = asksForGreenFlip(set.normal());
    wirePbrTextures(scene.impl(), material, set, settings);
    return true;
}

}  // namespace

bool PbrTextureSet::applyTo(interfaces::INode* materialInterface, bool setPbrPath) const {
    if (!materialInterface) return false;
    const NodeHandle material(materialInterface);
    if (!material.isTypeOf(StringVector{"pbr", "uber", "principled"})) {
        logError("Cannot apply PBR texture set to other than PBR, Uber, or Principled materials.");
        return false;
    }
    SceneHandle scene = material.scene(false);
    if (!scene) return false;
    // Both scopes last until the function returns. The event scope is opened second and so closes
    // first, which keeps the event group inside the undo step.
    const SceneHandle::UndoScope step(scene, "Redo PBR assignment", "Undo PBR assignment");
    const SceneHandle::EventScope events(scene);
    if (!material.isTypeOf("pbr")) return applyToMaterial(*this, material, scene);
    applyToPbr(*this, material, setPbrPath);
    return true;
}

}  // namespace qm::vessa_sdk::impl
