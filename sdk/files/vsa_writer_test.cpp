/*
 * Checks the text scene writer in two ways: by comparing its output with literal text, and by
 * parsing that output into a second scene and comparing what arrives there. The scene tests create
 * nodes in the fixture's scene, set or connect inputs and take the text from write(). Tests that
 * read back load the node definitions into the fresh scene first and parse the written text after
 * them. The VsaRealText tests need no scene and check the number formatting alone.
 */
#include "sdk/files/vsa_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "sdk/model/output.h"
#include "sdk/testing/vsa_reader_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// write() checks the writer's result with EXPECT, so a failed write is reported there while the
// test goes on with whatever text was produced.
struct VsaWriter : VsaFixture {
    std::string write(bool writeDefaults = false) {
        StringIO text;
        EXPECT_TRUE(impl::writeVsaString(&scene, text, writeDefaults, nullptr));
        return text.str().buf();
    }
    // The text without its time line, which differs from one writing to the next.
    static std::string withoutTime(const std::string& text) {
        // The pattern takes the line break along with the line, so two texts that differ in their
        // time alone become equal byte for byte.
        return std::regex_replace(text, std::regex("# time: [^\n]*\n"), "");
    }
    // The cast is unchecked, so the name must be that of an input the node has.
    impl::Input* in(impl::Node* node, const char* name) {
        return static_cast<impl::Input*>(node->input(name));
    }
};

TEST_F(VsaWriter, ASceneOfDefaultsIsTheHeaderAndOneLinePerNode) {
    create("lamp", "a");
    create("lamp", "b");
    const std::string text = write();
    // regex_match has to cover the whole text, so any extra line or blank between the two nodes
    // fails the test. The time is checked by its shape only.
    EXPECT_TRUE(std::regex_match(
        text, std::regex("# vessa scene\n# version: 20260424\n# time: \\d{4}-\\d\\d-\\d\\dT"
                         "\\d\\d:\\d\\d:\\d\\d[+-]\\d{4}\n\nlamp a;\nlamp b;\n")))
        << text;
}

TEST_F(VsaWriter, WritesWhatDiffersAndConnectionsInBlocks) {
    impl::Node* a = create("lamp", "a");
    impl::Node* b = create("lamp", "b");
    in(a, "power")->setReal(2.25);
    in(a, "label")->setString("say \"hi\"");
    in(a, "target")->setNode(b);
    // Only the connection of seed is set and its value is left alone, so the block below has a
    // "|=" line for it and no value line.
    in(a, "seed")->connect(b->output("outPower"));
    in(a, "axis")->setVec3(math::Vec3(0, 1 + 1e-13, 0));  // too close to the default to count
    // A component as small as 1e-12 must still be written; it is ten times the offset that goes
    // unwritten on the line above.
    in(a, "uv")->setVec2(math::Vec2(1e-12, 0));
    const std::string text = write();
    // Inputs come in definition order, each with its value line, then its connection line.
    EXPECT_THAT(text, HasSubstr("\n\nlamp a:\n"
                                "  .label                   = \"say \\\"hi\\\"\";\n"
                                "  .power                   = 2.25f;\n"
                                "  .seed                   |= b.outPower;\n"
                                "  .target                  = b;\n"
                                "  .uv                      = vec2(1e-12 0);\n"
                                "\nlamp b;\n"));
    EXPECT_THAT(text, Not(HasSubstr(".axis")));
}

// A text is written when it differs from its default by any byte, case included; an input
// without a description has the empty text for its default.
TEST_F(VsaWriter, ATextIsWrittenWhereItDiffersFromItsDefault) {
    const struct {
        const char* input;
        const char* value;
        bool written;
    } cases[] = {{"label", "lamp", false},
                 {"label", "Lamp", true},
                 {"label", "", true},
                 {"note", "", false},
                 {"note", "x", true}};
    std::vector<std::string> names;
    for (const auto& c : cases) {
        // The name is built before the push, so the names run n0, n1 and so on, and names[i]
        // belongs to cases[i] in the loop below.
        names.push_back("n" + std::to_string(names.size()));
        impl::Node* node = create("lamp", names.back().c_str());
        // An input that the node lacks is created here as a plain string. That is how a row
        // reaches the case of an input without a description.
        if (!node->hasInput(c.input, AttrType_Null)) node->createInput(c.input, AttrType_String);
        in(node, c.input)->setString(c.value);
    }
    const std::string text = write();
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t start = text.find("\nlamp " + names[i]);
        // This has to stop the test, because substr throws when it is given npos as its start.
        ASSERT_NE(start, std::string::npos) << text;
        // The block runs up to the next node. For the last node find gives npos, and the huge
        // length that results is cut by substr at the end of the text.
        const std::string block = text.substr(start, text.find("\nlamp ", start + 1) - start);
        EXPECT_EQ(block.find(std::string(".") + cases[i].input) != std::string::npos,
                  cases[i].written)
            << block;
    }
}

