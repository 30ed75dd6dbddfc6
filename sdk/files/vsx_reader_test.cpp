/*
 * Feeds scene files, most of them built byte by byte with VsxBytes, to the VSX reader and checks
 * the outcome, the log and the scene left behind. Commands are applied in file order, while node
 * references and connections wait until the commands have been read, so a file may name nodes that
 * it makes further down. A value that an input cannot take is logged and the read goes on; a
 * broken command ends the read but keeps what came before. The later tests write a scene, read it
 * into a second one and compare the two by command bytes or by a text dump. Reads through the
 * fixture's own scene add to the nodes it already holds.
 */
#include "sdk/files/vsx_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "corelib/compression.h"
#include "sdk/api/scene_progress.h"
#include "sdk/model/output.h"
#include "sdk/testing/vsx_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

using testing::VsxBytes;

// The tests share the scene and the read, write and path helpers that come from VsxFixture. A test
// that needs an untouched target makes its own scene and loads the definitions into it before
// reading.
struct VsxReader : testing::VsxFixture {
    static bool contains(const std::string& log, const std::string& text) {
        return log.find(text) != std::string::npos;
    }
    // A missing input gives a text that no value prints as, so a comparison fails with a readable
    // difference instead of dereferencing null.
    std::string literal(const char* node, const char* path) {
        Input* found = input(node, path);
        return found ? found->valueToString().buf() : "<missing>";
    }
};

TEST_F(VsxReader, AFileWrittenByPythonReadsIntoTheExpectedScene) {
    const std::string file = path("python.vsx");
    // Starts as a failure, so a run that leaves it unset cannot pass the check below.
    int status = -1;
    testing::runVsxScript("make_vsx.py", file, status);
    ASSERT_EQ(status, 0);
    const testing::VsxRead result = read(file);
    ASSERT_TRUE(result.ok) << result.log;

    EXPECT_EQ(scene.fileVersion(), 20250101u);
    EXPECT_EQ(scene.fileTime(), "2025-01-01T08:30:00+0100");
    Node* h = static_cast<Node*>(scene.findNode("h"));
    Node* later = static_cast<Node*>(scene.findNode("later"));
    // Asserted, not just expected, because the rest of the test dereferences both pointers.
    ASSERT_TRUE(h && later);
    EXPECT_EQ(scene.findNode("doomed"), nullptr);
    EXPECT_FALSE(h->hasInput("nothing", AttrType_Null));

    struct Expected {
        const char* path;
        AttrType type;
        const char* value;  // Value::describe of the stored value
    };
    // One row for each plain number kind. The size is 2 to the 40th, which would read as 0 if the
    // upper half of the 64-bit value were lost.
    for (const Expected& e : std::vector<Expected>{
             {"flag", AttrType_Bool, "false"},
             {"count", AttrType_Int, "-5"},
             {"size", AttrType_UInt, "1099511627776"},
             {"gain", AttrType_Real, "0.25"},
         }) {
        Input* in = input(h, e.path);
        ASSERT_NE(in, nullptr) << e.path;
        EXPECT_EQ(in->type(), e.type) << e.path;
        EXPECT_EQ(std::string(in->desc().buf()), e.value) << e.path;
    }
    math::Vec2 offset;
    math::Vec3 dir;
    math::Vec4 plane;
    math::Pos2 spot;
    math::Pos3 at;
    math::Quat turn;
    math::Rgba tint;
    math::Mat3 basis;
    math::Mat4 xform;
    ASSERT_TRUE(input(h, "offset")->asVec2(offset, false, nullptr));
    ASSERT_TRUE(input(h, "dir")->asVec3(dir, false, nullptr));
    ASSERT_TRUE(input(h, "plane")->asVec4(plane, false, nullptr));
    ASSERT_TRUE(input(h, "spot")->asPos2(spot, false, nullptr));
    ASSERT_TRUE(input(h, "at")->asPos3(at, false, nullptr));
    ASSERT_TRUE(input(h, "turn")->asQuat(turn, false, nullptr));
    ASSERT_TRUE(input(h, "tint")->asRgba(tint, false, nullptr));
    ASSERT_TRUE(input(h, "basis")->asMat3(basis, false, nullptr));
    ASSERT_TRUE(input(h, "xform")->asMat4(xform, false, nullptr));
    // The components are compared exactly. That works for values such as 0.1 and 0.8, which have
    // no exact binary form, only while they stay doubles from file to input; a detour through
    // float would change them.
    EXPECT_EQ(std::vector<double>({offset.x, offset.y}), std::vector<double>({3, 4}));
    EXPECT_EQ(std::vector<double>({dir.x, dir.y, dir.z}), std::vector<double>({1, 0, 0}));
    EXPECT_EQ(std::vector<double>({plane.x, plane.w}), std::vector<double>({1, 4}));
    EXPECT_EQ(std::vector<double>({spot.x, spot.y}), std::vector<double>({5, 6}));
    EXPECT_EQ(std::vector<double>({at.x, at.y, at.z}), std::vector<double>({7, 8, 9}));
    EXPECT_EQ(std::vector<double>({turn.x, turn.w}), std::vector<double>({0.1, 0.4}));
    EXPECT_EQ(std::vector<double>({tint.r, tint.a}), std::vector<double>({0.5, 0.8}));
    // The last element of a matrix is the same in row and column order, so xform.m[3] is the check
    // that tells them apart: with elements counting up from 1, a transposed matrix would hold 13
    // there, not 4.
    EXPECT_EQ(basis.m[8], 9);
    EXPECT_EQ(xform.m[3], 4);
    EXPECT_EQ(xform.m[15], 16);
    EXPECT_EQ(literal("h", "label"), "\"written by python\"");

    BufRef colors;
    BufRef points;
    ASSERT_TRUE(input(h, "colors")->asBuffer(colors, false, nullptr));
    ASSERT_TRUE(input(h, "points")->asBuffer(points, false, nullptr));
    ASSERT_EQ(colors.count, 2u);
    // Two elements of four bytes each. The length is given on both sides because the data holds
    // zero bytes, at which a string made from a bare pointer would end.
    EXPECT_EQ(std::string(static_cast<const char*>(colors.ptr), 8),
              std::string("\xff\0\0\xff\0\x80\xff\x40", 8));
    ASSERT_EQ(points.count, 2u);
    // Index 5 is the third component of the second point: 1 * 3 + 2.
    EXPECT_EQ(static_cast<const float*>(points.ptr)[5], -3.0f);

    // Elements appended up to the index, members and object array elements by their paths.
    EXPECT_EQ(input(h, "weights")->inputCount(), 3u);
    EXPECT_EQ(literal("h", "weights[2]"), "0.75f");
    EXPECT_EQ(literal("h", "extra.z"), "2.5f");
    EXPECT_EQ(input(h, "layers")->inputCount(), 2u);
    EXPECT_EQ(literal("h", "layers[1].depth"), "4f");

    // References and connections to a node the file made later.
    interfaces::INode* target = nullptr;
    // The checks below compare addresses, so a reference must lead to the very node in this scene
    // and not to one that merely looks like it.
    ASSERT_TRUE(input(h, "target")->asNode(target, false, nullptr));
    EXPECT_EQ(target, later);
    Input* refs = input(h, "refs");
    ASSERT_EQ(refs->inputCount(), 2u);
    interfaces::INode* first = nullptr;
    interfaces::INode* second = nullptr;
    static_cast<Input*>(refs->input(uint64{0}))->asNode(first, false, nullptr);
    static_cast<Input*>(refs->input(uint64{1}))->asNode(second, false, nullptr);
    EXPECT_EQ(first, later);
    EXPECT_EQ(second, scene.findNode("side"));
    EXPECT_EQ(input(h, "gain")->output(), later->findOutput("outValue"));
    Input* glow = input(h, "glow");
    ASSERT_NE(glow, nullptr);
    // The kind matches the output the input is connected to; the same rule is tested for an input
    // made by the connection itself in the test of paths below.
    EXPECT_EQ(glow->type(), AttrType_Rgba);
    EXPECT_EQ(glow->output(), later->findOutput("outColor"));
    EXPECT_EQ(literal("later", "adhoc"), "1.5f");
}

