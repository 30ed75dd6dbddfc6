/*
 * Checks which fields each way of building or moving an evaluation context fills, and what its
 * evaluations return. Small doubles stand for the node, output and path, each giving back a fixed
 * value that can be recognised in the context. The fixture holds them together with two inputs,
 * because contexts keep plain pointers and the handles must live longer. The last test sets up a
 * real pinhole camera and follows points through the screen projection.
 */
#include "core/camera/path_eval_ctx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/camera/camera_thin_lens.h"
#include "core/testing/camera_test_support.h"
#include "core/testing/surface_test_support.h"
#include "sdk/testing/interface_doubles_test_support.h"

namespace qm::vessa {
namespace {

using testing::ValueInput;
using testing::valueInput;
using vessa_sdk::EvalCtx;
using vessa_sdk::testing::Counted;

// A node whose data record is a given pointer.
class DataNode : public vessa_sdk::testing::NodeDouble {
public:
    explicit DataNode(void* record) : m_record(record) {}
    void* data() const override { return m_record; }

private:
    void* m_record;
};

// The context finds a data record through the output's owner node, so this double has to name one.
class OwnedOutput : public vessa_sdk::testing::OutputDouble {
public:
    explicit OwnedOutput(vessa_sdk::interfaces::INode* node) { m_ownerNode = node; }
};

// A path with a parent transform node, a hash and a fixed transform (translation in the last row).
class FixedPath : public vessa_sdk::testing::PathDouble {
public:
    FixedPath(vessa_sdk::interfaces::INode* parent, const math::Mat4& transform)
        : m_parent(parent), m_transform(transform) {}
    // Differs from the instance key 77 used below, so a context that took its hash from the wrong
    // source is noticed.
    uint64 hash() const override { return 0xfeed; }
    vessa_sdk::interfaces::INode* parent(uint64) const override { return m_parent; }
    math::Mat4 transform(double, uint64) const override { return m_transform; }

private:
    vessa_sdk::interfaces::INode* m_parent;
    math::Mat4 m_transform;
};

// Members are built in declaration order, and the order matters: xform takes the address of
// record, outputHandle and path take xform.impl(), and path takes moved.
class PathEvalContext : public ::testing::Test {
protected:
    int record = 0;
    vessa_sdk::Node xform{new Counted<DataNode>(nullptr, &record)};
    vessa_sdk::Output outputHandle{new Counted<OwnedOutput>(nullptr, xform.impl())};
    vessa_sdk::interfaces::IOutput* output = outputHandle.impl();
    // The tests compare only the address of this array, not its contents.
    math::Vec2f uvs[16];
    const math::Mat4 moved = math::Mat4::translation(1, 2, 3);
    vessa_sdk::Path path{new Counted<FixedPath>(nullptr, xform.impl(), moved)};
    // Contexts borrow their inputs: the handles outlive them.
    const vessa_sdk::Input one = valueInput(1);
    const vessa_sdk::Input half = valueInput(0.5);
};

TEST_F(PathEvalContext, Defaults) {
    PathEvalCtx ctx;
    EXPECT_EQ(ctx.hash(), 0u);
    EXPECT_EQ(ctx.input(), nullptr);
    EXPECT_EQ(ctx.numUVs(), 0);
    EXPECT_EQ(ctx.uvs(), nullptr);
    EXPECT_EQ(ctx.transform(), (math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
    EXPECT_EQ(ctx.tangentFrame(), (math::MatT<3, double>(1, 0, 0, 0, 1, 0, 0, 0, 1)));
    // The camera context can be read before setCamera; the pointer and the context's own member
    // both show the same default distance.
    EXPECT_EQ(ctx.camCtx()->targetDistance, 8.0f);
    EXPECT_EQ(ctx.camCtx()->focalLength, 42.0f);
    EXPECT_EQ(ctx.cameraContext().targetDistance, 8.0f);
    EXPECT_EQ(ctx.evalReal(), 0);
    EXPECT_EQ(ctx.evalReal01(), 0);
    EXPECT_EQ(ctx.evalVec3().x, 0);
    const math::Rgbf black = ctx.evalRgb();
    EXPECT_EQ(black.r + black.g + black.b, 0);
    // An output alone binds no input: every evaluation gives its default.
    PathEvalCtx fromOutput{outputHandle};
    EXPECT_EQ(fromOutput.output(), output);
    EXPECT_EQ(fromOutput.data(), &record);
    EXPECT_EQ(fromOutput.evalFloat(), 0);
}

TEST_F(PathEvalContext, EvaluatesTheBoundInput) {
    struct Case {
        double value;
        float clamped;
    };
    for (const Case& c : {Case{-3, 0}, Case{7.5, 1}, Case{0.25, 0.25f},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0}}) {
        // Named rather than passed as a temporary: ctx keeps the raw pointer, and evalReal01 reads
        // through it in a later statement.
        const vessa_sdk::Input input = valueInput(c.value);
        PathEvalCtx ctx(input, uvs);
        EXPECT_EQ(ctx.evalReal01(), c.clamped) << c.value;
    }
    // Not connected: no output, no data, the input's own value.
    const vessa_sdk::Input input = valueInput(0.75);
    PathEvalCtx ctx(input, uvs);
    EXPECT_EQ(ctx.hash(), String("hash").hash());
    EXPECT_EQ(ctx.numUVs(), 16);
    EXPECT_EQ(ctx.output(), nullptr);
    EXPECT_EQ(ctx.data(), nullptr);
    EXPECT_EQ(ctx.evalReal(), 0.75);
    // The input was handed this very context, which is how nodes upstream get to see the point.
    EXPECT_EQ(static_cast<const ValueInput*>(input.impl())->lastContext, &ctx);
    // The components differ from each other here and in the colour below, so a swapped or repeated
    // one would fail.
    EXPECT_EQ(ctx.evalVec3().z, 2.25f);
    const math::Rgbf rgb = ctx.evalRgb();
    EXPECT_EQ(rgb.r, 0.75f);
    EXPECT_EQ(rgb.g, 0.5f);
    EXPECT_EQ(rgb.b, 0.25f);
    // Connected: the output and its node's data record.
    const vessa_sdk::Input connected = valueInput(0.5, output);
    ctx.setInput(connected);
    EXPECT_EQ(ctx.output(), output);
    EXPECT_EQ(ctx.data(), &record);
    EXPECT_EQ(ctx.evalFloat(), 0.5f);
    // An empty handle unbinds the input too: the next evaluation is the default.
    ctx.setInput(vessa_sdk::Input());
    EXPECT_EQ(ctx.input(), nullptr);
    // Output and data have to go with the input; a leftover output would still lead to the old
    // node's record.
    EXPECT_EQ(ctx.output(), nullptr);
    EXPECT_EQ(ctx.data(), nullptr);
    EXPECT_EQ(ctx.evalFloat(), 0);
}

TEST_F(PathEvalContext, PathConstructors) {
    Frame frame;
    Frame::fromNormal(frame, float3(0, 0, 1));
    const math::Aabbf bounds(math::Vec3f(-1, -2, -3), math::Vec3f(4, 5, 6));
    const PathEvalCtx displaced(path, one, uvs, frame, bounds);
    EXPECT_EQ(displaced.hash(), 0xfeedu);
    EXPECT_EQ(displaced.xform(), xform.impl());
    EXPECT_EQ(displaced.transform(), moved);
    EXPECT_TRUE(displaced.isForNormal());
    EXPECT_FALSE(displaced.isForScalar());
    EXPECT_EQ(displaced.bbox().max.z, 6);
    // Element 8 is the z of the normal row, 1 for the normal (0, 0, 1).
    EXPECT_EQ(displaced.tangentFrame().m[8], 1);

    const PathEvalCtx grass(path, one, uvs, math::Pos3f(7, 8, 9), true);
    EXPECT_TRUE(grass.isForScalar());
    EXPECT_EQ(grass.localPosition().y, 8);
    // A null UV array is accepted where no channels are to be read.
    const PathEvalCtx scatter(path, one, nullptr, false);
    EXPECT_FALSE(scatter.isForLinear());
    EXPECT_EQ(scatter.transform(), moved);

    // A prepared context moved to other points keeps everything else.
    PathEvalCtx out;
    math::Vec2f other[16];
    Frame turned;
    Frame::fromNormal(turned, float3(1, 0, 0));
    EXPECT_EQ(&PathEvalCtx::setSurfacePoint(displaced, out, other, math::Pos3f(1, 1, 1), turned),
              &out);
    EXPECT_EQ(out.uvs(), other);
    EXPECT_EQ(out.transform(), moved);
    // This element was 0 in the prepared context, so 1 shows that the new frame was set after the
    // copy and not overwritten by it.
    EXPECT_EQ(out.tangentFrame().m[6], 1);  // the normal row
    // At this point out still holds the displaced copy, whose scalar flag is false. Finding it
    // true afterwards shows that the assignment replaced the flags along with the rest.
    PathEvalCtx::setSurfacePosition(grass, out, uvs, math::Pos3f(3, 2, 1));
    EXPECT_EQ(out.localPosition().x, 3);
    EXPECT_TRUE(out.isForScalar());
}

TEST_F(PathEvalContext, HitsOfInstances) {
    testing::BoxSurface surface;
    testing::PlainMaterial material;
    // An instance keeps the transpose of its path's transform.
    Instance instance(10, path, 77, &surface, math::Mat4d::transpose(moved), &material, {}, 0);
    const PathEvalCtx emitter(instance, one, uvs, true);
    // A translation differs from its transpose, so this fails if the context is given the
    // transposed matrix.
    EXPECT_EQ(emitter.transform(), moved);
    // The hash is the instance's key, not the path's 0xfeed.
    EXPECT_EQ(emitter.hash(), 77u);
    EXPECT_EQ(emitter.xform(), xform.impl());
    EXPECT_TRUE(emitter.isForScalar());

    PathEvalCtx ctx;
    ctx.setInput(half);
    Frame frame;
    Frame::fromNormalTangent(frame, float3(0, 0, 1), float3(1, 0, 0));
    ctx.setHit(instance, uvs, math::Pos3f(1, 2, 3), frame,
               math::Aabbf(math::Vec3f(0, 0, 0), math::Vec3f(1, 1, 1)));
    EXPECT_EQ(ctx.transform(), moved);
    EXPECT_EQ(ctx.hash(), 77u);
    EXPECT_EQ(ctx.numUVs(), 16);
    EXPECT_EQ(ctx.uvs(), uvs);
    EXPECT_EQ(ctx.localPosition().z, 3);
    EXPECT_EQ(ctx.bbox().max.x, 1);
    EXPECT_EQ(ctx.evalFloat(), 0.5f);  // the input stays bound
    const math::MatT<3, double> rows = ctx.tangentFrame();
    const double tangent[3] = {rows.m[0], rows.m[1], rows.m[2]};
    const double bitangent[3] = {rows.m[3], rows.m[4], rows.m[5]};
    const double normal[3] = {rows.m[6], rows.m[7], rows.m[8]};
    EXPECT_EQ(tangent[0], 1);
    // Only the axis is checked, since the sign depends on the handedness Frame gives the
    // bitangent.
    EXPECT_EQ(std::fabs(bitangent[1]), 1);
    EXPECT_EQ(normal[2], 1);
    Frame::fromNormalTangent(frame, float3(0, 1, 0), float3(1, 0, 0));
    ctx.setHitPoint(frame);
    // Element 7 is the y of the normal row; the unchanged hash below shows that the rest of the
    // hit stays.
    EXPECT_EQ(ctx.tangentFrame().m[7], 1);
    EXPECT_EQ(ctx.hash(), 77u);
}

TEST_F(PathEvalContext, Camera) {
    CameraThinLens camera;
    testing::setFilm(camera.sensor(), 0.036f, 0.024f, 300, 200);
    LensSettings settings;
    settings.transform = math::Mat4::translation(0, 0, -5);
    settings.focusDistance = 5;
    settings.pinhole = true;
    camera.setUp(settings, Projection::perspective);

    PathEvalCtx ctx;
    ctx.setCamera(camera);
    const vessa_sdk::CamCtx* cam = ctx.camCtx();
    ASSERT_EQ(cam, &ctx.cameraContext());
    EXPECT_EQ(cam->camera, &camera);
    // The camera stands at z = -5 and focuses 5 ahead, so its target is the origin, at distance 5.
    EXPECT_NEAR(cam->targetDistance, 5, 1e-6);
    EXPECT_EQ(cam->focalLength, camera.effectiveFocalLength());
    EXPECT_EQ(cam->sensorSize.x, 0.036f);
    // The film values hold the resolution, and 300 / 200 gives 1.5.
    EXPECT_EQ(cam->filmValues.x / cam->filmValues.y, 1.5f);
    // Rows right, up, forward, position.
    EXPECT_EQ(cam->cameraMatrix.m[8 + 2], 1);
    // The last row starts at element 12, so this is the camera's z.
    EXPECT_EQ(cam->cameraMatrix.m[12 + 2], -5);
    EXPECT_EQ(cam->cameraMatrix.m[15], 1);

    // The start value lies outside the screen range, so a write is visible. The point (0, 0, 10)
    // is on the viewing axis and lands in the middle of the raster.
    math::Pos2 screen(9, 9);
    EXPECT_TRUE(cam->getScreenUV(math::Pos3(0, 0, 10), &screen));
    EXPECT_NEAR(screen.x, 0.5, 1e-6);
    EXPECT_NEAR(screen.y, 0.5, 1e-6);
    // At z = -10 the point is behind the camera at z = -5, so there is no projection and the old
    // 0.5 is replaced by 0.
    EXPECT_FALSE(cam->getScreenUV(math::Pos3(0, 0, -10), &screen));
    EXPECT_EQ(screen.x, 0);
    EXPECT_EQ(screen.y, 0);
    // Set again because the failed projection left zeros, which would hide a null camera wrongly
    // writing (0, 0).
    screen = math::Pos2(9, 9);
    const math::Pos3 world(0, 0, 10);
    EXPECT_FALSE(cameraScreenUv(nullptr, &world, &screen));
    EXPECT_EQ(screen.x, 9);
    EXPECT_FALSE(cameraScreenUv(&camera, &world, nullptr));

    // A copy reads its own camera context.
    const PathEvalCtx copy = ctx;
    // Without the redirection in the copy constructor this pointer would still lead into ctx.
    EXPECT_EQ(copy.camCtx(), &copy.cameraContext());
    EXPECT_EQ(copy.camCtx()->camera, &camera);
}

}  // namespace
}  // namespace qm::vessa
