#pragma once

#include "corelib/export.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/api/interfaces/modify_flags.h"

// The Modify entry point of the smoothNormals node type: recomputes the `normals` of every motion
// step of the target mesh, one normal per point position, weighted as the node's `mode` says;
// "flat" empties them instead. Sets kNormalsModified in the flags (which may be null) unless the
// mode is "flat". False, changing nothing, for a null node, a target that is no mesh, an unknown
// mode, a mesh without steps, or one whose faces give no triangle, 2^30 or more, or more points
// than the largest position table.
QM_C_API bool smoothNormalsModify(const qm::vessa_sdk::interfaces::INode* modifier,
                                  qm::vessa_sdk::interfaces::ModifyFlags* flags,
                                  const qm::vessa_sdk::interfaces::INode* target);

namespace qm::vessa_sdk::nodes {

// The bit the smoothNormals node sets when it wrote normals.
inline constexpr uint32 kNormalsModified = 0x1000;

}  // namespace qm::vessa_sdk::nodes
