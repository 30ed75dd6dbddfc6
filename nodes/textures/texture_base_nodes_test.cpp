// The texture bases as a host sees them: nodes of the built-in "texture" and "texture3d" types,
// read from scene text, prepared and evaluated with a shading point's context or none.
#include <gmock/gmock.h>

#include <cstring>
#include <string>

#include "corelib/test_support.h"
#include "nodes/framework/texture_records.h"
#include "nodes/testing/texture_test_support.h"
#include "sdk/model/node.h"
#include "sdk/testing/scene_double_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::HasSubstr;

using TextureBase = TextureScene;

// The sixteen outputs for the base colour (u, v, 0, 1) of the context's first set, wrapped.
TEST_F(TextureBase, StandardOutputsFollowTheWrappedContextCoordinate) {
    read("texture t;");
    ShadingPoint point(math::Vec2f(1.25f, -0.25f));
    EXPECT_EQ(evaluated<math::Rgba>("t", "outColor", &point.ctx), math::Rgba(0.25, 0.75, 0, 1));
    EXPECT_EQ(evaluated<math::Rgba>("t", "outColorInv", &point.ctx), math::Rgba(0.75, 0.25, 1, 0));
    const struct {
        const char* output;
        double value;
    } reals[] = {
        {"outAlpha", 1},
        {"outAlphaInv", 0},
        {"outAverage", 0.3333333333333333},
        {"outAverageInv", 0.6666666666666666},
        {"outMin", 0},
        {"outMax", 0.75},
        {"outR", 0.25},
        {"outG", 0.75},
        {"outB", 0},
        {"outA", 1},
        {"outRInv", 0.75},
        {"outGInv", 0.25},
        {"outBInv", 1},
        {"outAInv", 0},
    };
    for (const auto& row : reals)
        EXPECT_EQ(evaluated<double>("t", row.output, &point.ctx), row.value) << row.output;
}

// Without a context, or with one that has no UV sets, the stored coordinate answers; the zero
// blue takes part in the minimum and the maximum.
TEST_F(TextureBase, WithoutUVSetsTheStoredCoordinateAnswers) {
    read(
        "texture half: .uvCoord = vec2(0.5 0.5);\n"
        "texture low: .uvCoord = vec2(0.2 0.4);\n"
        "texture negative: .uvCoord = vec2(-0.5 -0.25);");
    EXPECT_EQ(evaluated<math::Rgba>("half", "outColor"), math::Rgba(0.5, 0.5, 0, 1));
    EvalCtx bare;
    EXPECT_EQ(evaluated<math::Rgba>("half", "outColor", &bare), math::Rgba(0.5, 0.5, 0, 1));
    EXPECT_EQ(evaluated<double>("low", "outMin"), 0.0);
    EXPECT_EQ(evaluated<double>("low", "outMax"), 0.4);
    EXPECT_EQ(evaluated<double>("negative", "outMin"), -0.5);
    EXPECT_EQ(evaluated<double>("negative", "outMax"), 0.0);
}

// A connected coordinate is read with the same context and not wrapped.
TEST_F(TextureBase, ConnectedCoordinateIsReadAsItArrives) {
    read("defaultUVs uvs;\ntexture t: .uvCoord |= uvs.uv2;");
    ShadingPoint point;
    const math::Vec2 set = widened(point.uvs[2]);
    EXPECT_EQ(evaluated<math::Rgba>("t", "outColor", &point.ctx), math::Rgba(set.x, set.y, 0, 1));
}

// The entry point itself: an output of none of the sixteen, a null destination, a null context
// or record each give false and leave the destination as it was.
TEST_F(TextureBase, EvalOfAnythingButAStandardOutputWritesNothing) {
    read("texture t: .uvCoord = vec2(0.5 0.5);\ntexform other;");
    const Node texture = node("t");
    const interfaces::IOutput* foreign = node("other").output("outUV").impl();
    const interfaces::IOutput* own = texture.output("outColor").impl();
    const auto untouched = [](const double(&value)[4]) {
        return value[0] == -7 && value[1] == -7 && value[2] == -7 && value[3] == -7;
    };
    struct Row {
        const char* name;
        const interfaces::IOutput* output;
        const void* data;
        bool nullContext;
    };
    for (const Row& row :
         {Row{"foreign output", foreign, texture.data(), false},
          Row{"no output", nullptr, texture.data(), false}, Row{"no record", own, nullptr, false},
          Row{"no context", own, texture.data(), true}}) {
        EvalCtx ctx = EvalCtx::make(row.output);
        ctx.setData(row.data);
        double value[4] = {-7, -7, -7, -7};
        EXPECT_FALSE(textureEval(row.nullContext ? nullptr : &ctx, value)) << row.name;
        EXPECT_TRUE(untouched(value)) << row.name;
    }
    EvalCtx ctx = EvalCtx::make(own);
    EXPECT_FALSE(textureEval(&ctx, nullptr));
    double value[4] = {-7, -7, -7, -7};
    EXPECT_TRUE(textureEval(&ctx, value));
    EXPECT_EQ(value[0], 0.5);
}