TEST_F(VsxReader, AFileEndingAfterTheHeaderIsAnEmptyScene) {
    // Put in before the read, so that the last check shows that even a file without commands
    // clears the comments of an earlier one.
    scene.addFileComment("kept by an earlier read");
    const testing::VsxRead result =
        readBytes(VsxBytes().header("2026-02-03T04:05:06+0000").bytes());
    EXPECT_TRUE(result.ok) << result.log;
    EXPECT_EQ(scene.nodeCount(), 0u);
    EXPECT_EQ(scene.fileTime(), "2026-02-03T04:05:06+0000");
    EXPECT_TRUE(scene.fileComments().empty());
}

TEST_F(VsxReader, PathsCreateWhatTheyNeedAndValuesKeepTheirInputsKinds) {
    VsxBytes bytes;
    bytes.header().create("holder", "h");
    bytes.assign(AttrType_Real, "h.weights[1]").f64(1);
    // The array already has two elements from the line above, so this one adds elements 2 to 5.
    // Those in between keep the default, which is why weights[3] is expected to be 0.
    bytes.assign(AttrType_Real, "h.weights[5]").f64(5);
    // The fraction is cut off toward zero: -2.75 becomes -2, where rounding down or to nearest
    // would give -3.
    bytes.assign(AttrType_Real, "h.count").f64(-2.75);  // converted
    bytes.assign(AttrType_Real, "h.flag").f64(0.5);     // refused, the read goes on
    bytes.assign(AttrType_Rgba, "h.list[2].color").f64(1).f64(0).f64(0).f64(1);  // ad hoc
    bytes.assign(AttrType_Real, "h.weights[2].x").f64(1);  // elements are no objects
    bytes.assign(AttrType_Real, "h.grid[0][1]").f64(7);    // arrays of arrays
    // A matrix keeps the kind of a matrix input it is set on, and makes an ad hoc one.
    for (const char* path : {"h.xform", "h.basis", "h.gain", "h.extra.m"}) {
        // The four paths cover a Mat4 input, a Mat3 input, a Real input that refuses the matrix
        // and an input that does not exist yet. The sixteen numbers have to be consumed even when
        // refused, or the reader would take the next command's code from the middle of the matrix.
        bytes.assign(AttrType_Mat4, path);
        for (int i = 0; i < 16; ++i) bytes.f64(i + 0.5);
    }
    bytes.create("other", "h");  // reused, type kept
    // No node of this name is ever made. The reference is logged when references are resolved and
    // does not fail the read.
    bytes.assign(AttrType_Node, "h.target").text("nowhere");
    // The source node is created by the next command, so this works only because connections are
    // made after the commands have been read.
    bytes.connect("h.missing_1__z", "src.outColor");
    bytes.create("holder", "src");
    const testing::VsxRead result = readBytes(bytes.bytes());
    ASSERT_TRUE(result.ok) << result.log;

    // What the same matrix set through the inputs' own setter gives.
    Node* expected = create("holder", "expected");
    // The same sixteen numbers as in the file, i + 0.5 for i from 0 to 15, so the two nodes can be
    // compared input by input.
    const math::Mat4 matrix(0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5,
                            13.5, 14.5, 15.5);
    // The setter logs its own warning when a Mat4 goes into a Mat3 input. Capturing it shows that
    // the reader warns in the same words, with only the node name differing.
    const std::string setLog = qm::testing::consoleOutputOf([&] {
        input(expected, "xform")->setMat4(matrix);
        input(expected, "basis")->setMat4(matrix);
    });
    EXPECT_EQ(literal("h", "xform"), literal("expected", "xform"));
    EXPECT_EQ(literal("h", "basis"), literal("expected", "basis"));
    EXPECT_TRUE(contains(setLog, "Setting Mat3 'expected.basis' to Mat4"));
    EXPECT_TRUE(contains(result.log, "Setting Mat3 'h.basis' to Mat4")) << result.log;
    EXPECT_TRUE(contains(result.log, "Attempting to change h.gain from Real to Mat4."));
    ASSERT_NE(input("h", "extra.m"), nullptr);
    EXPECT_EQ(input("h", "extra.m")->type(), AttrType_Mat4);
    // Compared with the Mat4 input of the other node, since that node has no input at this path
    // and the numbers are the same.
    EXPECT_EQ(literal("h", "extra.m"), literal("expected", "xform"));
    EXPECT_EQ(input("h", "weights")->inputCount(), 6u);
    EXPECT_EQ(literal("h", "weights[5]"), "5f");
    EXPECT_EQ(literal("h", "weights[3]"), "0f");
    EXPECT_EQ(literal("h", "count"), "-2");
    // A nonzero number turned into a Bool would also give true, so this value alone proves
    // nothing; the log line checked next is what shows the refusal.
    EXPECT_EQ(literal("h", "flag"), "true");
    EXPECT_TRUE(contains(result.log, "Attempting to change h.flag from Bool to Real."));
    EXPECT_EQ(input("h", "list")->inputCount(), 3u);
    EXPECT_EQ(input("h", "list[2].color")->type(), AttrType_Rgba);
    EXPECT_TRUE(contains(result.log, "Failed to find or create 'h.weights[2].x' as Real"));
    // The second create for this name asked for another type. The existing node is kept with its
    // type and inputs, and the mismatch is only logged.
    EXPECT_EQ(scene.findNode("h")->type(), "holder");
    EXPECT_TRUE(
        contains(result.log, "Node type mismatch for 'h': expected 'other', found 'holder'."));
    EXPECT_TRUE(contains(result.log, "Failed to find node 'nowhere', referenced by 'h.target'."));
    // The missing input takes the output's kind and is connected.
    Input* missing = input("h", "missing_1__z");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->type(), AttrType_Rgba);
    EXPECT_TRUE(missing->connected());
}