TEST_F(VsaWriter, WriteDefaultsWritesEveryLeafWithItsConnection) {
    impl::Node* a = create("lamp", "a");
    // The definition gives layers one element, so the appended one is layers[1], whose members are
    // looked for below.
    in(a, "layers")->appendElement();
    in(a, "power")->setReal(std::nan(""));
    EXPECT_THAT(write(false), Not(HasSubstr(".power")));  // NaN counts as the default

    std::string log;
    std::string text;
    // The console output is kept so that the last check can tell that writing every leaf logged no
    // error.
    log = qm::testing::consoleOutputOf([&] { text = write(true); });
    // The strings of two lines also check the order: the null connection must follow directly
    // after the value of the same input.
    for (const char* expected :
         {"  .count                   = 2;\n  .count                  |= null;\n",
          "  .seed                    = 7u;\n  .seed                   |= null;\n",
          "  .power                   = nan;\n", "  .points                  = pos3f[0]{};\n",
          "  .target                  = null;\n",
          // Under writeDefaults the members of objects get theirs too.
          "  .layers[1].on            = true;\n"
          "  .layers[1].on           |= null;\n"}) {
        EXPECT_THAT(text, HasSubstr(expected));
    }
    EXPECT_THAT(log, Not(HasSubstr("ERROR")));
}

// Two elements are not what the definition gives, so both are written with all their members,
// although each member holds its default. Connection lines stay out, as writeDefaults is off.
TEST_F(VsaWriter, ObjectArraysOfTwoAreWrittenInFullWithoutDefaults) {
    impl::Node* a = create("lamp", "a");
    in(a, "layers")->appendElement();  // the definition gives one
    EXPECT_THAT(write(), HasSubstr("lamp a:\n"
                                   "  .layers[0].depth         = 0f;\n"
                                   "  .layers[0].on            = true;\n"
                                   "  .layers[1].depth         = 0f;\n"
                                   "  .layers[1].on            = true;\n\n"));
}

TEST_F(VsaWriter, BuffersAsNumbersOrOneCompressedBlock) {
    impl::Node* a = create("lamp", "a");
    // Six floats make two Pos3f elements: the count of a BufRef is in elements, not in floats. The
    // value 0.1f must come out as 0.1, the shortest text for a float, and not with the digits it
    // has as a double.
    const float points[] = {1, 0.1f, -2.5f, 1e-30f, 3e38f, 0};
    BufRef ref;
    ref.ptr = const_cast<float*>(points);
    ref.type = DataType::Pos3f;
    ref.count = 2;
    in(a, "points")->setBuffer(ref);
    const unsigned char bytes[] = {1, 2, 3, 4, 250, 251, 252, 253};
    ref.ptr = const_cast<unsigned char*>(bytes);
    ref.type = DataType::Rgba8;
    in(a, "bytes")->setBuffer(ref);
    const std::string text = write();
    EXPECT_THAT(text,
                HasSubstr("  .points                  = pos3f[2]{1 0.1 -2.5 1e-30 3e+38 0};\n"));
    // Only the start of the block is compared, so the test does not depend on the exact compressed
    // bytes.
    EXPECT_THAT(text, HasSubstr("  .bytes                   = rgba8[2]{.1.8."));

    // Element types without a text keyword are left out with an error.
    ref.type = DataType::Xformf;
    ref.count = 1;
    const float xform[10] = {};
    ref.ptr = const_cast<float*>(xform);
    impl::Input* odd = static_cast<impl::Input*>(a->createInput("odd", AttrType_Buffer));
    odd->setBuffer(ref);
    std::string written;
    // write() expects success here too: a buffer that has no text form is logged and left out, but
    // it does not make the whole write fail.
    const std::string log = qm::testing::consoleOutputOf([&] { written = write(); });
    EXPECT_THAT(log, HasSubstr("Cannot write Xformf buffer in text form: a.odd."));
    EXPECT_THAT(written, Not(HasSubstr(".odd")));
}

