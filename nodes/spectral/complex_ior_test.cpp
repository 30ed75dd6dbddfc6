// The complexIor node as a host sees it: a built-in material by name, the file its own path
// inputs name, or data given on the node, with warnings only where the user gave something that
// read neither way.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "nodes/framework/spectral_records.h"
#include "nodes/spectral/ior_xml.h"
#include "nodes/spectral/optical_constants.h"
#include "nodes/testing/spectral_test_support.h"
#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::HasSubstr;
using Pairs = std::vector<math::Vec2d>;

const math::Rgba kNeutralGrey(0.5, 0.5, 0.5, 1);

// Three valid grids: 2 x 3 pairs, 3 x 2 and 2 x 2.
constexpr const char* kMaterialDocument =
    "<scenedata><material><specular>"
    "<tabulated_external_reflection_coefficient><start_wavelength>4e-7</start_wavelength>"
    "<end_wavelength>8e-7</end_wavelength><num_rows>2</num_rows><num_columns>3</num_columns>"
    "<values>0.1 0.2 0.3\n0.4 0.5 0.6</values></tabulated_external_reflection_coefficient>"
    "<tabulated_internal_reflection_coefficient><start_wavelength>4e-7</start_wavelength>"
    "<end_wavelength>8e-7</end_wavelength><num_rows>3</num_rows><num_columns>2</num_columns>"
    "<values>0.1 0.2\n0.3 0.4\n0.5 0.6</values></tabulated_internal_reflection_coefficient>"
    "<tabulated_transmission_coefficient><start_wavelength>4e-7</start_wavelength>"
    "<end_wavelength>8e-7</end_wavelength><num_rows>2</num_rows><num_columns>2</num_columns>"
    "<values>0.9 0.8\n0.7 0.6</values></tabulated_transmission_coefficient>"
    "</specular></material></scenedata>";
constexpr const char* kMediumDocument =
    "<scenedata><medium><basic><ior>1.33</ior><absorption_coefficient_spectrum>"
    "<regular_tabulated><start_wavelength>4e-7</start_wavelength>"
    "<end_wavelength>8e-7</end_wavelength><num_values>5</num_values><values>1 2 3 4 5</values>"
    "</regular_tabulated></absorption_coefficient_spectrum></basic></medium></scenedata>";

// A record's curve as a list.
Pairs listOf(const nodes::Spectrum& curve) {
    return Pairs(curve.begin(), curve.end());
}

// The mean numpy takes of `curve` over visible light.
double oracleMean(const nodes::Spectrum& curve) {
    qm::testing::TempFolder folder;
    const std::string file = folder.path() + "/pairs.bin";
    writeElements(file, listOf(curve));
    return std::stod(pythonOracle("../../nodes/testdata/optical/visible_mean.py", file));
}

class ComplexIorNode : public TextureScene {
protected:
    const nodes::ComplexIorInfo& record(const char* name = "c") {
        return *static_cast<const nodes::ComplexIorInfo*>(node(name).data());
    }
    Pairs curve(const char* output, const char* name = "c") {
        return pairsOf(evaluated<BufRef>(name, output));
    }
    // What a Prep of node "c" logged; the Prep must succeed whatever the source gave.
    std::string prepLog() {
        bool prepared = false;
        const std::string log =
            qm::testing::consoleOutputOf([&] { prepared = node("c").nodePrep(); });
        EXPECT_TRUE(prepared);
        return log;
    }
    // Nothing read: no curves, the index of common glass, grey.
    void expectNothingRead() {
        EXPECT_EQ(curve("outIorN"), Pairs());
        EXPECT_EQ(curve("outIorK"), Pairs());
        EXPECT_EQ(evaluated<double>("c", "outValue"), 1.5);
        EXPECT_EQ(evaluated<math::Rgba>("c", "outColor"), kNeutralGrey);
    }
    void setPairs(const char* input, const std::vector<double>& values, DataType type) {
        const uint64 count = type == DataType::Vec2d ? values.size() / 2 : values.size();
        ASSERT_TRUE(node("c").input(input).setBuffer(
            BufRef{const_cast<double*>(values.data()), type, count, 0, 0, false}));
    }
};

