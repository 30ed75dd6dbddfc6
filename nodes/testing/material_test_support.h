// What the tests of the material nodes share: a document with the built-in definitions, the
// resolution of a material as the render world does it, and the exported entry points.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "corelib/export.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/testing/scene_text_test_support.h"
#include "sdk/values/eval_ctx.h"

using qm::vessa_sdk::EvalCtx;
using qm::vessa_sdk::interfaces::INode;

#define VESSA_TEST_MATERIAL_ENTRY_POINTS(type)                \
    QM_C_API bool type##Init(const INode* node, void** slot); \
    QM_C_API bool type##Prep(const INode* node, void* data);  \
    QM_C_API bool type##Eval(EvalCtx* ctx, void* out);        \
    QM_C_API bool type##Free(const INode* node, void** slot);
VESSA_TEST_MATERIAL_ENTRY_POINTS(ceramic)
VESSA_TEST_MATERIAL_ENTRY_POINTS(glass)
VESSA_TEST_MATERIAL_ENTRY_POINTS(plastic)
VESSA_TEST_MATERIAL_ENTRY_POINTS(urethane)
VESSA_TEST_MATERIAL_ENTRY_POINTS(metal)
VESSA_TEST_MATERIAL_ENTRY_POINTS(water)
VESSA_TEST_MATERIAL_ENTRY_POINTS(polypropylene)
VESSA_TEST_MATERIAL_ENTRY_POINTS(quickMaterial)
#undef VESSA_TEST_MATERIAL_ENTRY_POINTS

namespace qm::vessa_sdk::testing {

// A document with the built-in node types.
class MaterialScene : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_scene.loadDefs("load-core-nodes-only")); }

    // The node the render world renders for `material`: it prepares the material, reads outNode
    // without a context and looks that name up in the material's scene.
    static Node resolve(Node material) {
        EXPECT_TRUE(material.nodePrep());
        const String name = material.output("outNode").asString();
        return material.scene(true).findNode(name);
    }

    // The document's text without its header's time of writing, which may move on between two
    // texts of the same document.
    std::string documentText() { return withoutTimeLine(m_scene.serialize().buf()); }

    Scene m_scene;
};

// One material named "m", given its inputs by `setup`; `check` reads the graph it resolves to.
struct GraphCase {
    const char* name;
    std::function<void(Scene&, Node material)> setup;
    std::function<void(Scene&)> check;
};

inline void PrintTo(const GraphCase& row, std::ostream* out) {
    *out << row.name;
}

inline std::string graphCaseName(const ::testing::TestParamInfo<GraphCase>& info) {
    return info.param.name;
}

// A setup that writes `value` to the material's input at `path`.
inline std::function<void(Scene&, Node)> setReal(const char* path, double value) {
    return [=](Scene&, Node material) { material.findInput(path).setReal(value); };
}

// The graphs of one material type, a table of cases each resolving to the node named `top`.
class MaterialGraphCases : public MaterialScene, public ::testing::WithParamInterface<GraphCase> {
protected:
    void checkGraph(const char* type, const char* top) {
        const GraphCase& row = GetParam();
        Node material = m_scene.createNode(type, "m");
        ASSERT_TRUE(material);
        if (row.setup) row.setup(m_scene, material);
        const Node resolved = resolve(material);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(std::string(resolved.id().buf()), top);
        row.check(m_scene);
    }
};

}  // namespace qm::vessa_sdk::testing