// A node of a type the scene lacks is warned of and made of an ad hoc type, which later nodes
// of that type then find; types found before, and the one just found, warn of nothing.
TEST_F(VsxReader, OnlyANodeOfATypeTheSceneLacksWarnsOfIt) {
    struct Create {
        const char* type;
        const char* name;
        bool warned;
    };
    // The order matters: c is the first node of its type and is warned of, d and h come later and
    // find the type that c brought in, even with nodes of other types in between.
    const Create creates[] = {
        {"holder", "a", false}, {"holder", "b", false}, {"rare", "c", true},  {"rare", "d", false},
        {"holder", "e", false}, {"other", "g", true},   {"rare", "h", false},
    };
    VsxBytes bytes;
    bytes.header();
    for (const Create& create : creates) bytes.create(create.type, create.name);
    const testing::VsxRead result = readBytes(bytes.bytes());
    ASSERT_TRUE(result.ok) << result.log;
    for (const Create& create : creates) {
        SCOPED_TRACE(create.name);
        // The node's name is matched with its quotes, so the warning for one node is not mistaken
        // for that of another of the same type.
        EXPECT_EQ(contains(result.log, std::string("Node type missing for '") + create.name + "'"),
                  create.warned);
        ASSERT_NE(scene.findNode(create.name), nullptr);
        EXPECT_EQ(scene.findNode(create.name)->type(), create.type);
    }
}

TEST_F(VsxReader, AFlattenedConnectionPathTakesTheKindOfTheInputItSpells) {
    VsxBytes bytes;
    bytes.header().create("holder", "h").create("holder", "src");
    bytes.assign(AttrType_Real, "h.layers[1].depth").f64(2);
    // The brackets and the dot each become one underscore, so layers[1].depth is spelled
    // layers_1__depth. The assign above makes the input that this spelling stands for, and its
    // kind, Real, wins over the Rgba of the output.
    bytes.connect("h.layers_1__depth", "src.outColor");
    const testing::VsxRead result = readBytes(bytes.bytes());
    ASSERT_TRUE(result.ok) << result.log;
    Input* flat = input("h", "layers_1__depth");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->type(), AttrType_Real);
}

