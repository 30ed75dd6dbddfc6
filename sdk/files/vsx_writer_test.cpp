#include "sdk/files/vsx_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "sdk/api/scene_progress.h"
#include "sdk/files/definition_counts.h"
#include "sdk/model/output.h"
#include "sdk/testing/vsx_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

using Lines = std::vector<std::string>;

struct VsxWriter : testing::VsxFixture {
    // The commands of the scene written, as the Python decoder reads them back.
    Lines commands(bool writeDefaults = false) {
        const std::string file = path("scene.vsx");
        EXPECT_TRUE(write(file, writeDefaults));
        return testing::decodedCommands(file);
    }
    static bool has(const Lines& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static Lines starting(const Lines& lines, const std::string& prefix) {
        Lines found;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    // The assign commands whose path is exactly `inputPath`.
    static Lines assignsOf(const Lines& lines, const std::string& inputPath) {
        Lines found;
        for (const std::string& line : lines) {
            const size_t start = line.find(' ', line.find(' ') + 1) + 1;
            const size_t end = line.find(' ', start);
            if (line.rfind("assign", 0) == 0 && line.substr(start, end - start) == inputPath)
                found.push_back(line);
        }
        return found;
    }
    static void setBuffer(Input* input, DataType type, const void* data, uint64 count) {
        BufRef ref;
        ref.ptr = const_cast<void*>(data);
        ref.type = type;
        ref.count = count;
        ASSERT_TRUE(input->setBuffer(ref));
    }
};

TEST_F(VsxWriter, PythonReadsTheFileFieldByField) {
    Node* h = create("holder", "h");
    Node* g = create("holder", "g");
    input(h, "gain")->setReal(0.25);
    const unsigned char colors[8] = {255, 0, 0, 255, 0, 128, 255, 64};
    setBuffer(input(h, "colors"), DataType::Rgba8, colors, 2);
    const float points[6] = {1.5f, 2.5f, 3.5f, -1, -2, -3};
    setBuffer(input(h, "points"), DataType::Vec3f, points, 2);
    ASSERT_TRUE(input(g, "gain")->connect(h->findOutput("outValue")));

    const Lines lines = commands();
    // In the node's input order: only the changed values and the always-written arrays and
    // objects; the one-element object array is as long as its definition's, so its element's
    // defaults stay unwritten.
    const Lines expected = {
        "create holder h",
        "assign Buffer h.colors Rgba8 2 4 0 block ff0000ff0080ff40",
        "assign Object h.extra",
        "assign Real h.gain 0.25",
        "assign Array h.layers",
        "assign Object h.layers[0]",
        "assign Buffer h.points Vec3f 2 12 0 plain 1.5 2.5 3.5 -1.0 -2.0 -3.0",
        "assign Array h.refs",
        "assign Array h.weights",
        "create holder g",
        "assign Object g.extra",
        "connect g.gain h.outValue",
        "assign Array g.layers",
        "assign Object g.layers[0]",
        "assign Array g.refs",
        "assign Array g.weights",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(VsxWriter, ValuesAreWrittenWhenTheyDifferFromTheirDefaults) {
    Node* h = create("holder", "h");
    Node* other = create("holder", "other");
    struct Case {
        const char* path;
        std::function<void(Input*)> set;
        const char* line;  // null: nothing written
    };
    const std::vector<Case> cases = {
        {"flag", [](Input* i) { i->setBool(false); }, "assign Bool h.flag 0"},
        {"count", [](Input* i) { i->setInt(3); }, nullptr},
        {"size", [](Input* i) { i->setUInt(8); }, "assign UInt h.size 8"},
        {"gain", [](Input* i) { i->setReal(std::nan("")); }, nullptr},
        {"dir", [](Input* i) { i->setVec3(math::Vec3(0, 1 + 1e-13, 0)); }, nullptr},
        {"at", [](Input* i) { i->setPos3(math::Pos3(1, 1, 1 + 1e-9)); },
         "assign Pos3 h.at 1.0 1.0 1.000000001"},
        {"label", [](Input* i) { i->setString(""); }, "assign String h.label ''"},
        {"target", [&](Input* i) { i->setNode(other); }, "assign Node h.target 'other'"},
    };
    for (const Case& c : cases) c.set(input(h, c.path));
    const Lines lines = commands();
    for (const Case& c : cases) {
        const Lines ofInput = assignsOf(lines, std::string("h.") + c.path);
        if (c.line)
            EXPECT_EQ(ofInput, Lines{c.line}) << c.path;
        else
            EXPECT_EQ(ofInput, Lines{}) << c.path;
    }
}

// Texts and matrices are compared with their defaults where they are stored: equal texts, a
// text off by its case, components within and beyond the tolerance, and a NaN component (equal
// to anything, as in the other kinds), beside a text input without a description.
TEST_F(VsxWriter, TextsAndMatricesAreWrittenWhenTheyDifferFromTheirDefaults) {
    Node* defaults = create("holder", "defaults");
    math::Mat4 xform;
    ASSERT_TRUE(input(defaults, "xform")->defaultAsMat4(xform));
    math::Mat3 basis;
    ASSERT_TRUE(input(defaults, "basis")->defaultAsMat3(basis));
    const auto shifted = [](auto matrix, double by) {
        matrix.m[5] += by;
        return matrix;
    };
    struct Case {
        const char* path;
        std::function<void(Input*)> set;
        bool written;
    };
    const std::vector<Case> cases = {
        {"label", [](Input* i) { i->setString("plain"); }, false},
        {"label", [](Input* i) { i->setString("Plain"); }, true},
        {"label", [](Input* i) { i->setString(""); }, true},
        {"xform", [&](Input* i) { i->setMat4(shifted(xform, 1e-13)); }, false},
        {"xform", [&](Input* i) { i->setMat4(shifted(xform, 1e-9)); }, true},
        {"xform", [&](Input* i) { i->setMat4(shifted(xform, std::nan(""))); }, false},
        {"basis", [&](Input* i) { i->setMat3(shifted(basis, -1e-13)); }, false},
        {"basis", [&](Input* i) { i->setMat3(shifted(basis, 0.25)); }, true},
        {"note", [](Input* i) { i->setString(""); }, false},
        {"note", [](Input* i) { i->setString("a"); }, true},
    };
    // A node of its own for each case, so that one write shows them all.
    for (size_t k = 0; k < cases.size(); ++k) {
        Node* node = create("holder", ("h" + std::to_string(k)).c_str());
        node->createInput("note", AttrType_String);
        cases[k].set(input(node, cases[k].path));
    }
    const Lines lines = commands();
    for (size_t k = 0; k < cases.size(); ++k) {
        const Lines ofInput = assignsOf(lines, "h" + std::to_string(k) + "." + cases[k].path);
        EXPECT_EQ(ofInput.size(), cases[k].written ? 1u : 0u) << k << " " << cases[k].path;
    }
}

TEST_F(VsxWriter, WithWriteDefaultsEveryInputIsAssignedButEmptyReferenceElements) {
    Node* h = create("holder", "h");
    h->createInput("adhoc", AttrType_Null);
    Input* refs = input(h, "refs");
    refs->appendElement();
    static_cast<Input*>(refs->appendElement())->setNode(create("holder", "other"));
    const Lines lines = commands(true);
    EXPECT_TRUE(has(lines, "assign Real h.gain 0.5"));
    EXPECT_TRUE(has(lines, "assign Bool h.flag 1"));
    EXPECT_TRUE(has(lines, "assign Mat3 h.basis 1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0"));
    EXPECT_TRUE(has(lines, "assign Null h.adhoc"));
    EXPECT_EQ(starting(lines, "assign Node h.refs"), Lines{"assign Node h.refs[*] 'other'"});
}

TEST_F(VsxWriter, ArraysKeepTheirLengthsAndObjectArraysEveryElement) {
    Node* h = create("holder", "h");
    Input* weights = input(h, "weights");
    for (double w : {0.5, 0.0, 0.0}) static_cast<Input*>(weights->appendElement())->setReal(w);
    // Three default objects: each gets its first plain member, forced, before the array.
    Input* layers = input(h, "layers");
    layers->appendElement();
    layers->appendElement();
    // References with an empty entry between them: two appends.
    Node* other = create("holder", "other");
    Input* refs = input(h, "refs");
    static_cast<Input*>(refs->appendElement())->setNode(other);
    refs->appendElement();
    static_cast<Input*>(refs->appendElement())->setNode(other);

    const Lines lines = commands();
    EXPECT_EQ(starting(lines, "assign Real h.weights"),
              (Lines{"assign Real h.weights[0] 0.5", "assign Real h.weights[2] 0.0"}));
    // Members come in name order: "depth" is the first.
    EXPECT_EQ(starting(lines, "assign Real h.layers"),
              (Lines{"assign Real h.layers[0].depth 1.0", "assign Real h.layers[1].depth 1.0",
                     "assign Real h.layers[2].depth 1.0", "assign Real h.layers[2].depth 1.0"}));
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(at("assign Real h.layers[1].depth 1.0"), at("assign Array h.layers"));
    EXPECT_EQ(starting(lines, "assign Node h.refs"),
              (Lines{"assign Node h.refs[*] 'other'", "assign Node h.refs[*] 'other'"}));
}

// Each command names its input by the path the input gives itself, at every depth and whichever
// command reaches it: elements, members of elements, ad hoc members and connected members.
TEST_F(VsxWriter, CommandsNameNestedInputsAsTheirPaths) {
    Node* h = create("holder", "h");
    Node* g = create("holder", "g");
    Input* layers = input(h, "layers");
    layers->appendElement();
    auto* second = static_cast<Input*>(layers->input(1));
    auto* depth = static_cast<Input*>(second->input("depth"));
    ASSERT_TRUE(depth->connect(g->findOutput("outValue")));
    auto* note = static_cast<Input*>(input(h, "extra")->createInput("note", AttrType_Real));
    ASSERT_TRUE(note->setReal(2.5));
    static_cast<Input*>(input(h, "weights")->appendElement())->setReal(0.5);

    const Lines lines = commands();
    for (const Input* nested : {depth, note, second})
        EXPECT_FALSE(assignsOf(lines, nested->path().buf()).empty()) << nested->path().buf();
    EXPECT_TRUE(has(lines, "connect h.layers[1].depth g.outValue"));
    EXPECT_TRUE(has(lines, "assign Real h.extra.note 2.5"));
    EXPECT_TRUE(has(lines, "assign Real h.weights[0] 0.5"));
}

TEST_F(VsxWriter, AnArrayAtItsDefinitionsLengthWritesNoDefaultElement) {
    // The definition gives "layers" one default object, which a reader makes by itself.
    Node* h = create("holder", "h");
    ASSERT_EQ(input(h, "layers")->inputCount(), 1u);
    const Lines lines = commands();
    EXPECT_EQ(starting(lines, "assign Real h.layers"), Lines{});
    EXPECT_EQ(starting(lines, "assign Bool h.layers"), Lines{});

    RefersTo<interfaces::IScene> other{impl_createScene()};
    auto& copy = *static_cast<Scene*>(other.impl());
    loadDefinitions(copy);
    ASSERT_TRUE(read(copy, path("scene.vsx")).ok);
    EXPECT_EQ(input(copy.findNode("h"), "layers")->inputCount(), 1u);
}

// The definition's length of each array, at any depth, is what a lookup of the array's path in
// the definition gives, even where the path's first name reads as the definition's own name.
TEST_F(VsxWriter, DefinitionLengthsMatchTheLookupOfTheArraysPath) {
    Node* h = create("holder", "h");
    Input* layers = input(h, "layers");
    layers->appendElement();
    auto* inner = static_cast<Input*>(
        static_cast<Input*>(layers->input(uint64{1}))->createArray("inner", AttrType_Real));
    inner->appendElement();
    auto* named = static_cast<Input*>(h->createInput("holder", AttrType_Object));
    named->createArray("layers", AttrType_Object);
    named->createArray("weights", AttrType_Real);
    auto* definition = static_cast<Node*>(scene.findDef("holder"));
    ASSERT_NE(definition, nullptr);

    std::vector<Input*> arrays;
    const std::function<void(Input*)> collect = [&](Input* at) {
        if (at->isArray(AttrType_Null)) arrays.push_back(at);
        for (uint64 i = 0; (at->isArray(AttrType_Null) || at->isObject()) && i < at->inputCount();
             ++i)
            collect(static_cast<Input*>(at->input(i)));
    };
    for (uint64 i = 0; i < h->inputCount(); ++i) collect(h->inputByIndex(i));
    ASSERT_EQ(arrays.size(), 6u);
    for (Input* array : arrays) {
        const auto* twin = definition->findInput(array->path().fromFirst('.'));
        EXPECT_EQ(definitionElementCount(array),
                  twin ? static_cast<const Input*>(twin)->inputCount() : 0)
            << array->path().buf();
    }
    EXPECT_EQ(definitionElementCount(layers), 1u);
    EXPECT_EQ(definitionElementCount(input(h, "holder.layers")), 1u);
    EXPECT_EQ(definitionElementCount(inner), 0u);
}

// Kept lengths of arrays at the top of their nodes belong to the type as well as the name, asked
// in turns as a write asks them: "layers" starts with one object in a holder and with none where
// another type's node has an array of that name.
TEST_F(VsxWriter, KeptTopLevelLengthsBelongToTheirTypes) {
    Node* h = create("holder", "h");
    Node* f = create("flatUVs", "f");
    auto* adHoc = static_cast<Input*>(f->createArray("layers", AttrType_Object));
    auto* named = static_cast<Input*>(h->createArray("holder", AttrType_Real));
    const struct {
        const Node* node;
        const Input* array;
        uint64 length;
    } cases[] = {{h, input(h, "layers"), 1}, {f, adHoc, 0}, {h, named, 0}};
    DefinitionCounts counts;
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : cases) {
            EXPECT_EQ(counts.of(typeDefinition(*c.node), *c.array), c.length)
                << c.array->path().buf();
            EXPECT_EQ(counts.of(typeDefinition(*c.node), *c.array),
                      definitionElementCount(c.array));
        }
    }
    EXPECT_FALSE(counts.extends(typeDefinition(*h), *input(h, "layers"), 1));
    EXPECT_TRUE(counts.extends(typeDefinition(*h), *input(h, "layers"), 2));
    EXPECT_FALSE(counts.extends(typeDefinition(*f), *adHoc, 0));
}

// A write keeps the definitions' lengths it has looked up; each belongs to its array's place.
// "g.extra.layers" has no twin in the definition, unlike "h.layers" (one default object) met
// first: its only element is the last one past the definition's length, written in full.
TEST_F(VsxWriter, KeptDefinitionLengthsBelongToTheirArraysPlaces) {
    create("holder", "h");
    Node* g = create("holder", "g");
    auto* layers = static_cast<Input*>(input(g, "extra")->createArray("layers", AttrType_Object));
    static_cast<Input*>(layers->appendElement())->createInput("depth", AttrType_Real);
    const Lines lines = commands();
    EXPECT_EQ(starting(lines, "assign Real h.layers"), Lines{});
    EXPECT_EQ(starting(lines, "assign Real g.extra.layers"),
              Lines{"assign Real g.extra.layers[0].depth 0.0"});
}

TEST_F(VsxWriter, NodesOfTheGeneratedUvTypesAndTheirConnectionsAreLeftOut) {
    Node* h = create("holder", "h");
    Node* uvs = create("defaultUVs", "uvs");
    create("flatUVs", "flat");
    create("impactInfo", "impact");
    Input* adhoc = static_cast<Input*>(h->createInput("uv", AttrType_Vec2));
    ASSERT_TRUE(adhoc->connect(uvs->findOutput("uv")));
    const Lines lines = commands();
    EXPECT_EQ(starting(lines, "create"), Lines{"create holder h"});
    EXPECT_EQ(starting(lines, "connect"), Lines{});
}

// The writers test a node's type once for a run of nodes that share it: every run, whichever
// kind it follows, still gets its own answer.
TEST_F(VsxWriter, RunsOfNodesOfOneTypeAreLeftOutOrWrittenAlike) {
    const std::vector<std::pair<const char*, const char*>> nodes{
        {"holder", "h1"},  {"holder", "h2"},     {"defaultUVs", "u1"}, {"defaultUVs", "u2"},
        {"flatUVs", "f1"}, {"impactInfo", "i1"}, {"holder", "h3"},     {"defaultUVs", "u3"},
        {"namedUV", "n1"}, {"flatUVs", "f2"}};
    Lines expected;
    for (const auto& [type, name] : nodes) {
        Node* node = create(type, name);
        if (!node->isTypeOf(vsxSkippedNodeTypes()))
            expected.push_back(std::string("create ") + type + " " + name);
    }
    EXPECT_EQ(starting(commands(), "create"), expected);
}

TEST_F(VsxWriter, ProgressComesBeforeEveryTenthOfTheNodesAndBeforeEachOfFewNodes) {
    for (uint64 nodes : {3u, 25u}) {
        RefersTo<interfaces::IScene> other{impl_createScene()};
        auto& target = *static_cast<Scene*>(other.impl());
        for (uint64 i = 0; i < nodes; ++i) target.createNode("plain", "", "");
        testing::ProgressLog progress;
        ASSERT_TRUE(write(target, path("p.vsx"), false, &progress));
        std::vector<double> fractions;
        for (const auto& [message, fraction] : progress.calls) {
            EXPECT_EQ(message, "");
            fractions.push_back(fraction);
        }
        std::vector<double> expected;
        const uint64 interval = std::max<uint64>(nodes / 10, 1);
        for (uint64 i = 0; i < nodes; i += interval) expected.push_back(double(i) / nodes);
        expected.push_back(1.0);
        EXPECT_EQ(fractions, expected) << nodes;
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
