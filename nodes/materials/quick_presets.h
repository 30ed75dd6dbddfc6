#pragma once

#include "nodes/framework/material_presets.h"
#include "nodes/materials/material_graph.h"

// The graphs of the quick material's types. Each builds its nodes under `baseName` (the
// material's name, "_" and the type) and gives the top node.
namespace qm::vessa_sdk::nodes {

// What every preset reads of the quick material, computed once per preparation.
struct QuickInputs {
    Node material;
    Scene scene;
    String baseName;
    double roughness;     // clamped to [0, 100]
    double specularity;   // clamped to [0, 1]
    double translucence;  // clamped to [0, 1]

    Input operator[](const char* name) const { return inputOf(material, name); }
    Node generated(const char* suffix, const char* type) const {
        return findOrCreateNode(scene, baseName + suffix, type);
    }
    // The preset's top node, found or made, with the material's common inputs handed over.
    Node top(const char* suffix, const char* type) const {
        const Node node = generated(suffix, type);
        forwardInputs(material, node);
        return node;
    }
};

// Writes a constant and drops any earlier connection, so the constant is in force.
template <class T>
void fixValue(Input target, const T& value) {
    target.set(value);
    target.disconnect();
}

Node buildQuickDiffuse(const QuickInputs& in);
Node buildQuickMetal(const QuickInputs& in);
Node buildQuickPlastic(const QuickInputs& in);
Node buildQuickCeramic(const QuickInputs& in);
Node buildQuickEmitter(const QuickInputs& in);
Node buildQuickGlass(const QuickInputs& in);
Node buildQuickGem(const QuickInputs& in);
Node buildQuickArchGlass(const QuickInputs& in);
Node buildQuickLiquid(const QuickInputs& in);
Node buildQuickLeaf(const QuickInputs& in);

// The seven gems by lower-case name, built on first use (safe from any thread) and never changed.
const GemPresets& quickGems();

}  // namespace qm::vessa_sdk::nodes