TEST_F(VsaWriter, ArraysKeepTheirLengthAndNodeElementsAppend) {
    impl::Node* a = create("lamp", "a");
    impl::Node* b = create("lamp", "b");
    impl::Input* weights = in(a, "weights");
    // The last weight is written although it is 0, since its index 2 is what tells the reader that
    // the length is 3. The equal weight at index 1 can be left out, and the expected text goes
    // from [0] straight to [2].
    for (double w : {0.5, 0.0, 0.0})
        static_cast<impl::Input*>(weights->appendElement())->setReal(w);
    impl::Input* children = in(a, "children");
    static_cast<impl::Input*>(children->appendElement())->setNode(b);
    // This element gets no node and yields no line. As "[*]" appends on reading, the copy ends up
    // with two children where the source has three.
    children->appendElement();
    static_cast<impl::Input*>(children->appendElement())->setNode(b);
    const std::string text = write();
    EXPECT_THAT(text, HasSubstr("  .children[*]             = b;\n"
                                "  .children[*]             = b;\n"));
    EXPECT_THAT(text, HasSubstr("  .weights[0]              = 0.5f;\n"
                                "  .weights[2]              = 0f;\n"));

    // Read back: the trailing defaults and the single object of defaults are still there.
    RefersTo<interfaces::IScene> other{impl_createScene()};
    auto* copy = static_cast<impl::Scene*>(other.impl());
    // The definitions have to come first, because the scene text names node types and inputs that
    // they declare.
    ASSERT_TRUE(impl::parseVnf(copy, vnfFixtureText("scene_text.vnf").c_str(), nullptr));
    ASSERT_TRUE(impl::parseVsa(copy, text.c_str()));
    const auto inputOf = [&](const char* path) {
        return static_cast<impl::Input*>(copy->parseInputPath(path));
    };
    EXPECT_EQ(inputOf("a.weights")->inputCount(), 3u);
    EXPECT_EQ(inputOf("a.children")->inputCount(), 2u);
    EXPECT_EQ(inputOf("a.layers")->inputCount(), 1u);  // as the definition made it
}

// The text has a use b before the block of b and has b point back at a, so references must work
// forwards and in a circle. It also holds an escaped backslash, an array that starts at index 1
// and special reals.
TEST_F(VsaWriter, TextReadBackWritesTheSameText) {
    std::string log;
    ASSERT_TRUE(parse(R"(
        lamp a:
          .power = 0.1;
          .tint = rgba(0.3 0.2 0.1 1);
          .xform = mat4(1 0 0 0 0 1 0 0 0 0 1 0 0.1 0.2 0.3 1);
          .names[0] = "x\\y";
          .weights[1] = 1e-300f;
          .colors = rgbaf[1]{0.1 0.2 0.3 1};
          .seed |= b.outPower;
          .bag.level = 3;
        lamp b:
          .target = a;
          .power = -inf;
          .uv = vec2(inf -nan);
    )",
                      log))
        << log;
    const std::string first = write();
    RefersTo<interfaces::IScene> other{impl_createScene()};
    auto* copy = static_cast<impl::Scene*>(other.impl());
    ASSERT_TRUE(impl::parseVnf(copy, vnfFixtureText("scene_text.vnf").c_str(), nullptr));
    ASSERT_TRUE(impl::parseVsa(copy, first.c_str()));
    StringIO again;
    impl::writeVsaString(copy, again, false, nullptr);
    // The second writing is compared with the first and not with the source, because the writer
    // has its own spelling: -inf goes in and -1e999f comes out.
    EXPECT_EQ(withoutTime(again.str().buf()), withoutTime(first));
    EXPECT_THAT(first, HasSubstr("= -1e999f;\n"));
    EXPECT_THAT(first, HasSubstr("= vec2(1e999 -nan);\n"));
}

