// The rules of the scene upgrade, grouped by the newest file version each applies to.
#pragma once

#include "corelib/math_types.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/files/scene_upgrade.h"

namespace qm::vessa_sdk::impl::upgrade {

// What every rule works on: the scene and the nodes it held before the read.
struct Context {
    mutable vessa_sdk::Scene scene;  // a handle: its operations are not const
    const PreexistingNodes& preexisting;

    bool preexists(const vessa_sdk::Node& node) const {
        return preexisting.find(node.impl()) != nullptr;
    }
    // The nodes of the types (or derived ones) in creation order, listed once before a rule
    // changes anything; the pre-existing ones only when asked.
    NodeVector nodesOf(const StringVector& types, bool withPreexisting = false) const;
};

// An input that exists (of `type`, any for Null); an empty handle, without a log line or an ad
// hoc input, when it does not.
vessa_sdk::Input existing(const vessa_sdk::Node& node, const String& name,
                          AttrType type = AttrType_Null);
// Removes the input when the node has it.
void removeIfPresent(vessa_sdk::Node node, const String& name);
// Moves an old input's value to its new name.
void rename(vessa_sdk::Node node, const char* from, const char* to);

// Group 1 runs for files of exactly its version; every other group for files up to its version.
void layersAndSurfaces(const Context& context);         // 20181004 (exactly)
void domeOrientationAndGround(const Context& context);  // 20191122
void axisConvention(const Context& context);            // 20200325
void uvsAndTexforms(const Context& context);            // 20200427
void normalStrengths(const Context& context);           // 20200520
void exposureAndSolver(const Context& context);         // 20200620
void passStopAndTonemapping(const Context& context);    // 20210319
void complexIorPaths(const Context& context);           // 20211215
void trianglesToPolygons(const Context& context);       // 20220413
void parallelProjection(const Context& context);        // 20220609
void triplanarSpace(const Context& context);            // 20221123
void proceduralSpaceAndScale(const Context& context);   // 20221203
void flakesAndScratches(const Context& context);        // 20221229
void textureAlphas(const Context& context);             // 20230411
void passDenoise(const Context& context);               // 20240924
void domeProjections(const Context& context);           // 20241014

}  // namespace qm::vessa_sdk::impl::upgrade
