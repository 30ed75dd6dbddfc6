/*
 * Checks paths from a root transform to the nodes below it: their text, order, filters,
 * visibility, assignments, world matrices and instance matrices. The Paths and Instancers fixtures
 * create nodes in member initialisers and link them in the constructor, so the order of the links
 * is the children order that the expected lists rely on. Tests ask the root for a path or an
 * iterator, or build one directly, and compare it with literal text or with products worked out in
 * Imath. Paths and iterators are reference counted, and a path read from an iterator is borrowed
 * unless a test takes its own reference.
 */
#include "sdk/model/path.h"

#include <Imath/ImathMatrixAlgo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "nodes/testing/imath_test_support.h"
#include "nodes/xform_math.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/model/path_iterator.h"
#include "sdk/testing/hierarchy_test_support.h"

namespace {

using qm::String;
using qm::testing::consoleOutputOf;
using qm::testing::expectNear;
using qm::testing::fromImath;
using qm::testing::imathSrt;
using qm::vessa_sdk::testing::SceneGraph;
using qm::vessa_sdk::testing::textsOf;
using qm::vessa_sdk::testing::translation;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;
namespace interfaces = qm::vessa_sdk::interfaces;
namespace math = qm::math;

// All bits set, so it lies past the end of every instance list here and an instancer contributes
// just its own step matrix.
constexpr qm::uint64 kNoInstance = ~qm::uint64(0);

// world holds group and lamp; group holds mesh and sub; sub holds mesh again.
struct Paths : ::testing::Test {
    // Stays above the node members, since they are initialised through it and members are built in
    // declaration order.
    SceneGraph graph;
    impl::Node* world = graph.xform("world");
    impl::Node* group = graph.xform("group");
    impl::Node* sub = graph.xform("sub");
    impl::Node* mesh = graph.node("mesh", "mesh");
    impl::Node* lamp = graph.node("light", "lamp");
    Paths() {
        // The order of these calls matters: group before lamp and mesh before sub decide the order
        // in which the walks report paths.
        SceneGraph::add(world, group);
        SceneGraph::add(world, lamp);
        SceneGraph::add(group, mesh);
        SceneGraph::add(group, sub);
        // A second parent for mesh, which gives it two routes from world.
        SceneGraph::add(sub, mesh);
    }
    // Returns null when target is not below world; otherwise the caller releases the path with
    // decRef.
    interfaces::IPath* firstPath(interfaces::INode* target) {
        return world->firstPathTo(target, false);
    }
};

TEST_F(Paths, APathNamesItsNodesRootFirst) {
    interfaces::IPath* path = firstPath(mesh);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path->path().buf()), "world|group|mesh");
    // The hash is that of the joined text, so it can be compared with the hash of an equal string.
    EXPECT_EQ(path->hash(), String("world|group|mesh").hash());
    EXPECT_EQ(path->count(), 3u);
    EXPECT_EQ(path->root(), world);
    EXPECT_EQ(path->leaf(), mesh);
    // Parents count upwards from the node just above the leaf. With three nodes, 0 and 1 are valid
    // and 2 is already past the root, which gives null.
    EXPECT_EQ(path->parent(0), group);
    EXPECT_EQ(path->parent(1), world);
    EXPECT_EQ(path->parent(2), nullptr);
    EXPECT_TRUE(path->contains(group));
    // sub is also a parent of mesh, but it is not on this route, and only the route counts.
    EXPECT_FALSE(path->contains(sub));
    EXPECT_FALSE(path->contains(nullptr));
    interfaces::INodeIterator* nodes = path->nodes();
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes->count(), 3u);
    EXPECT_EQ(nodes->first(), world);
    // The node iterator carries a reference of its own, released separately from the path's.
    nodes->decRef();
    path->decRef();

    // The smallest path, built by hand: its one node is both root and leaf, so even parent(0) has
    // nothing to return.
    auto* lone = new impl::Path();
    lone->push(world);
    EXPECT_EQ(lone->parent(0), nullptr);
    lone->decRef();
}

