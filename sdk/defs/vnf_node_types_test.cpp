#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sdk/testing/vnf_test_support.h"

namespace {

using qm::String;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
using namespace qm::vessa_sdk::testing;
using qm::testing::texts;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace impl = qm::vessa_sdk::impl;

struct VnfTypes : VnfFixture {
    void SetUp() override { ASSERT_TRUE(defineNodeType(scene)); }
};

TEST_F(VnfTypes, TypesAreTakenInByteOrderOfTheirNames) {
    const VnfParse result =
        parse(R"({"b": {"bases": ["missingB"]}, "a2": {"bases": ["missingA"]}})");
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.log, HasSubstr("VNF: unknown base node type 'missingA'."));
    EXPECT_THAT(result.log, Not(HasSubstr("missingB")));
}

// C derives from A and B: its bases list is the reversed pre-order, B's body comes before A's
// (so A's label of the shared input wins), and without a layout of its own C takes A's.
TEST_F(VnfTypes, BasesOrderBodiesAndLayoutOfTwoBases) {
    const VnfParse result = parse(R"({
        "A": {"inputs": {"v": {"type": "real", "label": {"en": "from A"}}}, "layout": ["v"]},
        "B": {"inputs": {"v": {"type": "real", "label": {"en": "from B"}}}, "layout": []},
        "C": {"bases": ["A", "B"], "abstract": false},
        "D": {"bases": [], "abstract": true},
        "E": {"bases": ["D", ""]}
    })");
    ASSERT_TRUE(result.ok) << result.log;
    EXPECT_EQ(result.log, "");
    EXPECT_THAT(texts(def("C")->bases()), ElementsAre("node", "B", "A"));
    EXPECT_EQ(info("C", "v")->label("en"), "from A");
    EXPECT_EQ(def("C")->layout(), def("A")->layout());
    EXPECT_THAT(texts(def("D")->bases()), ElementsAre("node"));
    EXPECT_TRUE(def("D")->isAbstract());
    EXPECT_FALSE(def("E")->isAbstract());
    EXPECT_THAT(texts(def("E")->bases()), ElementsAre("node", "D"));
    EXPECT_THAT(texts(def("node")->bases()), ElementsAre("node"));
    EXPECT_EQ(def("C")->label("en"), "C");
}

// Every type of a long chain of bases ends with its own input and every ancestor's, each with
// the value its declaring type gave it.
TEST_F(VnfTypes, LongChainOfBasesInheritsEveryInput) {
    constexpr int kLength = 250;
    const VnfParse result = parse(baseChainText(kLength));
    ASSERT_TRUE(result.ok) << result.log;
    impl::Node* last = def("t249");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->bases().size(), qm::uint64(kLength));  // "node" and t0 to t248
    for (int i = 0; i < kLength; i += 83) {
        const std::string name = "i" + std::to_string(i);
        impl::Input* inherited = input("t249", name.c_str());
        ASSERT_NE(inherited, nullptr) << name;
        double value = -1;
        EXPECT_TRUE(inherited->asReal(value, false, nullptr));
        EXPECT_EQ(value, double(i));
    }
}

// A base's declaration reaches every type derived from it, each taking an input of its own: a
// later base refining it in one type changes neither the base nor a sibling, a declaration that
// warns warns for every type it reaches, and a name differing only in case is the same input.
TEST_F(VnfTypes, EachDerivedTypeOwnsWhatItsBasesDeclare) {
    const VnfParse result = parse(R"({
        "A": {"inputs": {"v": {"type": "real", "value": 2, "label": {"en": "from A"}},
                         "w": {"type": "int", "odd": true},
                         "m": {"type": "mat3", "value": [1, 2, 3, 4, 5, 6, 7, 8, 9]}}},
        "B": {"bases": ["A"]},
        "C": {"bases": ["A"]},
        "D": {"bases": ["B"], "inputs": {"V": {"type": "real", "value": 5}}},
        "G": {"bases": ["H", "A"]},
        "H": {"inputs": {"v": {"type": "real", "label": {"en": "from H"}}}}
    })");
    ASSERT_TRUE(result.ok) << result.log;
    for (const char* type : {"A", "B", "C", "D"})
        EXPECT_EQ(info(type, "v")->label("en"), "from A") << type;
    EXPECT_EQ(info("G", "v")->label("en"), "from H");
    for (const char* type : {"A", "B", "C", "G"}) {
        double value = -1;
        EXPECT_TRUE(input(type, "v")->asReal(value, false, nullptr));
        EXPECT_EQ(value, 2.0) << type;
        EXPECT_THAT(result.log,
                    HasSubstr(std::string("unrecognized element at ") + type + ".w: odd"));
    }
    EXPECT_THAT(inputNames(def("D")), ElementsAre("name", "V", "m", "w", "_libID", "_libPrefix"));
    // Each copy of a matrix holds its own block.
    EXPECT_NE(input("B", "m"), input("C", "m"));
    qm::math::Mat3 fromB{}, fromC{};
    EXPECT_TRUE(input("B", "m")->asMat3(fromB, false, nullptr));
    EXPECT_TRUE(input("C", "m")->asMat3(fromC, false, nullptr));
    EXPECT_EQ(fromB, fromC);
}

