/*
 * Edits a valid mesh in one respect at a time and compares the exact text of the report that comes
 * back. Every case starts from a new MeshBuilder, whose constructor lays down polygons and steps
 * through the same helpers that the edits then use to overwrite them. The remaining tests compare
 * inputs, hash and log output around a check, run a batch with one failing mesh, and follow the
 * vertex count through empty, sparse and loosely typed index buffers.
 */
#include "sdk/model/mesh_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/testing/hierarchy_test_support.h"

namespace {

using qm::DataType;
using qm::uint32;
using qm::math::Vec4u;
using qm::testing::texts;
using qm::vessa_sdk::testing::SceneGraph;
using ::testing::ElementsAre;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

// A valid mesh "m" of two polygons over the vertices 0 to 7 and two steps of eight points.
struct MeshBuilder {
    SceneGraph graph;
    // Initialised from `graph`, so it has to stay declared after it.
    impl::Node* mesh = graph.node("mesh", "m");
    MeshBuilder() {
        mesh->createInput("renderAs", AttrType_String)->setString("mesh");
        polygons({{0, 1, 2, 3}, {4, 5, 6, 7}});
        mesh->createArray("steps", AttrType_Object);
        for (int s = 0; s < 2; ++s) {
            step(s);
            floats(s, "points", DataType::Pos3f, 8 * 3);
        }
    }
    void polygons(const std::vector<Vec4u>& list) {
        // Also called on a mesh that already has polygons; the cases rely on the new list
        // replacing the old one.
        SceneGraph::fill(mesh->createInput("polygons", AttrType_Buffer), DataType::Vec4u, list);
    }
    impl::Input* step(int s) {
        // Needs the "steps" array to exist, as the result is used without a null test. Missing
        // elements are appended up to s, so step(1) on an empty array makes two.
        impl::Input* steps = mesh->inputByName("steps");
        while (steps->inputCount() <= static_cast<qm::uint64>(s)) steps->appendElement();
        return static_cast<impl::Input*>(steps->input(static_cast<qm::uint64>(s)));
    }
    // A buffer member of step s: `count` floats as elements of `type`.
    void floats(int s, const char* member, DataType type, size_t count) {
        // `count` is in floats, not elements: 8 * 3 floats as Pos3f make 8 points, and the same
        // floats as DataType::Float make 24 elements.
        const std::vector<float> values(count, 1.0f);
        SceneGraph::fill(step(s)->createInput(member, AttrType_Buffer), type, values.data(),
                         count * sizeof(float) / qm::typeSize(type));
    }
};

struct CheckCase {
    const char* name;
    // May point the builder's `mesh` at another node, so the test reads it again after the edit.
    std::function<void(MeshBuilder&)> edit;
    std::string report;
};

TEST(MeshCheck, ReportsTheFirstFault) {
    // The polygons reach index 7, so 8 vertices are needed. UV pairs are divided by 8 and the
    // remainder dropped: 17 * 8 pairs are 17 channels, one over the limit, while 2 * 8 + 1 pairs
    // still count as 2. Without UVs there are 0 channels, so 4 tangents are enough.
    const CheckCase cases[] = {
        {"a valid mesh", [](MeshBuilder&) {}, ""},
        {"not a mesh", [](MeshBuilder& m) { m.mesh = m.graph.node("xform", "x"); },
         "Node 'x': Node::checkMesh() reports this is a 'xform' node, not a mesh."},
        {"rendered as something else",
         [](MeshBuilder& m) {
             m.mesh->inputByName("renderAs")->setString("proxy");
             // A missing steps array would be reported for a mesh drawn from its buffers; the
             // empty report shows that "renderAs" is tested first.
             m.mesh->removeInput("steps");
         },
         ""},
        {"no renderAs", [](MeshBuilder& m) { m.mesh->removeInput("renderAs"); }, ""},
        // The built-in type has no "renderAs": such a mesh is rendered, so checked, as a mesh.
        {"no renderAs and too few points",
         [](MeshBuilder& m) {
             m.mesh->removeInput("renderAs");
             m.floats(1, "points", DataType::Pos3f, 5 * 3);
         },
         "Mesh 'm': step 1 has too few points: 5 (need 8)."},
        {"steps not an array",
         [](MeshBuilder& m) {
             m.mesh->removeInput("steps");
             m.mesh->createInput("steps", AttrType_String);
         },
         "Mesh 'm' steps input is not an array."},
        {"no steps input", [](MeshBuilder& m) { m.mesh->removeInput("steps"); },
         "Mesh 'm' has no steps array."},
        {"no polygons input", [](MeshBuilder& m) { m.mesh->removeInput("polygons"); },
         "Mesh 'm': polygons buffer is empty."},
        {"empty steps",
         [](MeshBuilder& m) {
             m.mesh->removeInput("steps");
             m.mesh->createArray("steps", AttrType_Object);
         },
         "Mesh 'm' steps array has no elements."},
        {"empty polygons",
         [](MeshBuilder& m) {
             m.mesh->removeInput("polygons");
             // Created but never filled, so its count is 0 and it gets the same report as a
             // missing input.
             m.mesh->createInput("polygons", AttrType_Buffer);
         },
         "Mesh 'm': polygons buffer is empty."},
        {"largest index 0xFFFFFFFF",
         [](MeshBuilder& m) {
             // The largest index plus one wraps to 0 in 32 bits. The check has to end there,
             // because checkStep divides the UV count by this number.
             m.polygons({{0, 1, 2, 3}, {4, 0xFFFFFFFFu, 6, 7}});
         },
         "Mesh 'm': has zero indices."},
        {"a step that is no object",
         [](MeshBuilder& m) {
             m.mesh->removeInput("steps");
             // The array holds one Real element, so the step exists but is rejected before its
             // members are looked up.
             m.mesh->createArray("steps", AttrType_Real)->appendElement();
         },
         "Mesh 'm': step 0 is not an object."},
        {"17 UV channels", [](MeshBuilder& m) { m.floats(0, "uvs", DataType::Vec2f, 17 * 8 * 2); },
         "Mesh 'm' has too many (17) UV channels on step 0 (only 16 allowed)."},
        {"2 UV channels and one pair more",
         [](MeshBuilder& m) { m.floats(1, "uvs", DataType::Vec2f, (2 * 8 + 1) * 2); }, ""},
        {"too few points at step 1",
         [](MeshBuilder& m) { m.floats(1, "points", DataType::Pos3f, 5 * 3); },
         "Mesh 'm': step 1 has too few points: 5 (need 8)."},
        {"points as loose floats",
         [](MeshBuilder& m) { m.floats(0, "points", DataType::Float, 8 * 3); }, ""},
        {"points as too few loose floats",
         [](MeshBuilder& m) { m.floats(0, "points", DataType::Float, 8 * 3 - 1); },
         "Mesh 'm': step 0 has too few points: 7 (need 8)."},
        {"too few normals", [](MeshBuilder& m) { m.floats(0, "normals", DataType::Vec3f, 3 * 3); },
         "Mesh 'm': step 0 has too few normals: 3 (need 8)."},
        {"too few tangents for one UV channel",
         [](MeshBuilder& m) {
             // 8 pairs over 8 vertices are one channel, which asks for 1 * 8 tangents; the 16
             // floats below make only 4.
             m.floats(0, "uvs", DataType::Vec2f, 8 * 2);
             m.floats(0, "tangents", DataType::Vec4f, 4 * 4);
         },
         "Mesh 'm': step 0 has too few tangents: 4 (need: 8)."},
        {"tangents without UVs",
         [](MeshBuilder& m) { m.floats(0, "tangents", DataType::Vec4f, 4 * 4); }, ""},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBuilder builder;
        c.edit(builder);
        EXPECT_EQ(std::string(builder.mesh->checkMesh().buf()), c.report);
        // The free function takes a handle and must give the same report as the method.
        EXPECT_EQ(std::string(impl::checkMesh(Node(builder.mesh)).buf()), c.report);
    }
}

// The checks only read: a mesh that lacks inputs they look for keeps its inputs and its hash (a
// changed hash would restart a running render), and nothing is logged.
TEST(MeshCheck, ChecksLeaveTheNodeAsItWas) {
    const std::function<void(MeshBuilder&)> shapes[] = {
        [](MeshBuilder&) {},  // steps without normals, UVs and tangents
        [](MeshBuilder& m) { m.mesh->removeInput("renderAs"); },
        [](MeshBuilder& m) {
            m.mesh->removeInput("renderAs");
            m.mesh->removeInput("steps");
            m.mesh->removeInput("polygons");
        },
    };
    for (const auto& shape : shapes) {
        MeshBuilder builder;
        shape(builder);
        impl::Node* mesh = builder.mesh;
        const qm::uint64 hash = mesh->hash(qm::StringVector());
        const qm::uint64 inputs = mesh->inputCount();
        // The last shape has no steps, and step() would then dereference null. The other shapes
        // already hold two steps, so step(0) appends nothing that would alter the hash taken
        // above.
        const impl::Input* firstStep =
            mesh->hasInput("steps", AttrType_Array) ? builder.step(0) : nullptr;
        // Members are counted separately because an input added inside a step would not show in
        // the node's own input count.
        const qm::uint64 members = firstStep ? firstStep->inputCount() : 0;
        const std::string log = qm::testing::consoleOutputOf([&] {
            mesh->checkMesh();
            impl::polygonVertexCount(Node(mesh));
        });
        EXPECT_EQ(log, "");
        EXPECT_EQ(mesh->inputCount(), inputs);
        EXPECT_EQ(firstStep ? firstStep->inputCount() : 0, members);
        EXPECT_EQ(mesh->hash(qm::StringVector()), hash);
    }
}

TEST(MeshCheck, ChecksOfSeveralNodesKeepTheFailures) {
    MeshBuilder good, bad, alsoGood;
    // Three floats are one normal. No normals at all would pass, but 1 is neither 0 nor the 8
    // needed.
    bad.floats(0, "normals", DataType::Vec3f, 3);
    const NodeVector nodes{Node(good.mesh), Node(bad.mesh), Node(alsoGood.mesh)};
    // The two passing meshes leave no empty strings behind, so the list has one entry, not three.
    EXPECT_THAT(texts(impl::checkMeshes(nodes)),
                ElementsAre("Mesh 'm': step 0 has too few normals: 1 (need 8)."));
}

TEST(MeshCheck, PolygonVertexCount) {
    MeshBuilder mesh;
    EXPECT_EQ(impl::polygonVertexCount(Node(mesh.mesh)), 8u);
    EXPECT_EQ(impl::polygonVertexCount(Node(mesh.graph.node("xform", "x"))), 0u);
    // A null handle gives 0 like a node of another type, whereas a mesh without polygons gives 1.
    EXPECT_EQ(impl::polygonVertexCount(Node()), 0u);
    // The largest index decides, not how many distinct ones are used: 9 + 1 = 10, though only
    // vertices 0 and 9 occur.
    mesh.polygons({{0, 9, 0, 0}});
    EXPECT_EQ(impl::polygonVertexCount(Node(mesh.mesh)), 10u);
    // Indices that are not quadruples yet are read four by four.
    const std::vector<uint32> loose{0, 1, 2, 3, 11, 5, 6, 7};
    // Eight loose integers are read as two quadruples; the largest, 11, gives 12.
    SceneGraph::fill(mesh.mesh->inputByName("polygons"), DataType::UInt32, loose);
    EXPECT_EQ(impl::polygonVertexCount(Node(mesh.mesh)), 12u);
    mesh.mesh->removeInput("polygons");
    mesh.mesh->createInput("polygons", AttrType_Buffer);
    // 0 + 1 = 1, the same as for polygons that use only vertex 0, which is why checkMesh tests for
    // an empty buffer on its own.
    EXPECT_EQ(impl::polygonVertexCount(Node(mesh.mesh)), 1u);
}

}  // namespace