TEST_F(Paths, ATargetUnderTwoParentsHasTwoPathsInChildrenOrder) {
    // group lists mesh before sub, so the direct route comes before the longer one.
    EXPECT_THAT(textsOf(world->pathsTo(mesh, false)),
                ElementsAre("world|group|mesh", "world|group|sub|mesh"));
    EXPECT_THAT(textsOf(world->pathsTo(String("mesh"), false)),
                ElementsAre("world|group|mesh", "world|group|sub|mesh"));
    // The last argument stops the walk at the first match; with false there, the same arguments
    // find both routes.
    auto* firstOnly = new impl::PathIterator(world, mesh, false, true);
    EXPECT_THAT(textsOf(firstOnly), ElementsAre("world|group|mesh"));
    EXPECT_THAT(textsOf(world->pathsTo(sub, false)), ElementsAre("world|group|sub"));
}

TEST_F(Paths, NoPathsFromANodeThatIsNoTransformOrToTheRootItself) {
    // A start node that is no transform gives an empty iterator, not null.
    EXPECT_THAT(textsOf(lamp->paths(String(), false)), IsEmpty());
    // The start node is never its own target, because a path has to go at least one level down.
    EXPECT_THAT(textsOf(world->pathsTo(world, false)), IsEmpty());
    // Here the result is null instead of an empty iterator: a null target or an unknown name
    // leaves nothing to search for.
    EXPECT_EQ(world->pathsTo(nullptr, false), nullptr);
    EXPECT_EQ(world->pathsTo(String("nowhere"), false), nullptr);
    EXPECT_EQ(world->firstPathTo(String("nowhere"), false), nullptr);
    // The loose mesh exists in the graph but has no parent, so no route reaches it.
    EXPECT_EQ(firstPath(graph.node("mesh", "loose")), nullptr);
}

TEST_F(Paths, ByTypeInDepthFirstPreOrder) {
    // An empty type matches every node. Each parent comes before its children, and world alone is
    // not listed.
    EXPECT_THAT(textsOf(world->paths(String(), false)),
                ElementsAre("world|group", "world|group|mesh", "world|group|sub",
                            "world|group|sub|mesh", "world|lamp"));
    EXPECT_THAT(textsOf(world->paths(String("mesh"), false)),
                ElementsAre("world|group|mesh", "world|group|sub|mesh"));
    // Several types act as one filter: the result keeps the order of the walk, not the order of
    // the type list.
    EXPECT_THAT(textsOf(world->paths(qm::StringVector{"light", "xform"}, false)),
                ElementsAre("world|group", "world|group|sub", "world|lamp"));
}

TEST_F(Paths, IteratorsWalkAndAnswerContains) {
    interfaces::IPathIterator* paths = world->paths(String("mesh"), false);
    ASSERT_EQ(paths->count(), 2u);
    // first and second belong to the iterator and go with it, so they are not released here.
    interfaces::IPath* first = paths->first();
    interfaces::IPath* second = paths->next();
    // The end is reported once as null; the call after that wraps round to the first path.
    EXPECT_EQ(paths->next(), nullptr);
    EXPECT_EQ(paths->next(), first);  // starts again after the end
    EXPECT_TRUE(paths->contains(second));
    // For a node, the question is whether some path found passes through it; sub lies on the
    // second one.
    EXPECT_TRUE(paths->contains(sub));
    EXPECT_FALSE(paths->contains(lamp));
    EXPECT_FALSE(paths->contains(static_cast<interfaces::INode*>(nullptr)));
    interfaces::IPath* other = firstPath(mesh);
    EXPECT_FALSE(paths->contains(other));  // the same route, another object
    other->decRef();
    paths->decRef();
}

TEST_F(Paths, LiveCountersFollowConstructionAndRelease) {
    // Starting values are kept and only differences compared, so objects alive before the test do
    // not matter.
    const qm::int64 paths = impl_pathInstanceCount();
    const qm::int64 iterators = impl_pathiteratorInstanceCount();
    interfaces::IPathIterator* found = world->paths(String("mesh"), false);
    EXPECT_EQ(impl_pathiteratorInstanceCount(), iterators + 1);
    // Both paths exist as soon as the iterator is returned, before either is asked for.
    EXPECT_EQ(impl_pathInstanceCount(), paths + 2);
    interfaces::IPath* kept = found->first();
    // Without this extra reference, releasing the iterator would destroy the path along with it.
    kept->incRef();
    found->decRef();
    EXPECT_EQ(impl_pathiteratorInstanceCount(), iterators);
    EXPECT_EQ(impl_pathInstanceCount(), paths + 1);
    // The clone is a separate object with its own reference, so it adds one to the count and needs
    // its own release.
    impl::Path* copy = static_cast<impl::Path*>(kept)->clone();
    EXPECT_EQ(impl_pathInstanceCount(), paths + 2);
    EXPECT_EQ(std::string(copy->path().buf()), "world|group|mesh");
    copy->decRef();
    kept->decRef();
    EXPECT_EQ(impl_pathInstanceCount(), paths);
}