// A node whose definition lacks one of the sixteen fails Init naming it, and the outputs after it
// stay unbound; a failed Init leaves a record that evaluates nothing before a Prep, which
// succeeds only with the coordinate bound.
TEST(TextureBaseInit, MissingOrMistypedBindingsFailWithTheirMessages) {
    RecordingScene scene;
    struct Row {
        const char* name;
        AttrType uvType;
        const char* lastOutput;  // outputs made in record order up to and without this one
        std::vector<std::string> messages;
        bool prepares;
    };
    const Row rows[] = {
        {"missing output",
         AttrType_Vec2,
         "outAlphaInv",
         {"Output 'outAlphaInv' not found on node 'n'.", "nodeInit() failed for outAlphaInv"},
         true},
        {"mistyped uvCoord",
         AttrType_Vec3,
         "",
         {"Wrong type for 'n.uvCoord'", "nodeInit() failed for uvCoord"},
         false},
        {"missing uvCoord",
         AttrType_Null,
         "",
         {"Input 'uvCoord' not found on node 'n'.", "nodeInit() failed for uvCoord"},
         false},
    };
    const char* const outputs[] = {"outColor", "outColorInv", "outAlpha", "outAlphaInv"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* node = new impl::Node(&scene, "texture", "n");
        if (row.uvType != AttrType_Null) node->createInput("uvCoord", row.uvType);
        for (const char* output : outputs) {
            if (std::string(output) == row.lastOutput) break;
            node->createOutput(output, std::string(output).starts_with("outColor") ? AttrType_Rgba
                                                                                   : AttrType_Real);
        }
        void* slot = nullptr;
        bool initialised = true;
        const std::string log =
            qm::testing::consoleOutputOf([&] { initialised = textureInit(node, &slot); });
        EXPECT_FALSE(initialised);
        for (const std::string& message : row.messages) EXPECT_THAT(log, HasSubstr(message));
        ASSERT_NE(slot, nullptr) << "the record stays for Free";
        const auto& record = *static_cast<const nodes::TextureInfo*>(slot);
        EXPECT_EQ(record.outAverage.output, nullptr);
        EXPECT_EQ(record.outAInv.output, nullptr);
        if (row.uvType == AttrType_Vec2) EXPECT_NE(record.outAlpha.output, nullptr);
        EvalCtx ctx = EvalCtx::make(node->output("outColor"));
        ctx.setData(slot);
        double value[4] = {-7, -7, -7, -7};
        EXPECT_FALSE(textureEval(&ctx, value));
        EXPECT_EQ(value[0], -7);
        bool prepared = false;
        const std::string prepLog =
            qm::testing::consoleOutputOf([&] { prepared = texturePrep(node, slot); });
        EXPECT_EQ(prepared, row.prepares);
        if (!row.prepares) EXPECT_THAT(prepLog, HasSubstr("nodePrep() failed for uvCoord"));
        EXPECT_EQ(textureEval(&ctx, value), row.prepares);
        EXPECT_TRUE(textureFree(node, &slot));
        EXPECT_EQ(slot, nullptr);
        node->decRef();
    }
}

TEST(TextureBaseInit, NullArgumentsAreRefusedWithTheFrameworksMessages) {
    void* slot = nullptr;
    std::string log = qm::testing::consoleOutputOf([&] {
        EXPECT_FALSE(textureInit(nullptr, &slot));
        EXPECT_FALSE(texture3dInit(nullptr, &slot));
    });
    EXPECT_THAT(log, HasSubstr("Null node passed to initNodeInfo."));
    EXPECT_EQ(slot, nullptr);
    RecordingScene scene;
    auto* node = new impl::Node(&scene, "texture", "n");
    log = qm::testing::consoleOutputOf([&] {
        EXPECT_FALSE(texturePrep(nullptr, &slot));
        EXPECT_FALSE(texture3dPrep(node, nullptr));
    });
    EXPECT_THAT(log, HasSubstr("Null node passed to getNodeInfo."));
    EXPECT_THAT(log, HasSubstr("Null data passed to getNodeInfo."));
    EXPECT_TRUE(textureFree(node, &slot));
    node->decRef();
}