TEST_F(VsaWriter, AMillionRandomDoublesSurviveBitForBit) {
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937_64 random(17);
    std::vector<double> values;
    while (values.size() < 1000000) {
        // Random bits, unlike random numbers from a range, reach all exponents, both signs and the
        // subnormals. Infinities and NaN are dropped, as the text of a NaN carries its sign but
        // not its other bits.
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) values.push_back(value);
    }
    impl::Node* a = create("lamp", "a");
    BufRef ref;
    ref.ptr = values.data();
    ref.type = DataType::Double;
    ref.count = values.size();
    static_cast<impl::Input*>(a->createInput("many", AttrType_Buffer))->setBuffer(ref);
    // The first thousand values also go through single real inputs, which are written as lines of
    // their own and not inside a buffer.
    for (int i = 0; i < 1000; ++i) {
        static_cast<impl::Input*>(in(a, "weights")->appendElement())->setReal(values[i]);
    }
    const std::string text = write();

    RefersTo<interfaces::IScene> other{impl_createScene()};
    auto* copy = static_cast<impl::Scene*>(other.impl());
    ASSERT_TRUE(impl::parseVnf(copy, vnfFixtureText("scene_text.vnf").c_str(), nullptr));
    ASSERT_TRUE(impl::parseVsa(copy, text.c_str()));
    BufRef back;
    static_cast<impl::Input*>(copy->parseInputPath("a.many"))->asBuffer(back, false, nullptr);
    ASSERT_EQ(back.count, values.size());
    // Comparing bytes also catches a lost sign of zero, which == on doubles would accept. The
    // counts were asserted equal first, so both blocks have the length that is compared.
    EXPECT_EQ(std::memcmp(back.ptr, values.data(), values.size() * sizeof(double)), 0);
    for (int i = 0; i < 1000; ++i) {
        double w = 0;
        auto* weights = static_cast<impl::Input*>(copy->parseInputPath("a.weights"));
        static_cast<impl::Input*>(weights->input(uint64(i)))->asReal(w, false, nullptr);
        ASSERT_EQ(std::bit_cast<uint64>(w), std::bit_cast<uint64>(values[i])) << i;
    }
}

TEST_F(VsaWriter, NodeSerializeIsItsBlockThenItsDependencies) {
    impl::Node* a = create("lamp", "a");
    impl::Node* b = create("lamp", "b");
    // Nothing refers to c, so it must appear in neither text below; both are compared whole.
    create("lamp", "c");
    in(a, "target")->setNode(b);
    in(b, "power")->setReal(3);
    EXPECT_EQ(std::string(a->serialize(false, false).buf()),
              "lamp a:\n  .target                  = b;\n\n");
    // The first argument asks for the dependencies: with it the block of b follows that of a,
    // because a.target points at b.
    EXPECT_EQ(std::string(a->serialize(true, false).buf()),
              "lamp a:\n  .target                  = b;\n\n"
              "lamp b:\n  .power                   = 3f;\n\n");
    EXPECT_EQ(std::string(create("lamp", "d")->serialize(true, false).buf()), "lamp d;\n");
}

TEST_F(VsaWriter, SkippedTypesGetNoBlockAndNoConnection) {
    impl::Node* a = create("lamp", "a");
    impl::Node* uvs = create("defaultUVs", "uvs");
    uvs->createOutput("uv", AttrType_Vec2);
    // This connection is the only change to a. When it is left out because its source gets no
    // block, a must shrink to the form of one line.
    in(a, "uv")->connect(uvs->output("uv"));
    const std::string text = write();
    EXPECT_THAT(text, Not(HasSubstr("uvs")));
    EXPECT_THAT(text, HasSubstr("\nlamp a;\n"));
}

TEST(VsaRealText, ReadsBackExactlyAndKeepsTheSpecialValues) {
    EXPECT_EQ(std::string(impl::vsaRealText(0.1).buf()), "0.1");
    EXPECT_EQ(std::string(impl::vsaRealText(1e300).buf()), "1e+300");
    EXPECT_EQ(std::string(impl::vsaRealText(HUGE_VAL).buf()), "1e999");
    EXPECT_EQ(std::string(impl::vsaRealText(-HUGE_VAL).buf()), "-1e999");
    EXPECT_EQ(std::string(impl::vsaRealText(std::nan("")).buf()), "nan");
    EXPECT_EQ(std::string(impl::vsaRealText(-std::nan("")).buf()), "-nan");
    // The list has the smallest subnormal and the largest finite double, where digits are lost
    // most easily. For the infinities the parser must turn the overflowing 1e999 into infinity.
    for (double value : {0.1, 1.0 / 3.0, -5e-324, 1.7976931348623157e308, HUGE_VAL, -HUGE_VAL}) {
        double back = 0;
        ASSERT_TRUE(String::parse(impl::vsaRealText(value), back));
        EXPECT_EQ(std::bit_cast<uint64>(back), std::bit_cast<uint64>(value));
    }
    // NaN never equals itself and its text keeps only the sign, so these two are checked by isnan
    // and signbit instead of by value.
    for (double nan : {std::nan(""), -std::nan("")}) {
        double back = 0;
        ASSERT_TRUE(String::parse(impl::vsaRealText(nan), back));
        EXPECT_TRUE(std::isnan(back));
        EXPECT_EQ(std::signbit(back), std::signbit(nan));
    }
}