// An assign of four Rgba8 elements to before.colors whose data is a block announcing `size`
// bytes and holding a zlib stream of `inflated` zero bytes.
std::string rgba8Block(uint64 count, uint64 size, uint64 inflated) {
    // The full uncompressed size is built in memory first. A megabyte of zeros shrinks to a small
    // stream, so the file stays small while its content inflates far past the buffer.
    const ds::Vector<unsigned char> stream = compress(ds::Vector<unsigned char>(inflated, true, 0));
    // The count is in bytes, so 16 gives four elements of four bytes. It is kept apart from the
    // size the block announces and from what the stream really holds, which lets a caller make any
    // two of them disagree.
    return VsxBytes()
               .assign(AttrType_Buffer, "before.colors")
               .u32(static_cast<uint32>(DataType::Rgba8))
               .u64(count / 4)
               .u32(4)
               .u32(0)
               .bytes() +
           ".1." + VsxBytes().u64(size).bytes() + "." + VsxBytes().u64(stream.size()).bytes() +
           "." + std::string(reinterpret_cast<const char*>(stream.data()), stream.size());
}

TEST_F(VsxReader, DamagedFilesFailWithTheirMessageAndKeepWhatCameBefore) {
    // Each case appends its damage to this intact beginning, so the node must be found afterwards
    // whatever happens to the rest.
    const std::string good = VsxBytes().header().create("holder", "before").bytes();
    // Eight bytes that serve as a text length or as an element count. With elements of 12 bytes,
    // 12 times 2 to the 62nd is exactly 3 times 2 to the 64th and wraps to 0 in 64 bits, so a
    // bound checked on the product alone would let the count through.
    const std::string huge = VsxBytes().u64(uint64{1} << 62).bytes();
    struct Case {
        const char* name;
        std::string bytes;
        // False when the bytes can no longer be followed or a command cannot be carried out; true
        // when just one value was refused and the next command can still be read.
        bool ok;
        // Texts that must each occur somewhere in the log; other lines and their order are not
        // checked.
        std::vector<std::string> log;
    };
    // Failures name the field where the bytes ran out. The first case, for instance, stops one
    // byte into the eight-byte length of the node's name and so reports create.name, followed by
    // the message for the whole command. The offset given for an unknown code lies behind its four
    // bytes, hence the size of the intact part plus 4.
    const std::vector<Case> cases = {
        {"cut in a command",
         good + VsxBytes().u32(kVsxCreate).text("holder").bytes() + "\3",
         false,
         {"Failed to read value: create.name", "Failed to parse VSX create node command."}},
        {"cut in a code", good + "\1\0", false, {"Failed to read value: VSX command"}},
        {"unknown code",
         good + VsxBytes().u32(7).bytes(),
         false,
         {"Unrecognized VSX command '7' near file offset " + std::to_string(good.size() + 4) +
          "."}},
        {"assign before create",
         good + VsxBytes().assign(AttrType_Real, "later.gain").f64(1).bytes(),
         false,
         {"Failed to find node 'later'.", "Failed to parse VSX assign command."}},
        {"type past Object",
         good + VsxBytes().assign(AttrType(19), "before.gain").bytes(),
         false,
         {"Impossible <unknown> input type found near file pos"}},
        {"Real into Bool",
         good + VsxBytes().assign(AttrType_Real, "before.flag").f64(1).bytes(),
         true,
         {"Attempting to change before.flag from Bool to Real."}},
        {"huge text",
         good + VsxBytes().u32(kVsxCreate).bytes() + huge + "abc",
         false,
         {"Failed to read value: create.type"}},
        {"huge buffer",
         good + VsxBytes().assign(AttrType_Buffer, "before.points").u32(17).bytes() + huge +
             VsxBytes().u32(12).u32(0).bytes() + "abc",
         false,
         {"Failed to read value: before.points.count"}},
        {"huge one-byte buffer",
         good + VsxBytes().assign(AttrType_Buffer, "before.colors").u32(3).bytes() + huge +
             VsxBytes().u32(1).u32(0).bytes() + "abc",
         false,
         {"Failed to read value: before.colors.buf"}},
        {"unknown element type",
         good + VsxBytes()
                    .assign(AttrType_Buffer, "before.colors")
                    .u32(60)
                    .u64(1)
                    .u32(0)
                    .u32(0)
                    .bytes(),
         false,
         {"Failed to read value: before.colors.type"}},
        {"huge index",
         good +
             VsxBytes().assign(AttrType_Real, "before.weights[4611686018427387904]").f64(1).bytes(),
         true,
         {"Failed to find or create 'before.weights[4611686018427387904]' as Real"}},
        {"deep path",
         good + VsxBytes()
                    .assign(
                        AttrType_Real, "before.deep" +
                                           [] {
                                               std::string levels;
                                               // A hundred levels, above the limit of 64 that the
                                               // expected message states.
                                               for (int i = 0; i < 100; ++i) levels += "[0]";
                                               return levels;
                                           }())
                    .f64(1)
                    .bytes(),
         false,
         {"nests deeper than 64 levels", "Failed to parse VSX assign command."}},
        // 16 bytes announced by the buffer; the block says it holds 1 MiB, or says 16 bytes but
        // inflates further: both are refused without inflating the megabyte.
        {"block larger than its buffer",
         good + rgba8Block(16, uint64{1} << 20, uint64{1} << 20),
         false,
         {"Block of 1048576 bytes where 16 were expected.",
          "Failed to read value: before.colors.buf"}},
        {"stream longer than its block",
         good + rgba8Block(16, 16, uint64{1} << 20),
         false,
         {"Failed to decompress data", "Failed to read value: before.colors.buf"}},
        {"remove missing",
         good + VsxBytes().remove("nobody").bytes(),
         false,
         {"Failed to find node 'nobody' for removal from scene.",
          "Failed to parse VSX remove node command."}},
    };
    for (const Case& c : cases) {
        // A new scene for each case: a failed read keeps its nodes, so in a shared scene the node
        // left by one case would satisfy the last check of the next. The handle must live as long
        // as the reference taken from it below.
        RefersTo<interfaces::IScene> fresh{impl_createScene()};
        auto& target = *static_cast<Scene*>(fresh.impl());
        loadDefinitions(target);
        const std::string file = path("damaged.vsx");
        qm::testing::writeBytes(file, c.bytes);
        const testing::VsxRead result = read(target, file);
        EXPECT_EQ(result.ok, c.ok) << c.name << "\n" << result.log;
        for (const std::string& line : c.log)
            EXPECT_TRUE(contains(result.log, line)) << c.name << ": " << line << "\n" << result.log;
        // A failed read does not roll back; nodes from commands before the damage stay in the
        // scene.
        EXPECT_NE(target.findNode("before"), nullptr) << c.name;
    }
    // Shorter than the magic: no scene file at all.
    EXPECT_FALSE(readBytes("VS").ok);
}

