// What the tests of node records share: nodes of the program's own types, whose entry points are
// found by name in the program itself (built with ENABLE_EXPORTS), and "fwSource", a type whose
// Real output "out" answers its own input "value", unless its record says the evaluation fails.
// It defines the source's exported entry points, so one file of a program includes it.
#pragma once

#include <gtest/gtest.h>

#include "corelib/export.h"
#include "nodes/framework/node_info.h"
#include "sdk/defs/lib_info.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/testing/scene_double_test_support.h"

namespace qm::vessa_sdk::testing {

struct SourceInfo {
    auto bindings() { return std::tie(value, out); }

    VESSA_NODE_INPUT(double, value);
    VESSA_NODE_OUTPUT(out);
    bool fails = false;
};

// Nodes of a scene double, with the program's entry points bound by type name.
class OwnTypes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_lib->load(impl::kBuiltInLibPath,
                                R"({"libInfo": {"version": "1.0", "sdkVersion": "1.0"}})"))
            << m_lib->status().buf();
    }
    void TearDown() override {
        for (impl::Node* node : m_nodes) {
            node->nodeFree();
            node->decRef();
        }
        m_lib->decRef();
    }

    // A node of `type` named `name` with the entry points the program exports for the type.
    impl::Node* makeNode(const char* type, const char* name = "n") {
        auto* node = new impl::Node(&m_scene, type, name);
        m_nodes.push_back(node);
        m_lib->bindNodeEntryPoints(type);
        node->bindEntryPoints(m_lib);
        return node;
    }

    // A prepared source node whose "out" gives `value`.
    impl::Node* makeSource(double value) {
        impl::Node* source = makeNode("fwSource", "source");
        source->createInput("value", AttrType_Real)->setReal(value);
        source->createOutput("out", AttrType_Real);
        EXPECT_TRUE(source->nodeInit());
        EXPECT_TRUE(source->nodePrep());
        return source;
    }
    static SourceInfo& sourceRecord(impl::Node* source) {
        return *static_cast<SourceInfo*>(source->data());
    }

    RecordingScene m_scene;
    impl::LibInfo* m_lib = new impl::LibInfo;
    std::vector<impl::Node*> m_nodes;
};

}  // namespace qm::vessa_sdk::testing

// The source type's entry points.
QM_C_API bool fwSourceInit(const qm::vessa_sdk::interfaces::INode* node, void** slot) {
    return qm::vessa_sdk::nodes::initNodeInfo<qm::vessa_sdk::testing::SourceInfo>(node, slot);
}

QM_C_API bool fwSourcePrep(const qm::vessa_sdk::interfaces::INode* node, void* data) {
    return qm::vessa_sdk::nodes::getNodeInfo<qm::vessa_sdk::testing::SourceInfo>(node, data);
}

QM_C_API bool fwSourceEval(qm::vessa_sdk::EvalCtx* ctx, void* out) {
    using qm::vessa_sdk::testing::SourceInfo;
    const SourceInfo* record = qm::vessa_sdk::nodes::evalRecord<SourceInfo>(ctx);
    if (!record || !out || record->fails ||
        qm::vessa_sdk::nodes::evaluatedOutput(*record, *ctx) != &record->out)
        return false;
    *static_cast<double*>(out) = record->value.current(ctx);
    return true;
}

QM_C_API bool fwSourceFree(const qm::vessa_sdk::interfaces::INode* node, void** slot) {
    return qm::vessa_sdk::nodes::freeNodeInfo<qm::vessa_sdk::testing::SourceInfo>(node, slot);
}