TEST_F(Paths, ALoopOfChildrenEndsTheWalk) {
    // Closes the loop group > sub > group, which a walk without an ancestor check would follow
    // forever.
    SceneGraph::addRaw(sub, group);
    std::vector<std::string> texts;
    const std::string log =
        consoleOutputOf([&] { texts = textsOf(world->paths(String("mesh"), false)); });
    // Only the step back to group is dropped; the two routes to mesh are those found without the
    // loop.
    EXPECT_THAT(texts, ElementsAre("world|group|mesh", "world|group|sub|mesh"));
    EXPECT_THAT(log, HasSubstr("Node 'sub' lists its own ancestor 'group' among its children"));
}

// ---- Visibility, material and subdivision ----

TEST_F(Paths, HiddenHidesUnlessADeeperTransformSaysVisible) {
    // The odd capitals here and below show that the value is compared without regard to case.
    group->createInput("visibility", AttrType_String)->setString("HIDDEN");
    EXPECT_THAT(textsOf(world->paths(String("mesh"), true)), IsEmpty());
    sub->createInput("visibility", AttrType_String)->setString("Visible");
    // The deepest transform with a say decides. sub overrides group for the route through it,
    // while the direct route still ends its search at the hidden group.
    EXPECT_THAT(textsOf(world->paths(String("mesh"), true)), ElementsAre("world|group|sub|mesh"));
    world->createInput("visibility", AttrType_String)->setString("visible");
    // world lies above group, so its value is never reached on these routes and changes nothing.
    EXPECT_THAT(textsOf(world->paths(String("mesh"), true)), ElementsAre("world|group|sub|mesh"));
    sub->inputByName("visibility")->setString("inherit");
    // "inherit" passes the decision up from sub to group, which is still hidden.
    EXPECT_THAT(textsOf(world->paths(String("mesh"), true)), IsEmpty());
    // The lamp hangs directly under world, so group's value does not touch it.
    EXPECT_THAT(textsOf(world->paths(String("light"), true)), ElementsAre("world|lamp"));
}

TEST_F(Paths, TheDeepestTransformAssignsTheMaterial) {
    impl::Node* red = graph.node("material", "red");
    // A node whose own type is glass but which also lists material, to show that such a node is
    // accepted as an assignment.
    impl::Node* blue = graph.node("glass", "blue", {"material"});
    // All three get the input but only world's is set, so the lookup must pass over the empty ones
    // on group and sub.
    for (impl::Node* xform : {world, group, sub}) xform->createInput("material", AttrType_Node);
    world->inputByName("material")->setNode(red);
    auto* both = new impl::PathIterator(world, mesh, false, false);
    impl::Path* shallow = both->paths()[0];
    impl::Path* deep = both->paths()[1];
    EXPECT_EQ(shallow->material(), red);
    EXPECT_EQ(deep->material(), red);
    sub->inputByName("material")->setNode(blue);
    // Assignments are read on each call: the paths were made before blue was set, yet deep sees
    // it. shallow does not pass through sub and keeps red.
    EXPECT_EQ(shallow->material(), red);
    EXPECT_EQ(deep->material(), blue);
    // Released last, since shallow and deep are borrowed from it.
    both->decRef();
}