TEST_F(VsxReader, AReadSkipsABoundedNumberOfArrayElements) {
    // Each command skips 4,000 elements, which one index may; together they would make
    // hundreds of thousands from a few kilobytes.
    VsxBytes bytes;
    bytes.header().create("holder", "h");
    // Assigning element 4000 skips elements 0 to 3999. The first sixteen lists, list0 to list15,
    // skip 64,000 together, which is under the limit of 65,536; list16 would bring the total to
    // 68,000 and is refused.
    for (int i = 0; i < 40; ++i)
        bytes.assign(AttrType_Real, "h.list" + std::to_string(i) + "[4000]").f64(1);
    const testing::VsxRead result = readBytes(bytes.bytes());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(contains(result.log,
                         "Cannot append elements to 'h.list16': the file skips more "
                         "than 65536 array elements."))
        << result.log;
    // The refusal ends the read, so the command right after the refused one has left no trace.
    EXPECT_EQ(input("h", "list17"), nullptr);
}

// An index that names no position is logged and appends, as "[*]" does: it never wraps into a
// name or onto another element.
TEST_F(VsxReader, AnIndexThatNamesNoPositionAppendsOne) {
    // The second index is 2 to the 64th minus 2, which would turn into -2 if taken as signed; the
    // third does not fit into 64 bits at all.
    const char* const unreadable[] = {"h.weights[-5]", "h.weights[18446744073709551614]",
                                      "h.weights[99999999999999999999]", "h.weights[x]"};
    VsxBytes bytes;
    bytes.header().create("holder", "h");
    bytes.assign(AttrType_Real, "h.weights[1]").f64(1);
    for (const char* path : unreadable) bytes.assign(AttrType_Real, path).f64(9);
    const testing::VsxRead result = readBytes(bytes.bytes());
    ASSERT_TRUE(result.ok) << result.log;
    // Two elements from the valid index and one for each of the four unreadable ones. All of them
    // hold 9, while weights[1] must keep its 1.
    EXPECT_EQ(input("h", "weights")->inputCount(), 6u);
    EXPECT_EQ(literal("h", "weights[1]"), "1f");
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(literal("h", ("weights[" + std::to_string(i) + "]").c_str()), "9f") << i;
    for (const char* path : unreadable)
        EXPECT_TRUE(contains(result.log, std::string("Invalid element index in path: ") + path))
            << path << "\n"
            << result.log;
}

// The commands after a node was removed and another made under its name set the new node, and a
// name used by two nodes in turn is never taken for the other.
TEST_F(VsxReader, CommandsAfterARemoveSetTheNodeMadeUnderTheNameSince) {
    VsxBytes bytes;
    bytes.header().create("holder", "n").create("holder", "m");
    bytes.assign(AttrType_Real, "n.gain").f64(1).assign(AttrType_Real, "m.gain").f64(2);
    // From here the name belongs to a different node. A lookup remembered from the assigns above
    // would lead to the node just removed.
    bytes.remove("n").create("holder", "n").assign(AttrType_Real, "n.gain").f64(3);
    // The second remove leaves no node of this name, so the last assign fails and ends the read.
    // That m still holds 2 shows that none of the values meant for n went to it.
    bytes.assign(AttrType_Real, "n.count")
        .f64(4)
        .remove("n")
        .assign(AttrType_Real, "n.gain")
        .f64(5);
    const testing::VsxRead result = readBytes(bytes.bytes());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(contains(result.log, "Failed to find node 'n'.")) << result.log;
    EXPECT_EQ(scene.findNode("n"), nullptr);
    EXPECT_EQ(literal("m", "gain"), "2f");
    // This file ends with the replacement node alive, so its inputs can be looked at. The 6 was
    // set on the removed node and must not show up on the new one.
    ASSERT_TRUE(readBytes(VsxBytes()
                              .header()
                              .create("holder", "n")
                              .assign(AttrType_Real, "n.gain")
                              .f64(6)
                              .remove("n")
                              .create("holder", "n")
                              .assign(AttrType_Real, "n.count")
                              .f64(7)
                              .bytes())
                    .ok);
    EXPECT_EQ(literal("n", "gain"), "0.5f");  // the new node's default
    EXPECT_EQ(literal("n", "count"), "7");
}