// Built-in materials: the table's curves, the preset colour and the mean over visible light,
// which numpy's trapezoid over the same pairs confirms (1e-6: a few ulps of 200 sums).
TEST_F(ComplexIorNode, TypeNamesABuiltInMaterial) {
    const struct {
        const char* type;
        double mean;  // rounded; the oracle gives all digits
    } rows[] = {{"gold", 0.60286}, {"water", 1.33346}, {"diamond", 2.42276}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        fresh();
        read(("complexIor c: .type = \"" + std::string(row.type) + "\";").c_str());
        const nodes::Spectrum n = nodes::complexIorNTable(row.type);
        EXPECT_EQ(curve("outIorN"), listOf(n));
        EXPECT_EQ(curve("outIorK"), listOf(nodes::complexIorKTable(row.type)));
        const double mean = evaluated<double>("c", "outValue");
        EXPECT_NEAR(mean, row.mean, 5e-6);
        EXPECT_NEAR(mean, oracleMean(n), 1e-6);
    }
    fresh();
    read("complexIor c;");
    EXPECT_EQ(curve("outIorN").size(), 200u);
    EXPECT_EQ(curve("outIorK").size(), 200u);
    expectNear(evaluated<math::Rgba>("c", "outColor"), math::Rgba(0.982, 0.624, 0.227, 1), 1e-12);
    EXPECT_FALSE(evaluated<bool>("c", "outHaveTabulatedData"));
    // A name in capitals is no material.
    fresh();
    read("complexIor c: .type = \"Gold\";");
    expectNothingRead();
}

// The curves go out as views of the record; outputs the node does not bind give false.
TEST_F(ComplexIorNode, CurvesAreViewsAndPathOutputsAreNotAnswered) {
    read("complexIor c;");
    const BufRef view = evaluated<BufRef>("c", "outIorN");
    EXPECT_EQ(view.ptr, record().iorN.data());
    EXPECT_EQ(view.stride, 16u);
    EXPECT_EQ(view.type, DataType::Vec2d);
    EXPECT_FALSE(view.takeOwnership);
    String text;
    EXPECT_FALSE(evaluate("c", "outDir", nullptr, text));
}

// The flag goes out as one byte and the column counts as 64-bit integers, nothing beyond them.
TEST_F(ComplexIorNode, FlagAndCountsAreWrittenInTheirOwnWidths) {
    read("complexIor c: .type = \"data\"; .ercCols = 7; .ircCols = 1; .tcCols = 1;");
    for (const char* input : {"ercData", "ircData", "tcData"})
        setPairs(input, {400, 0.25}, DataType::Vec2d);
    ASSERT_TRUE(node("c").nodePrep());
    const struct {
        const char* output;
        size_t width;
        uint64 value;
    } rows[] = {{"outHaveTabulatedData", 1, 1}, {"outErcCols", 8, 7}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.output);
        EvalCtx ctx = EvalCtx::make(node("c").output(row.output).impl());
        ctx.setData(node("c").data());
        unsigned char storage[16];
        std::fill(std::begin(storage), std::end(storage), 0xA5);
        ASSERT_TRUE(complexIorEval(&ctx, storage));
        uint64 value = 0;
        std::memcpy(&value, storage, row.width);
        EXPECT_EQ(value, row.value);
        EXPECT_TRUE(std::all_of(storage + row.width, std::end(storage),
                                [](unsigned char byte) { return byte == 0xA5; }));
    }
}

