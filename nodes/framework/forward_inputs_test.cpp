// Generated nodes of a material's preparation, on a material type of the test program's own
// that prepares as the library's materials do: "fwPlastic" builds id + "_base" of type "fwBase",
// mirrors its inputs there and names it in "outNode".
#include <gmock/gmock.h>

#include <string>

#include "corelib/export.h"
#include "nodes/framework/forward_inputs.h"
#include "nodes/framework/node_info.h"
#include "sdk/api/output_handle.h"
#include "sdk/defs/lib_info.h"
#include "sdk/defs/vnf_parser.h"
#include "sdk/scene/scene.h"

namespace {

using namespace qm;
using namespace qm::vessa_sdk;

// The record of one "fwPlastic" node. The macros bind by the field's own name, so color, roughness
// and outNode must stay spelled as in kMaterialTypes.
struct PlasticInfo {
    // Ties references to the bound fields only; outNodeName is plain data that Prep writes and
    // Eval reads.
    auto bindings() { return std::tie(color, roughness, outNode); }

    VESSA_NODE_INPUT(math::Rgba, color);
    VESSA_NODE_INPUT(double, roughness);
    VESSA_NODE_OUTPUT(outNode);
    String outNodeName;
};

}  // namespace

// The tests never call this function or the three below by name; they reach them by creating,
// preparing and reading a "fwPlastic" node.
QM_C_API bool fwPlasticInit(const interfaces::INode* node, void** slot) {
    return nodes::initNodeInfo<PlasticInfo>(node, slot);
}

QM_C_API bool fwPlasticPrep(const interfaces::INode* node, void* data) {
    if (!nodes::getNodeInfo<PlasticInfo>(node, data)) return false;
    auto& record = *static_cast<PlasticInfo*>(data);
    // Emptied first, so the name from an earlier Prep isn't kept while this one is under way.
    record.outNodeName = String();
    Node material(const_cast<interfaces::INode*>(node));
    // Material "m" gives "m_base". The name alone identifies the node, so a later Prep finds it
    // again and creates nothing.
    Node base = nodes::findOrCreateNode(material.scene(), material.id() + "_base", "fwBase");
    nodes::forwardInputs(material, base);
    record.outNodeName = base.id();
    // Comes after the forwarding, so that the generated node prepares with the values just
    // mirrored.
    base.nodePrep();
    return true;
}

// Answers only for outNode, recognised by the address of its binding in the record; a request for
// anything else returns false and leaves `out` unwritten. `out` must point to a String, the type
// that outNode is declared with.
QM_C_API bool fwPlasticEval(EvalCtx* ctx, void* out) {
    const PlasticInfo* record = nodes::evalRecord<PlasticInfo>(ctx);
    if (!record || !out || nodes::evaluatedOutput(*record, *ctx) != &record->outNode) return false;
    *static_cast<String*>(out) = record->outNodeName;
    return true;
}

QM_C_API bool fwPlasticFree(const interfaces::INode* node, void** slot) {
    return nodes::freeNodeInfo<PlasticInfo>(node, slot);
}

namespace qm::vessa_sdk::testing {
namespace {

// fwPlastic and fwBase share opacity, extra and layers through "material". Of the rest, "COLOR"
// differs from "color" by case only, "roughness" has the same name but another type, and "gloss"
// has no counterpart. fwOther stands outside "material", and fwTexture only offers an output to
// connect.
constexpr const char* kMaterialTypes = R"({
    "libInfo": {"version": "1.0", "sdkVersion": "1.0"},
    "node": {"inputs": {"_libID": {"type": "string"}}},
    "material": {"abstract": true, "inputs": {"opacity": {"type": "real", "value": 100},
                                              "extra": {"type": "object",
                                                        "inputs": {"z": {"type": "real"}}},
                                              "layers": {"type": "real[]"}}},
    "fwPlastic": {"bases": ["material"],
                  "inputs": {"color": {"type": "rgba"}, "roughness": {"type": "real"}},
                  "outputs": {"outNode": {"type": "string"}}},
    "fwBase": {"bases": ["material"],
               "inputs": {"COLOR": {"type": "rgba"}, "roughness": {"type": "string"},
                          "gloss": {"type": "real"}}},
    "fwOther": {"inputs": {"color": {"type": "rgba"}}},
    "fwTexture": {"outputs": {"outColor": {"type": "rgba"}}}
})";

