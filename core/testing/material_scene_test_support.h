// A scene of the built-in node types for the tests of the render materials, with test node types
// whose Eval entry points (defined once, in core/materials/material_test.cpp, and found by name
// in the test program) answer what the test sets: a colour; a normal map that turns a
// tangent-space colour into a world normal through the frame of the context it is evaluated in,
// as a normal-map texture does; and a smart material whose generated node is the one its
// "target" names. One more type is both a material and an environment.
#pragma once

#include <gtest/gtest.h>

#include "corelib/math_types.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/testing/bound_types_test_support.h"

namespace qm::vessa::testing {

// What the test nodes answer.
struct TestNodeAnswers {
    math::Rgba colour{0.5, 0.5, 0.5, 1};
    math::Vec3 normalColour{0.5, 0.5, 1};  // (0.5, 0.5, 1) is the unbent normal
};
inline TestNodeAnswers& testNodeAnswers() {
    static TestNodeAnswers answers;
    return answers;
}

constexpr const char* kMaterialTestTypes = R"({
    "testColour": {"outputs": {"outColor": {"type": "rgba"}}},
    "testNormalMap": {
        "inputs": {"uvCoord": {"type": "vec2"}},
        "outputs": {"outNormal": {"type": "vec3"}}
    },
    "domeMaterial": {"bases": ["material", "environment"]},
    "testSmart": {"bases": ["smart", "material"], "inputs": {"target": {"type": "string"}}}
})";

struct MaterialSceneFixture : ::testing::Test {
    vessa_sdk::Scene sdk;

    void SetUp() override {
        testNodeAnswers() = TestNodeAnswers();
        ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
        vessa_sdk::testing::defineBoundTypes(sdk, kMaterialTestTypes);
    }

    vessa_sdk::Node create(const char* type, const char* name) {
        vessa_sdk::Node made = sdk.createNode(type, name);
        EXPECT_TRUE(made) << type;
        return made;
    }
    // A "number" node answering `value` (within its range 0 to 100).
    vessa_sdk::Output number(double value) {
        vessa_sdk::Node made = sdk.createNode("number");
        made.input("value").setReal(value);
        return made.output("outValue");
    }
    // The input connected to the output; false when the connection is refused.
    static bool connect(vessa_sdk::Input input, const vessa_sdk::Output& output) {
        return input.connect(output);
    }
    // Appends an element of `material` at `opacity` percent to the blend.
    static vessa_sdk::Input addElement(vessa_sdk::Node blend, const vessa_sdk::Node& material,
                                       double opacity = 100) {
        vessa_sdk::Input element = blend.input("materials").appendElement();
        element.input("material").set(material);
        element.input("opacity").setReal(opacity);
        return element;
    }
};

}  // namespace qm::vessa::testing