// A Prep that fails leaves a record that evaluates nothing until a Prep succeeds again.
TEST_F(TextureBase, FailedPrepStopsEvaluationUntilAPrepSucceeds) {
    read("texture t: .uvCoord = vec2(0.5 0.5);");
    Node texture = node("t");
    const Output color = texture.output("outColor");
    math::Rgba value(-7, -7, -7, -7);
    // The uvCoord input gone: Prep cannot refresh its binding.
    auto* model = static_cast<impl::Node*>(texture.impl());
    auto* record = static_cast<nodes::TextureInfo*>(model->data());
    const interfaces::IInput* bound = record->uvCoord.input;
    record->uvCoord.input = nullptr;
    const std::string log = qm::testing::consoleOutputOf([&] { EXPECT_FALSE(texture.nodePrep()); });
    EXPECT_THAT(log, HasSubstr("Cannot prep 'uvCoord' due to null input."));
    EXPECT_THAT(log, HasSubstr("nodePrep() failed for uvCoord"));
    EXPECT_FALSE(evaluateOutput(*color.impl(), nullptr, value));
    record->uvCoord.input = bound;
    ASSERT_TRUE(texture.nodePrep());
    EXPECT_TRUE(evaluateOutput(*color.impl(), nullptr, value));
    EXPECT_EQ(value, math::Rgba(0.5, 0.5, 0, 1));
}

// Projection and space names ignore case; others fall back to surface and uniform. Both the
// library's record and the node model's placement read them alike.
TEST_F(TextureBase, ProjectionAndSpaceNamesIgnoreCase) {
    const struct {
        const char* projection;
        const char* space;
        int32 projectionCode;
        int32 spaceCode;
    } rows[] = {
        {"Cubic", "OBJECT", 1, 0}, {"screenfit", "World", 6, 2}, {"PLANAR", "uniform", 2, 1},
        {"Cylindrical", "", 4, 1}, {"unknown", "nowhere", 0, 1}, {"surface", "world", 0, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.projection);
        fresh();
        Node texture = m_scene.createNode("texture3d", "t");
        texture.input("projection") = String(row.projection);
        texture.input("space") = String(row.space);
        ASSERT_TRUE(texture.nodePrep());
        const auto* record = static_cast<const nodes::Texture3dInfo*>(texture.data());
        EXPECT_EQ(record->projectionCode, row.projectionCode);
        EXPECT_EQ(record->spaceCode, row.spaceCode);
        const auto& placement = static_cast<impl::Node*>(texture.impl())->texture3d();
        EXPECT_EQ(placement.projectionCode, row.projectionCode);
        EXPECT_EQ(placement.spaceCode, row.spaceCode);
    }
}

// A projected texture sees its projected coordinate in every UV set for the length of its Eval,
// so a channel node feeding it reads that too; with projection surface the sets stay as they
// are. Planar maps the local point (0.2, 0.3, 0) to (0.7, 0.2).
TEST_F(TextureBase, ProjectionReachesEveryUVSetTheTextureReads) {
    for (const char* projection : {"planar", "Surface"}) {
        SCOPED_TRACE(projection);
        fresh();
        read((std::string("defaultUVs uvs;\ntexture3d t: .uvCoord |= uvs.uv3; .projection = \"") +
              projection + "\"; .space = \"object\";")
                 .c_str());
        ShadingPoint point;
        point.ctx.setLocalPosition(math::Pos3(0.2, 0.3, 0.0));
        const bool planar = std::string(projection) == "planar";
        const math::Vec2 expected = planar ? math::Vec2(0.7, 0.2) : widened(point.uvs[3]);
        const math::Rgba color = evaluated<math::Rgba>("t", "outColor", &point.ctx);
        // The position and the sets hold floats.
        EXPECT_NEAR(color.r, expected.x, 1e-7);
        EXPECT_NEAR(color.g, expected.y, 1e-7);
        EXPECT_EQ(color.b, 0.0);
        EXPECT_EQ(color.a, 1.0);
        EXPECT_EQ(point.ctx.uvs(), point.uvs.data()) << "the caller's sets come back";
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