// Gives every test its own scene and its own library of the types above. The library has to be
// loaded before the scene is parsed and bound against it.
class GeneratedNodes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_lib->load(impl::kBuiltInLibPath, kMaterialTypes)) << m_lib->status().buf();
        ASSERT_TRUE(impl::parseVnf(m_handle.impl(), String(), m_lib));
        static_cast<impl::Scene*>(m_handle.impl())->bindUnboundDefs(m_lib);
    }
    // Gives up the fixture's reference to the library; the scene handle lives on until the fixture
    // itself is destroyed.
    void TearDown() override { m_lib->decRef(); }

    // The name that the material's outNode gives after a Prep.
    static std::string outNode(Node material) {
        // Prep is what writes the name and mirrors the inputs, so each call also brings the
        // generated node up to date.
        EXPECT_TRUE(material.nodePrep());
        return material.output("outNode").asString().buf();
    }
    uint64 count(const char* type) { return m_scene.nodeNames(String(type)).size(); }

    // Must be declared before m_scene, which is initialised from it.
    RefersTo<interfaces::IScene> m_handle{impl_createScene()};
    Scene m_scene{m_handle.impl()};
    impl::LibInfo* m_lib = new impl::LibInfo;
};

TEST_F(GeneratedNodes, PreparingTwiceReusesTheGeneratedNode) {
    Node material = m_scene.createNode("fwPlastic", "m");
    EXPECT_EQ(outNode(material), "m_base");
    EXPECT_EQ(outNode(material), "m_base");
    EXPECT_EQ(count("fwBase"), 1u);
    EXPECT_EQ(m_scene.findNode("m_base").type(), String("fwBase"));
}

TEST_F(GeneratedNodes, InputsMirrorValueAndConnectionByNameAndType) {
    Node material = m_scene.createNode("fwPlastic", "m");
    Node texture = m_scene.createNode("fwTexture", "tex");
    material.input("opacity").setReal(40.0);
    material.input("color").setRgba(math::Rgba(0.1, 0.2, 0.3, 1.0));
    material.input("roughness").setReal(0.7);
    // The colour set above stays in the input underneath the connection and shows again once the
    // connection is removed.
    ASSERT_TRUE(material.input("color").connect(texture.output("outColor")));
    EXPECT_EQ(outNode(material), "m_base");
    Node base = m_scene.findNode("m_base");
    EXPECT_EQ(base.input("opacity").asReal(false), 40.0);
    // "COLOR" matches ignoring case; it takes the connection and what the source reads through
    // it without a context.
    EXPECT_EQ(base.input("COLOR").output(), texture.output("outColor"));
    // The target is read without its connection and the source through it, which shows that the
    // forwarded value was stored in the target itself.
    EXPECT_EQ(base.input("COLOR").asRgba(false), material.input("color").asRgba(true));
    EXPECT_EQ(base.input("roughness").asString(false), String("")) << "another type: untouched";

    // The second Prep now forwards the material's own 0.1, 0.2, 0.3 and, as the source has no
    // output, disconnects the target.
    material.input("color").disconnect();
    EXPECT_EQ(outNode(material), "m_base");
    EXPECT_FALSE(base.input("COLOR").connected()) << "the target ends disconnected";
    EXPECT_EQ(base.input("COLOR").asRgba(false), math::Rgba(0.1, 0.2, 0.3, 1.0));
}

TEST_F(GeneratedNodes, ArraysAndObjectsAreLeftAlone) {
    Node material = m_scene.createNode("fwPlastic", "m");
    // Created ahead of the Prep so that its z can hold 3 against the material's 5; a copy reaching
    // into objects would turn it into 5.
    Node base = m_scene.createNode("fwBase", "m_base");
    material.input("layers").appendElement();
    material.input("layers").appendElement();
    material.input("extra").input("z").setReal(5.0);
    base.input("extra").input("z").setReal(3.0);
    EXPECT_EQ(outNode(material), "m_base");
    EXPECT_EQ(base.input("layers").inputCount(), 0u);
    EXPECT_EQ(base.input("extra").input("z").asReal(false), 3.0);
}

TEST_F(GeneratedNodes, SameNodeOnBothSidesChangesNothing) {
    Node material = m_scene.createNode("fwPlastic", "m");
    material.input("roughness").setReal(0.25);
    // An unchanged hash shows that neither call wrote to the node.
    const uint64 hash = material.hash();
    nodes::forwardInputs(material, material);
    nodes::forwardInput(material.input("roughness"), material.input("roughness"));
    EXPECT_EQ(material.hash(), hash);
    // Empty handles on either side only have to return quietly.
    nodes::forwardInputs(Node(), material);
    nodes::forwardInput(Input(), material.input("roughness"));
}

// A node that already bears the name is taken whatever its type. Of the material's inputs only
// color has a match in fwOther, so that alone is mirrored, and no fwBase appears.
TEST_F(GeneratedNodes, ExistingNodeOfAnotherTypeIsReused) {
    Node other = m_scene.createNode("fwOther", "m_base");
    Node material = m_scene.createNode("fwPlastic", "m");
    material.input("color").setRgba(math::Rgba(0.5, 0.25, 0.125, 1.0));
    EXPECT_EQ(outNode(material), "m_base");
    EXPECT_EQ(m_scene.findNode("m_base"), other);
    EXPECT_EQ(other.type(), String("fwOther"));
    EXPECT_EQ(other.input("color").asRgba(false), math::Rgba(0.5, 0.25, 0.125, 1.0));
    EXPECT_EQ(count("fwBase"), 0u);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