TEST_F(Paths, AssignmentWarningsAreExact) {
    impl::Node* smooth = graph.node("subdivision", "smooth");
    world->createInput("subdivision", AttrType_Node)->setNode(smooth);
    // A light is no subdivision, so this deeper assignment is passed over with a warning and
    // world's is used.
    group->createInput("subdivision", AttrType_Node)->setNode(lamp);
    // An input of the right name but the wrong type counts as missing, just like the absent one on
    // world.
    group->createInput("material", AttrType_Real);
    interfaces::IPath* path = firstPath(mesh);
    std::string log = consoleOutputOf([&] { EXPECT_EQ(path->material(), nullptr); });
    EXPECT_THAT(log, HasSubstr("Missing 'material' input on 'xform' node 'world'."));
    EXPECT_THAT(log, HasSubstr("Missing 'material' input on 'xform' node 'group'."));
    log = consoleOutputOf([&] { EXPECT_EQ(path->subdivision(), smooth); });
    EXPECT_THAT(log, HasSubstr("Ignoring 'light' node 'lamp' assigned to 'subdivision' input on "
                               "'xform' node 'group'."));
    path->decRef();
}

// ---- World transforms ----

TEST_F(Paths, TheWorldMatrixIsLeafTimesParentsUpToTheRoot) {
    // Rotation, scale and translation are mixed so that the matrices do not commute; a product in
    // the wrong order would miss the tolerance.
    const Imath::M44d w = imathSrt({2, 2, 2}, {0, 0, 1}, 0.5, {10, 0, 0});
    const Imath::M44d g = imathSrt({1, 3, 1}, {1, 1, 0}, 1.2, {0, -4, 1});
    const Imath::M44d s = imathSrt({0.5, 1, 2}, {0, 1, 0}, -0.8, {3, 3, 3});
    SceneGraph::addStep(world, 0.0, fromImath(w));
    SceneGraph::addStep(group, 0.0, fromImath(g));
    SceneGraph::addStep(sub, 7.0, fromImath(s));  // one step holds whatever the time
    auto* both = new impl::PathIterator(world, mesh, false, false);
    // mesh has no matrix of its own, so the product starts with the transform just above it.
    expectNear(both->paths()[0]->transform(0.0, kNoInstance), g * w, 1e-12);
    // Time 3 differs from sub's only step at 7, and that step is still used unchanged.
    expectNear(both->paths()[1]->transform(3.0, kNoInstance), s * g * w, 1e-12);
    both->decRef();
}

TEST_F(Paths, AnEditedStepIsSeenByTheNextTransform) {
    SceneGraph::addStep(group, 0.0, translation(1, 0, 0));
    interfaces::IPath* path = firstPath(mesh);
    // Matrices are row-major with the translation in the last row, so element 12 is the x offset.
    EXPECT_EQ(path->transform(0.0, kNoInstance).m[12], 1.0);
    // Clears the dirty flags so that only the edit below can mark a change, and a matrix kept from
    // the first call would show up as 1.
    for (impl::Node* node : graph.scene.nodes) node->setDirty(false);
    EXPECT_EQ(path->transform(0.0, kNoInstance).m[12], 1.0);
    // The first element of the steps array, whose xform input holds the matrix being replaced.
    auto* step = static_cast<impl::Input*>(group->inputByName("steps")->input(qm::uint64(0)));
    step->input("xform")->setMat4(translation(5, 0, 0));
    EXPECT_EQ(path->transform(0.0, kNoInstance).m[12], 5.0);
    path->decRef();
}

// Steps A at 0 and B at 1 on the group.
struct MotionSteps : Paths {
    const Imath::M44d a = imathSrt({1, 2, 1}, {0, 0, 1}, 0.2, {0, 0, 0});
    const Imath::M44d b = imathSrt({3, 2, 0.5}, {1, 2, 0}, 1.4, {4, -2, 8});
    interfaces::IPath* path = nullptr;
    // The Paths constructor has already linked the nodes, so firstPath can find mesh from here.
    MotionSteps() {
        SceneGraph::addStep(group, 0.0, fromImath(a));
        SceneGraph::addStep(group, 1.0, fromImath(b));
        path = firstPath(mesh);
    }
    // Runs before the base fixture destroys the graph, so the path is released while its nodes
    // still exist.
    ~MotionSteps() override { path->decRef(); }
    void expectExactly(double time, const Imath::M44d& expected) {
        const math::Mat4 actual = path->transform(time, kNoInstance);
        // Compared without tolerance. Element i sits at row i / 4 and column i % 4, so 12 is row
        // 3, column 0.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(actual.m[i], expected[i / 4][i % 4]) << time;
    }
};