TEST_F(VsxReader, RemovingAProtectedNodeEndsTheRead) {
    // The global node is protected whatever else the scene holds.
    VsxBytes bytes;
    // The create comes after the refused remove, so the absence of its node shows that the read
    // stopped there and did not just skip the command.
    bytes.header().create("global", "global").remove("global").create("holder", "after");
    const testing::VsxRead result = readBytes(bytes.bytes());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(contains(result.log, "Failed to parse VSX remove node command.")) << result.log;
    EXPECT_NE(scene.findNode("global"), nullptr);
    EXPECT_EQ(scene.findNode("after"), nullptr);
}

// Every input of the node below `container`, one line each: path, kind, value, element count and
// connection.
void dump(interfaces::IInputContainer* container, std::string& out) {
    for (uint64 i = 0; i < container->inputCount(); ++i) {
        // Inputs are listed in the order the container holds them, so two dumps are equal only if
        // the order matches too.
        auto* in = static_cast<Input*>(container->input(i));
        const auto* output = static_cast<const Output*>(in->output());
        out += std::string(in->path().buf()) + " " + attrTypeName(in->type()) + " " +
               in->valueToString().buf() + " #" + std::to_string(in->inputCount()) + " <- " +
               (output ? output->path().buf() : "") + "\n";
        // Goes down into arrays and objects, so nested elements and members get lines of their own
        // right after the line of their parent.
        if (in->isArray(AttrType_Null) || in->isObject()) dump(in, out);
    }
}

std::string dumpScene(Scene& scene) {
    std::string out;
    // Nodes come in the order the scene lists them, which makes the order of creation or reading
    // part of what is compared.
    for (const String& name : scene.nodeNames(String())) {
        auto* node = static_cast<Node*>(scene.findNode(name));
        out += "node " + std::string(name.buf()) + " " + node->type().buf() + "\n";
        dump(node, out);
    }
    return out;
}

// The header holds the file's time, which can differ between two writes of the same scene, so
// files are compared from the first command on.
std::string commandBytes(const std::string& file) {
    // The commands of a file: what follows the header.
    const std::string bytes = qm::testing::readBytes(file);
    uint64 timeLength = 0;
    // Too short to hold the length field that ends at byte 19. Beyond that the header is expected
    // to be whole: substr throws if the start lies past the end of the bytes.
    if (bytes.size() < 19) return bytes;
    // Copied with memcpy because the field starts at byte 11, which is not aligned for a 64-bit
    // read.
    std::memcpy(&timeLength, bytes.data() + 11, 8);
    // The 19 bytes up to the end of the length field, the time text and 256 bytes more. A time of
    // 24 characters puts the first command at byte 299.
    return bytes.substr(19 + timeLength + 256);
}

TEST_F(VsxReader, AWrittenSceneReadsBackAndWritesTheSameCommands) {
    Node* h = create("holder", "h");
    Node* g = create("holder", "g");
    Node* src = create("holder", "src");
    input(h, "gain")->setReal(0.125);
    input(h, "tint")->setRgba(math::Rgba(0.25, 0.5, 0.75, 1));
    input(h, "xform")->setMat4(math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1));
    input(h, "label")->setString("text with \"quotes\"");
    input(h, "target")->setNode(g);
    Input* weights = input(h, "weights");
    // The zeros at the end carry no value of their own, yet the array must come back with three
    // elements, so its length has to survive as well.
    for (double w : {0.5, 0.0, 0.0}) static_cast<Input*>(weights->appendElement())->setReal(w);
    Input* refs = input(h, "refs");
    static_cast<Input*>(refs->appendElement())->setNode(g);
    // Left without a node on purpose of the comparison below: the copy is expected to hold just
    // the two references around it.
    refs->appendElement();
    static_cast<Input*>(refs->appendElement())->setNode(src);
    Input* layers = input(h, "layers");
    layers->appendElement();
    input(h, "layers[1].depth")->setReal(2);
    input(h, "extra.z")->setReal(3);
    const unsigned char colors[4] = {9, 8, 7, 6};
    BufRef colorRef;
    colorRef.ptr = const_cast<unsigned char*>(colors);
    colorRef.type = DataType::Rgba8;
    colorRef.count = 1;
    input(h, "colors")->setBuffer(colorRef);
    static_cast<Input*>(h->createInput("custom", AttrType_Vec3))->setVec3(math::Vec3(1, 2, 3));
    ASSERT_TRUE(input(g, "gain")->connect(src->findOutput("outValue")));

    const std::string first = path("first.vsx");
    const std::string second = path("second.vsx");
    ASSERT_TRUE(write(first));
    // Reading into a second scene keeps the first one untouched for the comparison of the dumps.
    RefersTo<interfaces::IScene> copyHandle{impl_createScene()};
    auto& copy = *static_cast<Scene*>(copyHandle.impl());
    loadDefinitions(copy);
    const testing::VsxRead result = read(copy, first);
    ASSERT_TRUE(result.ok) << result.log;
    ASSERT_TRUE(write(copy, second));
    EXPECT_EQ(commandBytes(first), commandBytes(second));

    // The empty reference between two is not kept; every other length is.
    refs->removeInput(uint64{1});
    // The original loses its empty reference only now, after the file was written, so that both
    // scenes should list the same two references.
    EXPECT_EQ(dumpScene(copy), dumpScene(scene));
    EXPECT_EQ(static_cast<Input*>(copy.findNode("h")->findInput("weights"))->inputCount(), 3u);
    EXPECT_EQ(static_cast<Input*>(copy.findNode("h")->findInput("refs"))->inputCount(), 2u);
    EXPECT_EQ(static_cast<Input*>(copy.findNode("h")->findInput("layers"))->inputCount(), 2u);
}