// "path": the file that the node's own dir, file and ext name, read as text, else as XML. Only
// a file that exists and reads neither way is warned about, by its name without extension.
TEST_F(ComplexIorNode, PathReadsTheFileOfItsOwnPathInputs) {
    qm::testing::TempFolder folder;
    qm::testing::writeBytes(folder.path() + "/nothing.txt", "neither layout\n1 2\n");
    qm::testing::writeBytes(folder.path() + "/medium.ior", kMediumDocument);
    qm::testing::writeBytes(folder.path() + "/surface.ior", kMaterialDocument);
    const char* root = std::getenv("VESSA_TEST_SOURCE_DIR");
    const std::string tables = std::string(root ? root : ".") + "/tools/tables/optical_constants";
    nodes::ComplexIorInfo medium;
    ASSERT_TRUE(nodes::parseIorXml(kMediumDocument, medium));
    const struct {
        const char* name;
        std::string dir;
        const char* file;
        const char* ext;
        Pairs n, k;
        bool warned;
        bool grids;
    } rows[] = {
        {"no such file", folder.path(), "gone", ".txt", {}, {}, false, false},
        {"neither layout", folder.path(), "nothing", ".txt", {}, {}, true, false},
        {"a tabulated nk document", tables, "gold", ".yml", listOf(nodes::complexIorNTable("gold")),
         listOf(nodes::complexIorKTable("gold")), false, false},
        {"a medium document", folder.path(), "medium", ".ior", listOf(medium.iorN),
         listOf(medium.iorK), false, false},
        {"a material document", folder.path(), "surface", ".ior", {}, {}, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        read("complexIor c: .type = \"path\";");
        ASSERT_TRUE(node("c").input("dir").setString(row.dir.c_str()));
        ASSERT_TRUE(node("c").input("file").setString(row.file));
        ASSERT_TRUE(node("c").input("ext").setString(row.ext));
        const std::string log = prepLog();
        EXPECT_EQ(occurrences(log, "c: failed to load IOR file: 'nothing'."), row.warned ? 1u : 0u)
            << log;
        if (!row.warned) EXPECT_EQ(log, "");
        EXPECT_EQ(curve("outIorN"), row.n);
        EXPECT_EQ(curve("outIorK"), row.k);
        EXPECT_EQ(evaluated<math::Rgba>("c", "outColor"), kNeutralGrey);
        EXPECT_EQ(evaluated<bool>("c", "outHaveTabulatedData"), row.grids);
        if (row.n.empty()) EXPECT_EQ(evaluated<double>("c", "outValue"), 1.5);
        if (!row.grids) continue;
        EXPECT_EQ(evaluated<uint64>("c", "outErcCols"), 3u);
        EXPECT_EQ(evaluated<uint64>("c", "outIrcCols"), 2u);
        EXPECT_EQ(evaluated<uint64>("c", "outTCCols"), 2u);
        EXPECT_EQ(curve("outErc").size(), 6u);
        EXPECT_EQ(curve("outIrc").size(), 6u);
        EXPECT_EQ(curve("outTC"), (Pairs{{400, 0.9}, {400, 0.8}, {800, 0.7}, {800, 0.6}}));
    }
}

// "data": grids when every count and grid is given, else n and k when both are, else the text,
// which is warned about only when it holds something and reads neither way.
TEST_F(ComplexIorNode, DataReadsGridsCurvesOrText) {
    const std::vector<double> grid = {400, 0.1, 500, 0.2};
    const std::vector<double> n = {400, 1.4, 800, 1.6};
    // The text, by the text reader: micrometres become nanometres.
    const Pairs textN = {{500, 1.33}};
    const struct {
        const char* name;
        uint64 columns;       // of all three grids
        bool grids;           // all three grids given
        bool nGiven, kGiven;  // n and k given as pairs
        const char* text;
        Pairs n, k;
        bool tabulated;
        bool warned;
    } rows[] = {
        {"grids", 2, true, true, true, "", {}, {}, true, false},
        {"grids without counts: the curves",
         0,
         true,
         true,
         true,
         "",
         {{400, 1.4}, {800, 1.6}},
         {{400, 1.4}, {800, 1.6}},
         false,
         false},
        {"n without k, empty text", 0, false, true, false, "", {}, {}, false, false},
        {"n without k: the text",
         0,
         false,
         true,
         false,
         " wl n\n0.5 1.33\n ",
         textN,
         {},
         false,
         false},
        {"a medium document", 0, false, false, false, kMediumDocument, {}, {}, false, false},
        {"a text of neither kind", 0, false, false, false, "just words", {}, {}, false, true},
    };
    nodes::ComplexIorInfo medium;
    ASSERT_TRUE(nodes::parseIorXml(kMediumDocument, medium));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        read("complexIor c: .type = \"data\";");
        for (const char* count : {"ercCols", "ircCols", "tcCols"})
            ASSERT_TRUE(node("c").input(count).setUInt(row.columns));
        if (row.grids)
            for (const char* input : {"ercData", "ircData", "tcData"})
                setPairs(input, grid, DataType::Vec2d);
        if (row.nGiven) setPairs("iorN", n, DataType::Vec2d);
        if (row.kGiven) setPairs("iorK", n, DataType::Vec2d);
        ASSERT_TRUE(node("c").input("data").setString(row.text));
        const std::string log = prepLog();
        EXPECT_EQ(occurrences(log, "c: failed to load IOR data."), row.warned ? 1u : 0u) << log;
        if (!row.warned) EXPECT_EQ(log, "");
        const bool isMedium = std::string(row.text) == kMediumDocument;
        EXPECT_EQ(curve("outIorN"), isMedium ? listOf(medium.iorN) : row.n);
        EXPECT_EQ(curve("outIorK"), isMedium ? listOf(medium.iorK) : row.k);
        EXPECT_EQ(evaluated<bool>("c", "outHaveTabulatedData"), row.tabulated);
        EXPECT_EQ(evaluated<math::Rgba>("c", "outColor"), kNeutralGrey);
        if (!row.tabulated) continue;
        EXPECT_EQ(evaluated<double>("c", "outValue"), 1.5);
        for (const char* output : {"outErc", "outIrc", "outTC"})
            EXPECT_EQ(curve(output), (Pairs{{400, 0.1}, {500, 0.2}})) << output;
        for (const char* output : {"outErcCols", "outIrcCols", "outTCCols"})
            EXPECT_EQ(evaluated<uint64>("c", output), 2u) << output;
    }
}