TEST_F(MotionSteps, TheStepTimesGiveTheStepsExactly) {
    // At a step's own time the stored matrix must come back bit for bit; taking it apart and
    // rebuilding it could leave rounding errors.
    expectExactly(0.0, a);
    expectExactly(1.0, b);
}

TEST_F(MotionSteps, TimesOutsideTheStepsTakeTheNearestStep) {
    // Times are clamped to the range of the steps and nothing is extrapolated: -0.5 gives the step
    // at 0, and 2 the step at 1.
    expectExactly(-0.5, a);
    expectExactly(2.0, b);
}

TEST_F(MotionSteps, BetweenStepsTheRotationFollowsTheShortestArc) {
    Imath::V3d sa, ha, ra, ta, sb, hb, rb, tb;
    ASSERT_TRUE(Imath::extractSHRT(a, sa, ha, ra, ta));
    ASSERT_TRUE(Imath::extractSHRT(b, sb, hb, rb, tb));
    // extractQuat needs a pure rotation, so scale and shear are removed first.
    const Imath::Quatd qa = Imath::extractQuat(Imath::sansScalingAndShear(a));
    const Imath::Quatd qb = Imath::extractQuat(Imath::sansScalingAndShear(b));
    // For quaternions ^ is the dot product. A value of at least 0 means the direct arc between the
    // two is already the short one.
    ASSERT_GE(qa ^ qb, 0.0);
    for (const double w : {0.25, 0.5, 0.9}) {
        SCOPED_TRACE(w);
        Imath::M44d scale, move;
        // Scale and translation blend linearly. At w = 0.25 the scale is (1.5, 2, 0.875) and the
        // translation (1, -0.5, 2).
        scale.setScale(sa * (1 - w) + sb * w);
        move.setTranslation(ta * (1 - w) + tb * w);
        // With row vectors the leftmost factor acts first: scale, then rotation, then translation.
        const Imath::M44d expected = scale * Imath::slerpShortestArc(qa, qb, w).toMatrix44() * move;
        expectNear(path->transform(w, kNoInstance), expected, 1e-9);
    }
}

// ---- Instancers ----

// world > inst1 (three instances) > g > inst2 (two instances) > mesh.
struct Instancers : ::testing::Test {
    SceneGraph graph;
    impl::Node* world = graph.xform("world");
    impl::Node* inst1 = graph.xform("inst1", "instancer");
    impl::Node* g = graph.xform("g");
    impl::Node* inst2 = graph.xform("inst2", "instancer");
    impl::Node* mesh = graph.node("mesh", "mesh");
    const Imath::M44d mw = imathSrt({1, 1, 1}, {0, 0, 1}, 0.3, {1, 0, 0});
    const Imath::M44d m1 = imathSrt({2, 1, 1}, {1, 0, 0}, 0.2, {0, 1, 0});
    const Imath::M44d mg = imathSrt({1, 1, 3}, {0, 1, 0}, 0.4, {0, 0, 1});
    const Imath::M44d m2 = imathSrt({1, 2, 1}, {1, 1, 1}, 0.5, {2, 2, 0});
    // The instance matrices of inst1 and inst2 in double precision, kept for working out the
    // expected products.
    std::vector<Imath::M44d> first, second;
    Instancers() {
        SceneGraph::add(world, inst1);
        SceneGraph::add(inst1, g);
        SceneGraph::add(g, inst2);
        SceneGraph::add(inst2, mesh);
        SceneGraph::addStep(world, 0.0, fromImath(mw));
        SceneGraph::addStep(g, 0.0, fromImath(mg));
        // Instance 0 of this list is the identity; instance 2 turns by 0.2 and moves by 20 in x.
        for (int k = 0; k < 3; ++k)
            first.push_back(imathSrt({1, 1, 1}, {0, 0, 1}, 0.1 * k, {10.0 * k, 0, 0}));
        for (int k = 0; k < 2; ++k)
            second.push_back(imathSrt({1, 1.5, 1}, {0, 1, 0}, 0.7 * k, {0, 0, 100.0 * k}));
        setInstances(SceneGraph::addStep(inst1, 0.0, fromImath(m1)), first);
        setInstances(SceneGraph::addStep(inst2, 0.0, fromImath(m2)), second);
    }
    // Instance lists are stored in single precision, 16 row-major floats per matrix.
    static void setInstances(impl::Input* step, const std::vector<Imath::M44d>& matrices) {
        std::vector<math::Mat4f> singles;
        for (const Imath::M44d& m : matrices) {
            math::Mat4f single;
            for (int i = 0; i < 16; ++i) single.m[i] = static_cast<float>(m[i / 4][i % 4]);
            singles.push_back(single);
        }
        SceneGraph::fill(step->createInput("instances", AttrType_Buffer), qm::DataType::Mat4f,
                         singles);
    }
    // Rounds a matrix to float and back, as the stored instances are. Otherwise rounding alone
    // could exceed the 1e-9 tolerance.
    static Imath::M44d single(const Imath::M44d& m) {
        Imath::M44f rounded(m);
        return Imath::M44d(rounded);
    }
    impl::Path* path() { return static_cast<impl::Path*>(world->firstPathTo(mesh, false)); }
};