// A type's own declarations are applied again after its bases' bodies only where they must be:
// a base that declares the same name (in any case) is refined back to the type's own, and a
// declaration that warned warns again for its type, as when every one was applied twice.
TEST_F(VnfTypes, OwnDeclarationsRefineWhatBasesDeclareAndWarnAsBefore) {
    const VnfParse result = parse(R"({
        "B": {"inputs": {"Size": {"type": "real", "value": 1, "label": {"en": "from B"}}}},
        "T": {"bases": ["B"],
              "inputs": {"size": {"type": "real", "value": 3, "label": {"en": "from T"}},
                         "own": {"type": "int", "value": 4}}},
        "W": {"inputs": {"w": {"type": "int", "odd": true}}},
        "X": {"inputs": {"x": {"type": "int", "odd": true}}}
    })");
    ASSERT_TRUE(result.ok) << result.log;
    EXPECT_EQ(info("T", "size")->label("en"), "from T");
    double size = -1;
    EXPECT_TRUE(input("T", "size")->asReal(size, false, nullptr));
    EXPECT_EQ(size, 3.0);
    qm::int64 own = -1;
    EXPECT_TRUE(input("T", "own")->asInt(own, false, nullptr));
    EXPECT_EQ(own, 4);
    // The two types' warnings interleave, so none is taken for a repeat of the one before.
    for (const char* place : {"W.w", "X.x"}) {
        const std::string warning = std::string("unrecognized element at ") + place + ": odd";
        std::string::size_type count = 0;
        for (auto at = result.log.find(warning); at != std::string::npos;
             at = result.log.find(warning, at + 1))
            ++count;
        EXPECT_EQ(count, 2u) << place << "\n" << result.log;
    }
}

// A type's own label, help, icon and outputs win over what its bases give where both give
// them: the English title of the type's name too, which each base's body sets again. What only
// a base gives stays, and a type with no base in the document keeps its own.
TEST_F(VnfTypes, OwnTextsIconAndOutputsWinOverTheBases) {
    const VnfParse result = parse(R"({
        "B": {"label": {"en": "Base B", "de": "Basis"}, "help": {"en": "help B"},
              "svgIcon": "<svg id='b'/>",
              "outputs": {"out": {"type": "real", "label": {"en": "B out"}, "value": 1},
                          "bOnly": {"type": "int"}}},
        "T": {"bases": ["B"], "label": {"en": "Own T"}, "help": {"en": "help T"},
              "svgIcon": "<svg id='t'/>",
              "outputs": {"out": {"type": "real", "label": {"en": "T out"}, "value": 2}}},
        "U": {"bases": ["B"]},
        "V": {"bases": ["B"], "label": {"fr": "V fr"}},
        "W": {"label": {"en": "Own W"}, "svgIcon": "<svg id='w'/>"}
    })");
    ASSERT_TRUE(result.ok) << result.log;
    EXPECT_EQ(result.log, "");
    const struct {
        const char* type;
        const char* english;
        const char* german;
        const char* help;
        const char* icon;
    } cases[] = {
        {"T", "Own T", "Basis", "help T", "<svg id='t'/>"},
        {"U", "U", "Basis", "help B", "<svg id='b'/>"},
        {"V", "V", "Basis", "help B", "<svg id='b'/>"},
        {"W", "Own W", "", "", "<svg id='w'/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        impl::Node* made = def(c.type);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->labels().find("en")->value, c.english);
        const auto* german = made->labels().find("de");
        EXPECT_EQ(german ? german->value : String(), c.german);
        const auto* help = made->helps().find("en");
        EXPECT_EQ(help ? help->value : String(), c.help);
        EXPECT_EQ(made->svgIcon(true), c.icon);
    }
    EXPECT_EQ(def("V")->labels().find("fr")->value, "V fr");
    EXPECT_THAT(outputNames(def("T")), ElementsAre("out", "bOnly"));
    const auto outputLabel = [&](const char* type) {
        return static_cast<impl::AttrInfo*>(def(type)->outputByName("out")->attrInfo())
            ->label("en");
    };
    EXPECT_EQ(outputLabel("T"), "T out");
    EXPECT_EQ(outputLabel("U"), "B out");
}

