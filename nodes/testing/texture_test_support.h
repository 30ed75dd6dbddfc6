// What the tests of the texture nodes share: a document with the built-in node types, read from
// scene text and prepared; shading points with sixteen UV sets; evaluation of one output with or
// without a context; and the exported entry points, for the calls a host never makes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "corelib/export.h"
#include "sdk/api/vessa.h"
#include "sdk/files/vsa_reader.h"
#include "sdk/model/output.h"
#include "sdk/scene/scene.h"
#include "sdk/values/eval_ctx.h"

#define VESSA_TEST_TEXTURE_ENTRY_POINTS(type)                                            \
    QM_C_API bool type##Init(const qm::vessa_sdk::interfaces::INode* node, void** slot); \
    QM_C_API bool type##Prep(const qm::vessa_sdk::interfaces::INode* node, void* data);  \
    QM_C_API bool type##Eval(qm::vessa_sdk::EvalCtx* ctx, void* out);                    \
    QM_C_API bool type##Free(const qm::vessa_sdk::interfaces::INode* node, void** slot);
VESSA_TEST_TEXTURE_ENTRY_POINTS(texture)
VESSA_TEST_TEXTURE_ENTRY_POINTS(texture3d)
VESSA_TEST_TEXTURE_ENTRY_POINTS(texform)
VESSA_TEST_TEXTURE_ENTRY_POINTS(placementTexform)
VESSA_TEST_TEXTURE_ENTRY_POINTS(defaultUVs)
VESSA_TEST_TEXTURE_ENTRY_POINTS(namedUV)
VESSA_TEST_TEXTURE_ENTRY_POINTS(checker)
VESSA_TEST_TEXTURE_ENTRY_POINTS(grid)
VESSA_TEST_TEXTURE_ENTRY_POINTS(noise)
VESSA_TEST_TEXTURE_ENTRY_POINTS(randomColor)
VESSA_TEST_TEXTURE_ENTRY_POINTS(spd)
VESSA_TEST_TEXTURE_ENTRY_POINTS(complexIor)
VESSA_TEST_TEXTURE_ENTRY_POINTS(spectrum)
VESSA_TEST_TEXTURE_ENTRY_POINTS(temperature)
#undef VESSA_TEST_TEXTURE_ENTRY_POINTS

namespace qm::vessa_sdk::testing {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Near rather than equal where a turn's cosine leaves its last bits.
constexpr double kTurnTolerance = 1e-12;

// A shading point with the renderer's sixteen UV sets: set 0 is `first`, set i (i > 0) is
// (i + 0.5, -i - 0.25), so that every set is told apart and none lies in [0, 1).
struct ShadingPoint {
    explicit ShadingPoint(math::Vec2f first = math::Vec2f(0.0f, 0.0f)) {
        uvs[0] = first;
        for (int i = 1; i < EvalCtx::kScratchUVCount; ++i)
            uvs[i] = math::Vec2f(float(i) + 0.5f, -float(i) - 0.25f);
        ctx.setUVs(uvs.data());
        ctx.setNumUVs(EvalCtx::kScratchUVCount);
    }
    ShadingPoint(const ShadingPoint&) = delete;
    ShadingPoint& operator=(const ShadingPoint&) = delete;

