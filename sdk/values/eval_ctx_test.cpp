/*
 * Exercises an evaluation context through its accessors: UV set selection, flags, defaults, stored
 * pointers, rounding to float and scoped changes of output and data, plus the camera's projection
 * call. Several tests are tables whose rows carry a lambda that drives a context before its
 * getters are compared. The rounding test takes its expected values from a python3 process with
 * numpy. The scope tests share a fixture with a plug-in and a graph, because setInput and
 * setOutput call into the input, output and node they are given.
 */
#include "sdk/values/eval_ctx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/testdata/plugins/evaluation_graph.h"
#include "sdk/testdata/plugins/plugin_test_support.h"
#include "sdk/values/default_eval_box.h"

namespace {

using qm::vessa_sdk::CamCtx;
using qm::vessa_sdk::EvalCtx;
namespace math = qm::math;
namespace interfaces = qm::vessa_sdk::interfaces;

// A context keeps just the address passed to setUVs, so the array has static storage and outlives
// the contexts that read it.
const math::Vec2f kHit[2] = {{0.5f, 0.5f}, {1, 1}};

// A context reading the hit's two sets.
EvalCtx onHit() {
    EvalCtx ctx;
    ctx.setUVs(kHit);
    ctx.setNumUVs(2);
    // m_uvs points at kHit, so it stays valid even if the return copies the context. A context on
    // its scratch sets would carry away a pointer into this local.
    return ctx;
}

TEST(EvalCtx, UVSets) {
    struct Case {
        const char* name;
        void (*steps)(EvalCtx&);
        const math::Vec2f* uvs;  // null: the context's own scratch sets
        int numUVs;
        // When true, the expected pointer is the scratch array of the context under test, which a
        // row cannot name in advance, and uvs is ignored. When false, uvs is compared as it
        // stands, null included.
        bool scratch;
    };
    // Rows start from onHit(), so the count stays 2 unless the steps replace the context or select
    // its scratch sets, where numUVs answers 16 without reading the stored count.
    const Case cases[] = {
        {"a new context", [](EvalCtx& ctx) { ctx = EvalCtx(); }, nullptr, 0, false},
        {"the scratch sets", [](EvalCtx& ctx) { ctx.useScratchUVs(); }, nullptr, 16, true},
        {"set 0 on a hit's sets", [](EvalCtx& ctx) { ctx.setUV0(0.25f, 0.75f); }, kHit, 2, false},
        {"stashed", [](EvalCtx& ctx) { ctx.stashUVs(); }, nullptr, 16, true},
        {"stashed and back",
         [](EvalCtx& ctx) {
             ctx.stashUVs();
             // Stashing leaves the stored count alone, so 2 applies again once m_uvs points back
             // at kHit.
             ctx.unstashUVs();
         },
         kHit, 2, false},
        {"back without a stash", [](EvalCtx& ctx) { ctx.unstashUVs(); }, nullptr, 2, false},
        {"two stashes keep only the scratch sets",
         [](EvalCtx& ctx) {
             ctx.stashUVs();
             // There is one slot: this call saves the scratch pointer over kHit, so the unstash
             // below leads back to the scratch sets and the count still reads 16.
             ctx.stashUVs();
             ctx.unstashUVs();
         },
         nullptr, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvalCtx ctx = onHit();
        c.steps(ctx);
        EXPECT_EQ(ctx.uvs(), c.scratch ? ctx.scratchUVs() : c.uvs);
        EXPECT_EQ(ctx.numUVs(), c.numUVs);
    }
}

TEST(EvalCtx, SetUV0WritesTheScratchSetsOnly) {
    EvalCtx ctx = onHit();
    ctx.setUV0(0.25f, 0.75f);
    EXPECT_EQ(ctx.uvs()[0].x, 0.5f);  // invisible while the hit's sets are read
    ctx.stashUVs();
    // The stash switches reading to the scratch sets, which already hold the values written before
    // it.
    EXPECT_EQ(ctx.uvs()[0].x, 0.25f);
    EXPECT_EQ(ctx.uvs()[0].y, 0.75f);
    ctx.setUV0(math::Vec2d(0.1, 0.2));  // doubles become floats
    EXPECT_EQ(ctx.uvs()[0].x, 0.1f);
    EXPECT_EQ(ctx.uvs()[0].y, 0.2f);
    ctx.setUV0(math::Vec2f(3, 4));
    ctx.setUV0(5.0, 6.0);
    EXPECT_EQ(ctx.uvs()[0].x, 5.0f);
    // setUV0 writes index 0 alone; set 1 still has the zeros it was constructed with.
    EXPECT_EQ(ctx.uvs()[1].x, 0.0f);

    // A copy reads its source's scratch sets, so it reports its own count.
    const EvalCtx copy = ctx;
    // The copied m_uvs is an address inside ctx and differs from the copy's own scratch array, so
    // numUVs falls back to the stored 2 while ctx reports 16. Such a copy must not be read after
    // its source is gone.
    EXPECT_EQ(copy.uvs(), ctx.scratchUVs());
    EXPECT_EQ(copy.numUVs(), 2);
}

// Linear has no bit of its own: one of the scalar and normal bits is enough for isForLinear, while
// setForLinear sets or clears both.
TEST(EvalCtx, Flags) {
    struct Case {
        const char* name;
        void (*steps)(EvalCtx&);
        bool scalar, normal, linear;
    };
    const Case cases[] = {
        {"new", [](EvalCtx&) {}, false, false, false},
        {"linear", [](EvalCtx& ctx) { ctx.setForLinear(true); }, true, true, true},
        {"scalar", [](EvalCtx& ctx) { ctx.setForScalar(true); }, true, false, true},
        {"normal", [](EvalCtx& ctx) { ctx.setForNormal(true); }, false, true, true},
        {"linear, then not scalar",
         [](EvalCtx& ctx) {
             ctx.setForLinear(true);
             // Bits 2 and 4 make 6; clearing 2 leaves 4, so normal holds and linear with it.
             ctx.setForScalar(false);
         },
         false, true, true},
        {"linear, then not linear",
         [](EvalCtx& ctx) {
             ctx.setForLinear(true);
             ctx.setForLinear(false);
         },
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvalCtx ctx;
        c.steps(ctx);
        EXPECT_EQ(ctx.isForScalar(), c.scalar);
        EXPECT_EQ(ctx.isForNormal(), c.normal);
        EXPECT_EQ(ctx.isForLinear(), c.linear);
    }
}

TEST(EvalCtx, NewContextHoldsTheDefaults) {
    const EvalCtx ctx;
    EXPECT_EQ(ctx.hash(), 0u);
    EXPECT_EQ(ctx.xform(), nullptr);
    EXPECT_EQ(ctx.input(), nullptr);
    EXPECT_EQ(ctx.output(), nullptr);
    EXPECT_EQ(ctx.data(), nullptr);
    EXPECT_EQ(math::components(ctx.transform()),
              math::components(math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
    EXPECT_EQ(math::components(ctx.tangentFrame()),
              math::components(math::MatT<3, double>(1, 0, 0, 0, 1, 0, 0, 0, 1)));
    EXPECT_EQ(math::components(ctx.bbox()), math::components(math::Aabb()));
    EXPECT_EQ(math::components(qm::vessa::defaultEvalBox), math::components(math::Aabbf()));
    EXPECT_EQ(math::components(ctx.localPosition()), math::components(math::Pos3()));

    // Without records of its own a context reads shared defaults, the same ones every time.
    const CamCtx* camera = ctx.camCtx();
    ASSERT_NE(camera, nullptr);
    // The second context is a temporary that dies with this statement; the pointers can still be
    // compared and read because the default record has static storage.
    EXPECT_EQ(camera, EvalCtx().camCtx());
    EXPECT_EQ(camera->camera, nullptr);
    EXPECT_EQ(camera->targetDistance, 8.0f);
    EXPECT_EQ(camera->focalLength, 42.0f);
    EXPECT_EQ(camera->screenUVFn, nullptr);
    EXPECT_EQ(
        math::components(camera->cameraMatrix),
        math::components(math::MatT<4, float>(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
    ASSERT_NE(ctx.envCtx(), nullptr);
    EXPECT_EQ(ctx.envCtx()->environment, nullptr);
    ASSERT_NE(ctx.hitCtx(), nullptr);
    EXPECT_EQ(ctx.hitCtx()->hit, nullptr);
}

TEST(EvalCtx, SettersStoreWhatTheyAreGiven) {
    EvalCtx ctx;
    const CamCtx camera;
    const qm::vessa_sdk::EnvCtx environment;
    const qm::vessa_sdk::HitCtx hit;
    int node = 0;
    // Both 32-bit halves carry bits, so a hash cut to 32 bits would not compare equal.
    ctx.setHash(0xFEDCBA9876543210ull);
    // An int's address can pose as a node because setXform stores the pointer without calling
    // through it. setOutput, by contrast, calls ownerNode() on what it gets.
    ctx.setXform(reinterpret_cast<const interfaces::INode*>(&node));
    ctx.setCamCtx(&camera);
    ctx.setEnvCtx(&environment);
    ctx.setHitCtx(&hit);
    const math::Mat4 moved(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.1, 2, 3, 1);
    ctx.setTransform(moved);
    EXPECT_EQ(ctx.hash(), 0xFEDCBA9876543210ull);
    EXPECT_EQ(static_cast<const void*>(ctx.xform()), &node);
    EXPECT_EQ(ctx.camCtx(), &camera);
    EXPECT_EQ(ctx.envCtx(), &environment);
    EXPECT_EQ(ctx.hitCtx(), &hit);
    // Element 12 is the 0.1 that opens the last row of four. The transform is stored in double, so
    // it needs no rounding, unlike the frame, box and position.
    EXPECT_EQ(ctx.transform().m[12], 0.1);  // doubles as they are

    const EvalCtx copy = ctx;
    EXPECT_EQ(copy.camCtx(), &camera);
    EXPECT_EQ(copy.hash(), ctx.hash());
}

// What numpy makes of each double taken to float32 and back, read from its hexadecimal text.
std::vector<double> float32Rounded(const std::vector<double>& values) {
    // Values travel both ways as hexadecimal text, which holds a double exactly, so no decimal
    // rounding enters the comparison. Python hands what follows the -c script to sys.argv, so a
    // leading minus is not taken for an option.
    std::string command =
        "/usr/bin/python3 -W ignore -c 'import sys, numpy; print(\" \".join("
        "float(numpy.float32(float.fromhex(a))).hex() for a in sys.argv[1:]))'";
    for (double value : values) {
        char text[64];
        std::snprintf(text, sizeof text, " %a", value);
        command += text;
    }
    std::string output;
    // If the process cannot start or prints nothing, the result is an empty vector; the caller
    // must compare sizes before indexing.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
        pclose(pipe);
    }
    std::vector<double> rounded;
    std::istringstream words(output);
    // strtod reads hexadecimal floats as well as the "inf" Python prints for a value beyond
    // float's range, which extracting a double from the stream is not certain to do.
    for (std::string word; words >> word;) rounded.push_back(std::strtod(word.c_str(), nullptr));
    return rounded;
}

TEST(EvalCtx, FrameBoxAndPositionComeBackRoundedToFloat) {
    // Decimal fractions, a float subnormal, values past float's range and a huge value.
    const std::vector<double> values = {
        0.1,  1.0 / 3.0, -2.718281828459045,    1e-40, 1e39,  -1e39, 123456.789, 16777217.0,
        -0.0, 1e-50,     3.4028235677973366e38, 0.7,   -1e-7, 2.5,   1e300};
    // For example, 16777217 is 2^24 + 1, a tie that rounds to 16777216; 1e39 becomes infinity and
    // 1e-50 becomes zero.
    const std::vector<double> expected = float32Rounded(values);
    ASSERT_EQ(expected.size(), values.size()) << "numpy gave no answer";

    EvalCtx ctx;
    math::MatT<3, double> frame;
    // The 15 values fill the frame's nine components and then the box's six, the order in which
    // they are read back below, so one index serves values, expected and read.
    for (int i = 0; i < 9; ++i) frame.m[i] = values[i];
    ctx.setTangentFrame(frame);
    // The first corner exceeds the second in x (1e-50 against -1e-7) and in y (3.4e38 against
    // 2.5), so the expected order holds only if the corners are stored unsorted.
    ctx.setBbox(math::Aabb(math::Vec3(values[9], values[10], values[11]),
                           math::Vec3(values[12], values[13], values[14])));
    ctx.setLocalPosition(math::Pos3(values[0], values[4], values[8]));

    std::vector<double> read;
    for (double v : math::components(ctx.tangentFrame())) read.push_back(v);
    for (double v : math::components(ctx.bbox())) read.push_back(v);
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        EXPECT_EQ(read[i], expected[i]);
    }
    const math::Pos3 position = ctx.localPosition();
    EXPECT_EQ(position.x, expected[0]);
    EXPECT_EQ(position.y, expected[4]);
    EXPECT_EQ(position.z, expected[8]);
}

// The projection a renderer installs: here the world point's x and y.
bool projectXY(const void*, const math::Pos3* world, math::Pos2* screen) {
    *screen = math::Pos2(world->x, world->y);
    // The point is written even when the answer is false, which tells a refusal here from
    // getScreenUV's early return, where the point stays untouched.
    return world->z >= 0;
}

TEST(CamCtx, ScreenUVNeedsACameraAndAProjection) {
    const math::Pos2 untouched(-7, -7);
    // Any non-null address will do as a camera: getScreenUV tests it and hands it on, and
    // projectXY ignores it.
    int cameraObject = 0;
    struct Case {
        const char* name;
        const void* camera;
        CamCtx::ScreenUVFn project;
        double z;
        bool result;
        math::Pos2 screen;
    };
    const Case cases[] = {
        {"the default", nullptr, nullptr, 0, false, untouched},
        {"no camera", nullptr, projectXY, 0, false, untouched},
        {"no projection", &cameraObject, nullptr, 0, false, untouched},
        {"projected", &cameraObject, projectXY, 0, true, {0.25, 0.5}},
        {"refused by the projection", &cameraObject, projectXY, -1, false, {0.25, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CamCtx camera;
        camera.camera = c.camera;
        camera.screenUVFn = c.project;
        math::Pos2 screen = untouched;
        EXPECT_EQ(camera.getScreenUV(math::Pos3(0.25, 0.5, c.z), &screen), c.result);
        EXPECT_EQ(screen.x, c.screen.x);
        EXPECT_EQ(screen.y, c.screen.y);
    }
}

// Scopes over a real graph: the test plug-in's node answers its output, and its Init record is
// the data a context carries while that output is evaluated.
class EvalCtxScopes : public ::testing::Test {
protected:
    // Declared before the graph, so it is constructed first and destroyed after it.
    qm::vessa_sdk::testing::TestPlugin m_plugin;
    qm::vessa_sdk::testing::EvaluationGraph m_graph{qm::vessa_sdk::testing::nodeLibraryPath()};

    const interfaces::IInput* connected() const {
        return m_graph.input(qm::vessa_sdk::AttrType_Real);
    }
    // Calls through the input without a null check, so tests assert m_graph.ok() before using it.
    const interfaces::IOutput* sourceOutput() const { return connected()->output(); }
    const void* sourceRecord() const { return m_graph.source()->data(); }
};

TEST_F(EvalCtxScopes, SetInputFollowsTheConnection) {
    ASSERT_TRUE(m_graph.ok());
    // With a null record the data comparisons below could not tell a found record from a cleared
    // one.
    ASSERT_NE(sourceRecord(), nullptr);
    EvalCtx ctx;
    // A leftover pointer that setInput must replace: it goes through setOutput, which assigns the
    // data in each case, to null when there is no output or node.
    int stale = 0;
    ctx.setData(&stale);
    ctx.setInput(connected());
    EXPECT_EQ(ctx.input(), connected());
    EXPECT_EQ(ctx.output(), sourceOutput());
    EXPECT_EQ(ctx.data(), sourceRecord());

    const interfaces::IInput* loose =
        m_graph.source()->createInput("loose", qm::vessa_sdk::AttrType_Real);
    // This input has no connection, so its null output also clears the record left by the previous
    // setInput.
    ctx.setInput(loose);
    EXPECT_EQ(ctx.input(), loose);
    EXPECT_EQ(ctx.output(), nullptr);
    EXPECT_EQ(ctx.data(), nullptr);

    ctx.setInput(nullptr);
    EXPECT_EQ(ctx.input(), nullptr);
    EXPECT_EQ(ctx.output(), nullptr);

    const EvalCtx made = EvalCtx::make(connected());
    EXPECT_EQ(made.output(), sourceOutput());
    EXPECT_EQ(made.data(), sourceRecord());
    const EvalCtx fromOutput = EvalCtx::make(sourceOutput());
    // setOutput does not touch the input, so a context made from an output keeps the null it was
    // constructed with.
    EXPECT_EQ(fromOutput.input(), nullptr);
    EXPECT_EQ(fromOutput.data(), sourceRecord());
}

TEST_F(EvalCtxScopes, NestedScopesRestoreInReverseOrder) {
    ASSERT_TRUE(m_graph.ok());
    EvalCtx ctx = EvalCtx::make(connected());
    int inner = 0;
    {
        // Scopes end in reverse order of construction, each putting back the output it found; the
        // nested blocks make each step visible.
        EvalCtx::EvalScope none(&ctx, nullptr);
        EXPECT_EQ(ctx.output(), nullptr);
        EXPECT_EQ(ctx.data(), nullptr);  // cleared until the scope ends
        {
            EvalCtx::EvalScope source(&ctx, sourceOutput());
            EXPECT_EQ(ctx.data(), sourceRecord());
            {
                // Replaces the data pointer alone; the output stays the source's.
                EvalCtx::DataScope data(&ctx, &inner);
                EXPECT_EQ(ctx.data(), &inner);
                EXPECT_EQ(ctx.output(), sourceOutput());
            }
            EXPECT_EQ(ctx.data(), sourceRecord());
        }
        EXPECT_EQ(ctx.output(), nullptr);
        EXPECT_EQ(ctx.data(), nullptr);
    }
    EXPECT_EQ(ctx.output(), sourceOutput());
    // EvalScope saves the output but not the data: its destructor calls setOutput, which fetches
    // the record from the output's node again. Data set by hand before such a scope is therefore
    // replaced by the node's record when it ends.
    EXPECT_EQ(ctx.data(), sourceRecord());
    EXPECT_EQ(ctx.input(), connected());  // scopes never touch the input

    // A null context: nothing to change, nothing to restore.
    EvalCtx::EvalScope noOutput(nullptr, sourceOutput());
    EvalCtx::DataScope noData(nullptr, &inner);
}

}  // namespace