// Each fault ends the document with its message; what an earlier document defined stays.
TEST(VnfTypeErrors, GraphAndNameFaultsKeepEarlierDefinitions) {
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {R"({"A": {"bases": ["B"]}, "B": {"bases": ["A"]}})", "VNF: dependency cycle detected."},
        {R"({"A": {"bases": ["A"]}})", "VNF: type 'A' cannot have itself as a base."},
        {R"({"A": {"bases": ["Nowhere"]}})", "VNF: unknown base node type 'Nowhere'."},
        {R"({"A": {"bases": ["node", "node"]}})",
         "VNF: node base 'node' specified more than once."},
        {R"({"A": {"bases": "node"}})", "VNF: expected array for bases element, found string."},
        {R"({"A": {"bases": [3]}})", "VNF: expected string for bases child-element, found number."},
        {R"({"Kept": {}})", "VNF: duplicate definition of type 'Kept' in , already defined in ."},
        {R"({"kept": {}})", "VNF: failed to find or define node type 'kept'."},
        {R"({"2x": {}})", "VNF: '2x' is not a valid node type name."},
        {R"({"A": {"svgIcon": 3}})", "VNF: 'svgIcon' must be a string, not number."},
        {R"({"A": {"inputs": []}})", "VNF: 'inputs' must be an obejct, not array."},
        {R"({"A": {"outputs": "x"}})", "VNF: 'outputs' must be an obejct, not string."},
        {R"({"A": {"label": "x"}})", "VNF: failed to parse ''label' for node type 'A'."},
        {R"({"A": {"help": null}})", "VNF: failed to parse 'help' for node type 'A'."},
        {R"({"A": {"abstract": "yes"}})", "VNF: malformed node definitions: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingScene scene;
        ASSERT_TRUE(defineNodeType(scene));
        ASSERT_TRUE(parseVnfText(scene, R"({"Kept": {}})").ok);
        const VnfParse result = parseVnfText(scene, c.text);
        EXPECT_FALSE(result.ok);
        EXPECT_THAT(result.log, HasSubstr(c.line));
        EXPECT_NE(scene.findDef("Kept"), nullptr);
    }
}

TEST_F(VnfTypes, ACaseOnlyClashIsRefusedByTheScene) {
    ASSERT_TRUE(parse(R"({"Alpha": {}})").ok);
    const VnfParse result = parse(R"({"alpha": {}})");
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.log, HasSubstr("Cannot redefine existing node type 'alpha'."));
    EXPECT_THAT(result.log, HasSubstr("VNF: failed to find or define node type 'alpha'."));
    EXPECT_THAT(result.log, Not(HasSubstr("failed to parse node type")));
}