    std::array<math::Vec2f, EvalCtx::kScratchUVCount> uvs{};
    EvalCtx ctx;
};

// A set as the nodes read it: two floats widened to doubles.
inline math::Vec2 widened(const math::Vec2f& uv) {
    return math::Vec2(uv.x, uv.y);
}

// Each component of `got` within `tolerance` of `expected`'s.
inline void expectNear(const math::Rgba& got, const math::Rgba& expected, double tolerance) {
    EXPECT_NEAR(got.r, expected.r, tolerance);
    EXPECT_NEAR(got.g, expected.g, tolerance);
    EXPECT_NEAR(got.b, expected.b, tolerance);
    EXPECT_NEAR(got.a, expected.a, tolerance);
}

inline void expectNear(const math::Vec3& got, const math::Vec3& expected, double tolerance,
                       const std::string& what = std::string()) {
    EXPECT_NEAR(got.x, expected.x, tolerance) << what;
    EXPECT_NEAR(got.y, expected.y, tolerance) << what;
    EXPECT_NEAR(got.z, expected.z, tolerance) << what;
}

// The tangent frame whose tangent, bitangent and normal are x, y and z.
inline const math::Mat3 kIdentityFrame(1, 0, 0, 0, 1, 0, 0, 0, 1);

// The typed reads of an output's evaluation, each giving whether the node's Eval succeeded.
inline bool evaluateOutput(const interfaces::IOutput& output, EvalCtx* ctx, bool& value) {
    return output.asBool(value, ctx);
}
inline bool evaluateOutput(const interfaces::IOutput& output, EvalCtx* ctx, uint64& value) {
    return output.asUInt(value, ctx);
}
inline bool evaluateOutput(const interfaces::IOutput& output, EvalCtx* ctx, double& value) {
    return output.asReal(value, ctx);
}
inline bool evaluateOutput(const interfaces::IOutput& output, EvalCtx* ctx, math::Vec2& value) {
    return output.asVec2(value, ctx);
}
inline bool evaluateOutput(const interfaces::IOutput& output, EvalCtx* ctx, math::Vec3& value) {
    return output.asVec3(value, ctx);
}
inline bool evaluateOutput(const interfaces::IOutput& output, EvalCtx* ctx, math::Vec4& value) {
    return output.asVec4(value, ctx);
}
inline bool evaluateOutput(const interfaces::IOutput& output, EvalCtx* ctx, math::Rgba& value) {
    return output.asRgba(value, ctx);
}
inline bool evaluateOutput(const interfaces::IOutput& output, EvalCtx* ctx, String& value) {
    return output.asString(value, ctx);
}
inline bool evaluateOutput(const interfaces::IOutput& output, EvalCtx* ctx, BufRef& value) {
    return output.asBuffer(value, ctx);
}

// Any output of a texture node, by its kind (Rgba, Vec4, Vec3, Vec2 or Real), into up to four
// doubles.
inline bool evaluateAnyOutput(const interfaces::IOutput& output, EvalCtx* ctx, double (&value)[4]) {
    switch (static_cast<const impl::Output&>(output).type()) {
        case AttrType_Rgba: {
            math::Rgba rgba;
            const bool read = output.asRgba(rgba, ctx);
            value[0] = rgba.r, value[1] = rgba.g, value[2] = rgba.b, value[3] = rgba.a;
            return read;
        }
        case AttrType_Vec4: {
            math::Vec4 vector;
            const bool read = output.asVec4(vector, ctx);
            value[0] = vector.x, value[1] = vector.y, value[2] = vector.z, value[3] = vector.w;
            return read;
        }
        case AttrType_Vec3: {
            math::Vec3 vector;
            const bool read = output.asVec3(vector, ctx);
            value[0] = vector.x, value[1] = vector.y, value[2] = vector.z;
            return read;
        }
        case AttrType_Vec2: {
            math::Vec2 uv;
            const bool read = output.asVec2(uv, ctx);
            value[0] = uv.x, value[1] = uv.y;
            return read;
        }
        default:
            return output.asReal(value[0], ctx);
    }
}

// A document with the built-in node types, bound to the library's own entry points.
class TextureScene : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    // A new document, for the next row of a table.
    void fresh() {
        m_scene = Scene();
        ASSERT_TRUE(m_scene.loadDefs("load-core-nodes-only"));
    }

    // Reads the nodes of `vsa` into the document and prepares each of them, sources first (the
    // text declares them first).
    void read(const char* vsa) {
        ASSERT_TRUE(impl::parseVsa(static_cast<impl::Scene*>(m_scene.impl()), vsa)) << vsa;
        for (Node each : m_scene.nodes()) ASSERT_TRUE(each.nodePrep()) << each.name().buf();
    }
    Node node(const char* name) { return m_scene.findNode(name); }

    // A new document holding one node "n" of `type`, its inputs set by `set(node)`, prepared.
    template <class Set>
    Node freshNode(const char* type, Set&& set) {
        fresh();
        read((std::string(type) + " n;").c_str());
        Node made = node("n");
        set(made);
        EXPECT_TRUE(made.nodePrep()) << type;
        return made;
    }

    // The value of `output` of node `name`, evaluated with `ctx` (null: a context of its own).
    template <class T>
    bool evaluate(const char* name, const char* output, EvalCtx* ctx, T& value) {
        const Output found = node(name).output(output);
        return found && evaluateOutput(*found.impl(), ctx, value);
    }
    template <class T>
    T evaluated(const char* name, const char* output, EvalCtx* ctx = nullptr) {
        T value{};
        EXPECT_TRUE(evaluate(name, output, ctx, value)) << name << '.' << output;
        return value;
    }

    // A transform's outUV, near `expected` where a turn leaves its last bits, and its outU and
    // outV, which must be the two components exactly.
    void expectTransformed(const char* name, const math::Vec2& expected) {
        const math::Vec2 uv = evaluated<math::Vec2>(name, "outUV");
        EXPECT_NEAR(uv.x, expected.x, kTurnTolerance) << name;
        EXPECT_NEAR(uv.y, expected.y, kTurnTolerance) << name;
        EXPECT_EQ(evaluated<double>(name, "outU"), uv.x) << name;
        EXPECT_EQ(evaluated<double>(name, "outV"), uv.y) << name;
    }

    Scene m_scene;
};

}  // namespace qm::vessa_sdk::testing