// Grid pairs stored as plain doubles (8-byte elements) are read two by two.
TEST_F(ComplexIorNode, GridsOfPlainDoublesAreReadAsPairs) {
    read("complexIor c: .type = \"data\"; .ercCols = 1; .ircCols = 1; .tcCols = 1;");
    for (const char* input : {"ercData", "ircData", "tcData"})
        setPairs(input, {400, 0.25, 700, 0.75}, DataType::Double);
    EXPECT_EQ(prepLog(), "");
    EXPECT_TRUE(evaluated<bool>("c", "outHaveTabulatedData"));
    EXPECT_EQ(curve("outTC"), (Pairs{{400, 0.25}, {700, 0.75}}));
}

// Every Prep starts afresh: a material chosen after a surface's grids keeps none of them.
TEST_F(ComplexIorNode, EveryPrepDropsWhatTheLastOneRead) {
    read("complexIor c: .type = \"data\"; .ercCols = 1; .ircCols = 1; .tcCols = 1;");
    for (const char* input : {"ercData", "ircData", "tcData"})
        setPairs(input, {400, 0.25}, DataType::Vec2d);
    setPairs("iorN", {400, 2}, DataType::Vec2d);
    ASSERT_TRUE(node("c").nodePrep());
    ASSERT_TRUE(evaluated<bool>("c", "outHaveTabulatedData"));
    ASSERT_TRUE(node("c").input("type").setString("Gold"));
    ASSERT_TRUE(node("c").nodePrep());
    expectNothingRead();
    EXPECT_FALSE(evaluated<bool>("c", "outHaveTabulatedData"));
    for (const char* output : {"outErcCols", "outIrcCols", "outTCCols"})
        EXPECT_EQ(evaluated<uint64>("c", output), 0u) << output;
    for (const char* output : {"outErc", "outIrc", "outTC"})
        EXPECT_EQ(curve(output), Pairs()) << output;
}

// A binding that has lost its input fails Prep with the framework's messages and leaves the
// record as the last Prep made it.
TEST_F(ComplexIorNode, PrepOfALostInputFailsAndKeepsTheRecord) {
    read("complexIor c: .type = \"silver\";");
    auto* prepared = static_cast<nodes::ComplexIorInfo*>(node("c").data());
    const Pairs silver = curve("outIorN");
    ASSERT_TRUE(node("c").input("type").setString("water"));
    const interfaces::IInput* bound = prepared->type.input;
    prepared->type.input = nullptr;
    const std::string log =
        qm::testing::consoleOutputOf([&] { EXPECT_FALSE(node("c").nodePrep()); });
    EXPECT_THAT(log, HasSubstr("Cannot prep 'type' due to null input."));
    EXPECT_THAT(log, HasSubstr("nodePrep() failed for type"));
    EXPECT_EQ(listOf(prepared->iorN), silver);
    prepared->type.input = bound;
    ASSERT_TRUE(node("c").nodePrep());
    EXPECT_EQ(curve("outIorN"), listOf(nodes::complexIorNTable("water")));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