// Whole numbers take a shortcut past the general conversion: it must print what that prints,
// across the place where the exponent form becomes the shorter one.
template <class T>
void expectTextOfTheStandardConversion(T value) {
    // The longest shortest form of a double has 24 characters, as in -1.7976931348623157e+308, so
    // the buffer is large enough. to_chars adds no terminating zero, hence the string is made from
    // both ends.
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    ASSERT_EQ(std::string(impl::vsaRealText(value).buf()), std::string(digits, end)) << value;
}

TEST(VsaRealText, WholeNumbersReadAsTheStandardShortestConversion) {
    // The range crosses 100000 on both sides: 99999 stays as it is, 100000 becomes 1e+05 because
    // that is shorter, and 100001 is written out again.
    for (int whole = -100010; whole <= 100010; ++whole) {
        expectTextOfTheStandardConversion(double(whole));
        expectTextOfTheStandardConversion(float(whole));
        // The halves lie between the whole numbers and must not be printed as one of them.
        expectTextOfTheStandardConversion(whole + 0.5);
    }
    // 1e5 - 1e-11 is the double just below 100000 and so is not whole. 9007199254740993 is 2^53 +
    // 1, which no double holds; the value tested is 2^53.
    for (double value :
         {-0.0, 99999.0, 100000.0, 1e5 - 1e-11, 2e9, 1e15, 9007199254740993.0, -99999.0, -100000.0})
        expectTextOfTheStandardConversion(value);
    expectTextOfTheStandardConversion(-0.0f);
    // Negative zero is whole too, but an integer has no such value, so its sign must survive the
    // shortcut.
    EXPECT_EQ(std::string(impl::vsaRealText(-0.0).buf()), "-0");
}

TEST_F(VsaWriter, NaNKeepsItsSignThroughTextAsScalarAndAsComponent) {
    impl::Node* a = create("lamp", "a");
    in(a, "power")->setReal(-std::nan(""));
    in(a, "uv")->setVec2(math::Vec2(std::nan(""), -std::nan("")));
    // The defaults are asked for because NaN counts as the default and power would otherwise be
    // missing from the text.
    const std::string text = write(true);
    EXPECT_THAT(text, HasSubstr("  .power                   = -nan;\n"));
    EXPECT_THAT(text, HasSubstr("  .uv                      = vec2(nan -nan);\n"));

    RefersTo<interfaces::IScene> other{impl_createScene()};
    auto* copy = static_cast<impl::Scene*>(other.impl());
    ASSERT_TRUE(impl::parseVnf(copy, vnfFixtureText("scene_text.vnf").c_str(), nullptr));
    // The scene has no b; its block is added by hand to check that a plain nan is read with the
    // sign bit clear.
    ASSERT_TRUE(impl::parseVsa(copy, (text + "lamp b:\n  .power = nan;\n").c_str()));
    double power = 0, plain = 0;
    math::Vec2 uv;
    static_cast<impl::Input*>(copy->parseInputPath("a.power"))->asReal(power, false, nullptr);
    static_cast<impl::Input*>(copy->parseInputPath("b.power"))->asReal(plain, false, nullptr);
    static_cast<impl::Input*>(copy->parseInputPath("a.uv"))->asVec2(uv, false, nullptr);
    EXPECT_TRUE(std::isnan(power) && std::signbit(power));
    EXPECT_TRUE(std::isnan(plain) && !std::signbit(plain));
    EXPECT_TRUE(std::isnan(uv.x) && !std::signbit(uv.x));
    EXPECT_TRUE(std::isnan(uv.y) && std::signbit(uv.y));
}

TEST_F(VsaWriter, AFailedWriteFailsTheFileEvenWhenClosingSucceeds) {
    create("lamp", "a");
    qm::testing::TempFolder folder;
    const std::string path = folder / "scene.vsa";
    // The file has to exist before it can be opened for reading.
    qm::testing::writeBytes(path, "");
    // A file open for reading refuses every write, and closes fine.
    File file;
    ASSERT_TRUE(file.openReadText(String(path.c_str())));
    std::string log;
    // It starts as true, so the false expected below can only come from the writer.
    bool written = true;
    log = qm::testing::consoleOutputOf(
        [&] { written = impl::writeVsaFile(&scene, file, false, nullptr); });
    EXPECT_FALSE(written);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
