#pragma once

#include "corelib/string.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/prepare/update_flags.h"

// Brings the render copy of a scene document into a renderable state before the render world
// reads it: smart nodes build their graphs, changed meshes are preprocessed and modified, nodes
// that read per-hit context are wired to the scene's "defaultUVs" and "impactInfo" nodes, and
// the nodes the render state depends on are prepared. Everything is written into the document.
namespace qm::vessa_sdk {

// The whole preparation for the visible geometry `paths`; raises the materials flag when smart
// nodes exist and the geometry flag when a modifier changed a mesh. False, logged, when a mesh
// cannot be preprocessed or the Prep of a node of the render state fails.
bool prepareForRender(Scene scene, vessa::UpdateFlags& flags, const PathVector& paths);

// Prepares every smart node once and appends each one's output node and the nodes upstream of it
// to `results`. A "pbr" node with a free "uvCoord" gets a texture transform of its own first.
void executeSmartNodes(Scene scene, vessa::UpdateFlags& flags, NodeVector& results);

// Applies each mesh's modifiers in its "modifiers" order, each modifier once per mesh, meshes in
// parallel; a modifier that changed points or UVs has the mesh preprocessed again. False when
// that fails (meshes not yet started are then left alone).
bool executeGeoModifiers(const NodeVector& meshes, vessa::UpdateFlags& flags);

// Makes sure "defaultUVs" and "impactInfo" exist, binds UV channels, and connects the free
// context inputs of `nodes`: "uvCoord" of texture transforms, "tangentFrame" and
// "localPosition" of 3D textures.
void connectContextInputs(Scene scene, const NodeVector& nodes);

// Connects the node's input to the source's output when both exist with that type and the
// input is not connected; otherwise does nothing.
void connectIfFree(Node node, const String& input, Node source, const String& output,
                   AttrType type);
void connectSameName(Node node, const String& name, Node source, AttrType type);

// Whether the modifier's "modifies" list (comma-separated, parts compared exactly) names
// "points" or "uvs".
bool modifiesGeometry(Node modifier);

}  // namespace qm::vessa_sdk