// Commands are taken whole from the file's buffer where it holds them, and read field by field
// where one runs past what a fill of it holds: a scene of every kind of value, larger than a few
// fills, reads back the same whichever of its commands the fills cut, as the lengths of the first
// node's label move the cuts through them.
TEST_F(VsxReader, CommandsCutByTheFileBuffersFillsReadAsAnyOther) {
    constexpr int kNodes = 160;
    std::vector<Node*> nodes;
    for (int i = 0; i < kNodes; ++i) {
        Node* n = create("holder", ("n" + std::to_string(i)).c_str());
        const double x = i + 0.25;
        input(n, "flag")->setBool(i % 2 == 0);
        input(n, "count")->setInt(-i);
        // The shift runs through all 64 bit positions over the 160 nodes, the highest bit
        // included.
        input(n, "size")->setUInt(uint64{1} << (i % 64));
        input(n, "gain")->setReal(x);
        input(n, "offset")->setVec2(math::Vec2(x, -x));
        input(n, "dir")->setVec3(math::Vec3(x, 2, 3));
        input(n, "plane")->setVec4(math::Vec4(1, x, 3, 4));
        input(n, "spot")->setPos2(math::Pos2(x, 5));
        input(n, "at")->setPos3(math::Pos3(6, x, 7));
        input(n, "turn")->setQuat(math::Quat(0, 0, x, 1));
        input(n, "tint")->setRgba(math::Rgba(0.5, x, 0.25, 1));
        input(n, "basis")->setMat3(math::Mat3(x, 0, 0, 0, 1, 0, 0, 0, 1));
        input(n, "xform")->setMat4(math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 1, 2, 1));
        // Lengths from 0 to 6 give the nodes different sizes, so their commands do not fall at a
        // regular distance in the file.
        input(n, "label")->setString(std::string(size_t(i % 7), 'l').c_str());
        static_cast<Input*>(input(n, "weights")->appendElement())->setReal(x);
        // The target is the node before and the array element is the first node. References thus
        // lead only to earlier nodes and cannot form a loop, which would be refused on reading.
        if (!nodes.empty()) {
            input(n, "target")->setNode(nodes.back());
            static_cast<Input*>(input(n, "refs")->appendElement())->setNode(nodes.front());
        }
        input(n, "extra.z")->setReal(-x);
        const unsigned char colors[4] = {9, 8, 7, static_cast<unsigned char>(i)};
        BufRef colorRef;
        colorRef.ptr = const_cast<unsigned char*>(colors);
        colorRef.type = DataType::Rgba8;
        colorRef.count = 1;
        input(n, "colors")->setBuffer(colorRef);
        nodes.push_back(n);
    }
    const std::string first = path("first.vsx");
    const std::string second = path("second.vsx");
    // One more character in the first label moves all that follows by one byte, so forty passes
    // try forty neighbouring positions for each cut.
    for (size_t shift = 0; shift < 40; ++shift) {
        SCOPED_TRACE(shift);
        input(nodes[0], "label")->setString(std::string(shift, 's').c_str());
        ASSERT_TRUE(write(first));
        // That is 196,608 bytes, or about 1,229 for each of the 160 nodes. A smaller scene might
        // no longer be cut often enough for the test to mean anything.
        ASSERT_GT(qm::testing::readBytes(first).size(), 3u * 0x10000);
        RefersTo<interfaces::IScene> copyHandle{impl_createScene()};
        auto& copy = *static_cast<Scene*>(copyHandle.impl());
        loadDefinitions(copy);
        const testing::VsxRead result = read(copy, first);
        ASSERT_TRUE(result.ok) << result.log;
        ASSERT_TRUE(write(copy, second));
        ASSERT_EQ(commandBytes(first), commandBytes(second));
        EXPECT_EQ(dumpScene(copy), dumpScene(scene));
    }
}

// A file whose references form a loop (written from a scene where one was assigned unchecked)
// reads back with the reference that closes the loop, in file order, refused and named.
TEST_F(VsxReader, TheReferenceThatClosesALoopIsRefused) {
    // The order of creation counts: h to g and g to f are accepted first, and the reference from f
    // back to h is the one left to close the loop.
    Node* h = create("holder", "h");
    Node* g = create("holder", "g");
    Node* f = create("holder", "f");
    ASSERT_TRUE(input(h, "target")->setNode(g));
    ASSERT_TRUE(input(g, "target")->setNode(f));
    Value loop(AttrType_Node);
    loop.setNode(h);
    // Bypasses the check that setNode makes, which is how a scene can come to hold a loop and
    // write it to a file.
    input(f, "target")->assignValue(loop);
    const std::string file = path("loop.vsx");
    ASSERT_TRUE(write(file));
    // Opens the loop again once the file is written, so the original scene does not keep it.
    input(f, "target")->setNode(nullptr);

    RefersTo<interfaces::IScene> copyHandle{impl_createScene()};
    auto& copy = *static_cast<Scene*>(copyHandle.impl());
    loadDefinitions(copy);
    const testing::VsxRead result = read(copy, file);
    // A refused reference is logged but does not fail the read.
    ASSERT_TRUE(result.ok) << result.log;
    EXPECT_TRUE(
        contains(result.log, "Cannot assign 'h' to 'f.target', as it would create a cycle."))
        << result.log;
    EXPECT_TRUE(contains(result.log, "Failed to set node reference on 'f.target' to 'h'."))
        << result.log;
    interfaces::INode* held = nullptr;
    static_cast<Input*>(copy.findNode("h")->findInput("target"))->asNode(held, false, nullptr);
    EXPECT_EQ(held, copy.findNode("g"));
    // The variable still holds g here, so a call that left it alone would fail the next check and
    // not pass by accident.
    static_cast<Input*>(copy.findNode("g")->findInput("target"))->asNode(held, false, nullptr);
    EXPECT_EQ(held, copy.findNode("f"));
}