// Library B's type derives from library A's: it receives copies of A's inputs and outputs and
// B's own identity; an input of the same name and another kind is copied beside its own, and a
// copied output's description keeps only the default.
TEST_F(VnfTypes, ATypeOfAnotherLibraryIsInheritedByCopy) {
    auto* libraryA = new impl::LibInfo();
    auto* libraryB = new impl::LibInfo();
    ASSERT_TRUE(libraryA->load(vnfFixturePath("library_a-1.vnf").c_str()))
        << libraryA->status().buf();
    ASSERT_TRUE(libraryB->load(vnfFixturePath("library_b-1.vnf").c_str()))
        << libraryB->status().buf();
    const VnfParse a = parse("", libraryA);
    ASSERT_TRUE(a.ok) << a.log;
    const VnfParse b = parse("", libraryB);
    ASSERT_TRUE(b.ok) << b.log;

    impl::Node* derived = def("lbDerived");
    ASSERT_NE(derived, nullptr);
    // Copies follow the ancestors' order, "node" first; "size" of another kind comes beside the
    // type's own.
    EXPECT_THAT(inputNames(derived),
                ElementsAre("name", "size", "_libID", "_libPrefix", "count", "size"));
    EXPECT_EQ(derived->inputByIndex(1)->type(), AttrType_Int);
    EXPECT_EQ(derived->inputByIndex(5)->type(), AttrType_Real);
    // A copied input shares the ancestor's description, texts included.
    EXPECT_EQ(derived->inputByIndex(5)->attrInfo(), def("laBase")->inputByName("size")->attrInfo());

    String id;
    String prefix;
    ASSERT_TRUE(derived->inputByName("_libID")->asString(id, false, nullptr));
    ASSERT_TRUE(derived->inputByName("_libPrefix")->asString(prefix, false, nullptr));
    EXPECT_EQ(id, libraryB->id());
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(prefix, "lb");
    String baseId;
    def("laBase")->inputByName("_libID")->asString(baseId, false, nullptr);
    EXPECT_EQ(baseId, libraryA->id());

    impl::Output* copied = derived->outputByName("outValue");
    ASSERT_NE(copied, nullptr);
    auto* copiedInfo = static_cast<impl::AttrInfo*>(copied->attrInfo());
    ASSERT_NE(copiedInfo, nullptr);
    EXPECT_NE(copiedInfo, def("laBase")->outputByName("outValue")->attrInfo());
    EXPECT_EQ(copiedInfo->defaultValue().component(0), 0.5);
    EXPECT_EQ(copiedInfo->label("en"), "");
    EXPECT_EQ(copiedInfo->units(), "");

    libraryA->decRef();
    libraryB->decRef();
}

// A type of this document whose bases of an earlier document share an ancestor: every ancestor
// gives its inputs once, in the pre-order of the bases lists, the first of a name winning.
TEST_F(VnfTypes, AnEarlierDiamondOfBasesGivesEachInputOnce) {
    ASSERT_TRUE(parse(R"({
        "Top": {"inputs": {"t": {"type": "real"}, "shared": {"type": "int"}}},
        "Left": {"bases": ["Top"], "inputs": {"l": {"type": "real"}}},
        "Right": {"bases": ["Top"], "inputs": {"r": {"type": "real"},
                                               "shared": {"type": "int", "value": 7}}}
    })")
                    .ok);
    const VnfParse result = parse(R"({"Low": {"bases": ["Right", "Left"]}})");
    ASSERT_TRUE(result.ok) << result.log;
    EXPECT_EQ(result.log, "");
    impl::Node* low = def("Low");
    ASSERT_NE(low, nullptr);
    EXPECT_THAT(texts(low->bases()), ElementsAre("node", "Left", "Top", "Right"));
    EXPECT_THAT(inputNames(low),
                ElementsAre("name", "_libID", "_libPrefix", "l", "shared", "t", "r"));
    // Left, reached first, gives "shared" with Top's default, not Right's value.
    qm::int64 shared = -1;
    EXPECT_TRUE(input("Low", "shared")->asInt(shared, false, nullptr));
    EXPECT_EQ(shared, 0);
}

// The library's own text is parsed, not the argument, and every type must carry its prefix.
TEST_F(VnfTypes, TypesOfALibraryCarryItsPrefix) {
    auto* library = new impl::LibInfo();
    const std::string path = vnfFixturePath("library_c-1.vnf");
    ASSERT_TRUE(library->load(path.c_str())) << library->status().buf();
    const VnfParse result = parse(R"({"other": {}})", library);
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.log,
                HasSubstr(std::string("VNF: node type 'LcWrong' must have prefix 'lc' in ") +
                          library->libPath().buf() + "."));
    EXPECT_EQ(def("other"), nullptr);
    library->decRef();
}

}  // namespace