TEST_F(Instancers, EveryInstanceGroupedByTheDeeperInstancer) {
    impl::Path* p = path();
    const qm::ds::Vector<math::Mat4> all = p->instanceTransforms();
    ASSERT_EQ(all.size(), 6u);
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(std::to_string(j) + " " + std::to_string(k));
            // The instancer nearer the root varies fastest: element 4 is j = 1, k = 1, which
            // combines second[1] with first[1].
            expectNear(all[j * 3 + k], single(second[j]) * m2 * mg * single(first[k]) * m1 * mw,
                       1e-9);
        }
    p->decRef();
}

TEST_F(Instancers, TransformsBelowTheLastInstancerApplyToEveryElementVisitedInListOrder) {
    impl::Node* below = graph.xform("below");
    impl::Node* leaf = graph.node("mesh", "leaf");
    SceneGraph::add(inst2, below);
    SceneGraph::add(below, leaf);
    const Imath::M44d mb = imathSrt({1, 1, 2}, {1, 0, 1}, 0.6, {3, 0, 0});
    SceneGraph::addStep(below, 0.0, fromImath(mb));
    auto* p = static_cast<impl::Path*>(world->firstPathTo(leaf, false));
    const qm::ds::Vector<math::Mat4> all = p->instanceTransforms();
    EXPECT_EQ(p->instanceCount(), 6u);
    ASSERT_EQ(all.size(), 6u);
    std::vector<qm::uint64> visited;
    // The callback must see the same indices and matrices as the list, in ascending order.
    p->forEachInstanceTransform([&](qm::uint64 index, const math::Mat4& world) {
        visited.push_back(index);
        // Guards the read below; a failure leaves only the callback, not the test.
        ASSERT_LT(index, all.size());
        EXPECT_EQ(world, all[index]);  // the very same products, not merely close ones
    });
    EXPECT_EQ(visited, (std::vector<qm::uint64>{0, 1, 2, 3, 4, 5}));
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 3; ++k)
            expectNear(all[j * 3 + k],
                       mb * single(second[j]) * m2 * mg * single(first[k]) * m1 * mw, 1e-9);
    p->decRef();
}

TEST_F(Instancers, AnInstanceSitsBetweenItsInstancerAndTheTransformsBelow) {
    impl::Path* p = path();
    // A single index goes to both instancers, so 1 picks second[1] and first[1]; mixed pairs come
    // only from instanceTransforms.
    expectNear(p->transform(0.0, 1), single(second[1]) * m2 * mg * single(first[1]) * m1 * mw,
               1e-9);
    // Past the end of a list the instance is the identity.
    expectNear(p->transform(0.0, 2), m2 * mg * single(first[2]) * m1 * mw, 1e-9);
    expectNear(p->transform(0.0, kNoInstance), m2 * mg * m1 * mw, 1e-9);
    p->decRef();
}

TEST_F(Instancers, AnEmptyInstanceListLeavesNone) {
    auto* step = static_cast<impl::Input*>(inst2->inputByName("steps")->input(qm::uint64(0)));
    // Removed and created again, so the step has an instances input with nothing in it.
    step->removeInput("instances");
    step->createInput("instances", AttrType_Buffer);
    impl::Path* p = path();
    // The counts multiply: inst1's three instances times none gives no transforms.
    EXPECT_TRUE(p->instanceTransforms().empty());
    EXPECT_EQ(p->instanceCount(), 0u);
    p->decRef();
}

}  // namespace