// A handler told of a reference's set may remove the node that a later reference names, or make
// another under its name: that reference takes what its name finds then.
TEST_F(VsxReader, AReferenceSetAfterAHandlerChangedTheNodesTakesWhatItsNameFindsThen) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        // Nodes of the first pass would otherwise still be there in the second, since reading does
        // not remove them.
        scene.clearNodes(false, StringVector());
        // Made here and not by the file, because the handler must be subscribed before the read.
        // The file then assigns to this existing node.
        Node* h = create("holder", "h");
        interfaces::INode* made = nullptr;
        testing::ActOnFirstInputChange handler;
        // Runs during the read when h.target is set. By then the commands have all been read, so c
        // exists, but the reference to it in h.refs is still to be resolved.
        handler.act = [&] {
            scene.removeNode(String("c"));
            if (replaced) made = scene.createNode("holder", "c", "");
        };
        h->subscribe(&handler);
        const testing::VsxRead result = readBytes(VsxBytes()
                                                      .header()
                                                      .create("holder", "b")
                                                      .create("holder", "c")
                                                      .assign(AttrType_Node, "h.target")
                                                      .text("b")
                                                      .assign(AttrType_Node, "h.refs[*]")
                                                      .text("c")
                                                      .bytes());
        // Done ahead of the assertions: a failed one returns from the test and would leave the
        // node with a handler that no longer exists.
        h->unsubscribe(&handler);
        ASSERT_TRUE(result.ok) << result.log;
        interfaces::INode* held = nullptr;
        input(h, "target")->asNode(held, false, nullptr);
        EXPECT_EQ(held, scene.findNode("b"));
        // Reset because it holds b from the check above, which would otherwise remain if the
        // element has no node to give.
        held = nullptr;
        ASSERT_NE(input(h, "refs[0]"), nullptr);
        input(h, "refs[0]")->asNode(held, false, nullptr);
        if (replaced) {
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(held, made);
        } else {
            // The file said refs[*], but the message names the position the element was given. The
            // element stays in the array without a node.
            EXPECT_TRUE(contains(result.log, "Failed to find node 'c', referenced by 'h.refs[0]'."))
                << result.log;
            EXPECT_EQ(held, nullptr);
        }
    }
}

// A file of 40 MB or more reports its share read before every second command (the interval is
// its length over 20 MB), runs of commands without a value included.
TEST_F(VsxReader, ALargeFileReportsItsShareReadBeforeEveryIntervalOfCommands) {
    VsxBytes bytes;
    bytes.header().create("holder", "h");
    std::vector<uint64> starts;  // where each command after the create starts
    // A round has five commands, and the reports come every second one, so over successive rounds
    // they fall on each of the five in turn. The loop ends just past 40,000,000 bytes, where the
    // interval is 2.
    while (bytes.bytes().size() < 40000000) {
        starts.push_back(bytes.bytes().size());
        bytes.assign(AttrType_Array, "h.weights");
        starts.push_back(bytes.bytes().size());
        bytes.assign(AttrType_Object, "h.extra");
        starts.push_back(bytes.bytes().size());
        bytes.u32(kVsxNoOp);
        starts.push_back(bytes.bytes().size());
        bytes.assign(AttrType_Array, "h.refs");
        starts.push_back(bytes.bytes().size());
        // The value is the number of commands written so far, so the last one assigned equals
        // starts.size(), which the final check uses to show that the file was read to its end.
        bytes.assign(AttrType_Real, "h.gain").f64(double(starts.size()));
    }
    const std::string file = path("large.vsx");
    qm::testing::writeBytes(file, bytes.bytes());
    const double length = double(bytes.bytes().size());
    // The header is built the same way as above, so its length is the offset at which command 0
    // starts.
    const uint64 createStart = VsxBytes().header().bytes().size();
    std::vector<std::pair<std::string, double>> expected = {{"Reading VSX", 0.0},
                                                            {"Reading VSX", createStart / length}};
    // The create is command 0; the interval is 2.
    for (uint64 k = 2; k <= starts.size(); k += 2)
        expected.emplace_back("Reading VSX", double(starts[k - 1]) / length);
    // A share of -1 means that work goes on without a known end; the two resolving steps report
    // once each.
    expected.emplace_back("Resolving references", -1.0);
    expected.emplace_back("Resolving connections", -1.0);
    testing::ProgressLog progress;
    ASSERT_TRUE(read(scene, file, &progress).ok);
    EXPECT_EQ(progress.calls, expected);
    EXPECT_EQ(input("h", "gain")->value()->asReal(0), double(starts.size()));
}

TEST_F(VsxReader, ASmallFileReportsOnlyThatItIsBusy) {
    const std::string file = path("small.vsx");
    qm::testing::writeBytes(file, VsxBytes().header().create("holder", "h").bytes());
    testing::ProgressLog progress;
    ASSERT_TRUE(read(scene, file, &progress).ok);
    // The length over 20 MB is 0 here, so there is no interval to report at, and the reading step
    // gives a single -1 in place of shares.
    const std::vector<std::pair<std::string, double>> expected = {
        {"Reading VSX", -1.0}, {"Resolving references", -1.0}, {"Resolving connections", -1.0}};
    EXPECT_EQ(progress.calls, expected);
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
