// The spd node as a host sees it: a lamp's built-in spectrum by name, a spectrum file behind a
// path node, or pairs pasted into the node, with warnings only where the user gave something
// that held no pairs.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "nodes/framework/spectral_records.h"
#include "nodes/spectral/lamp_spectra.h"
#include "nodes/testing/spectral_test_support.h"
#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::HasSubstr;
using Pairs = std::vector<math::Vec2d>;

const math::Rgba kYellow(1, 1, 0, 1);

class SpdNode : public TextureScene {
protected:
    const nodes::SpdInfo& record(const char* name = "s") {
        return *static_cast<const nodes::SpdInfo*>(node(name).data());
    }
    Pairs curve(const char* name = "s") { return pairsOf(evaluated<BufRef>(name, "outSpectrum")); }

    // What a Prep of node "s" logged, the pairs it left and their quantity, with the colour
    // checked on the way: it is yellow whatever the source.
    struct Outcome {
        std::string log;
        Pairs pairs;
        std::string quantity;
    };
    Outcome prepOutcome() {
        Outcome outcome;
        bool prepared = false;
        outcome.log = qm::testing::consoleOutputOf([&] { prepared = node("s").nodePrep(); });
        EXPECT_TRUE(prepared);
        outcome.pairs = curve();
        outcome.quantity = record().quantity.buf();
        EXPECT_EQ(evaluated<math::Rgba>("s", "outColor"), kYellow);
        return outcome;
    }
    // The same for node "s" of `scene`, whatever the reading of the scene itself logged.
    Outcome outcomeOf(const std::string& scene) {
        qm::testing::consoleOutputOf([&] { read(scene.c_str()); });
        return prepOutcome();
    }
};

Pairs presetPairs(const char* name) {
    const nodes::Spectrum preset = nodes::lampSpdPreset(name);
    return Pairs(preset.begin(), preset.end());
}

// A quoted string of the scene text.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The default names the first lamp; the lookup ignores the case of a lamp's name and finds the
// lamps the list does not offer, while "path" and "data" select their sources only as written.
TEST_F(SpdNode, TypeNamesALampIgnoringCase) {
    const struct {
        const char* type;  // null: the default
        const char* preset;
    } rows[] = {
        {nullptr, "HmiCompact125W_Spot"},
        {"hmicompact125w_spot", "HmiCompact125W_Spot"},
        {"FluorBank_5500K_4ft_NoEggcrate", "FluorBank_5500K_4ft_NoEggcrate"},
        {"HmiCompact125W_Flood", "HmiCompact125W_Flood"},
        {"PATH", ""},
        {"Data", ""},
        {"noSuchLamp", ""},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type ? row.type : "default");
        fresh();
        const Outcome outcome =
            outcomeOf(row.type ? "spd s: .type = " + quoted(row.type) + ";" : "spd s;");
        EXPECT_EQ(outcome.pairs, presetPairs(row.preset));
        EXPECT_EQ(outcome.pairs.size(), *row.preset ? 101u : 0u);
        EXPECT_EQ(outcome.quantity, "radiance");
        EXPECT_EQ(outcome.log, "");
    }
}

// The curve goes out as a view of the record's pairs, never a copy.
TEST_F(SpdNode, CurveIsAViewOfTheRecord) {
    read("spd s;");
    const BufRef view = evaluated<BufRef>("s", "outSpectrum");
    EXPECT_EQ(view.ptr, record().spectrum.data());
    EXPECT_EQ(view.type, DataType::Vec2d);
    EXPECT_EQ(view.count, 101u);
    EXPECT_EQ(view.stride, 16u);
    EXPECT_EQ(view.offset, 0u);
    EXPECT_FALSE(view.takeOwnership);
}

// "path": the file of a connected path node, comma-, semicolon- or blank-separated. A file that
// exists and holds no pairs is warned about by its name without extension, and its header does
// not survive; no node, a node of another type (even one with a path's inputs) or a file that is
// not there says nothing.
TEST_F(SpdNode, PathReadsTheFileOfAConnectedPathNode) {
    qm::testing::TempFolder folder;
    const struct {
        const char* name;
        const char* file;      // in the folder; null: none written
        const char* contents;  // null with a file: a folder of that name
        const char* source;    // node "p", in the folder {dir}; empty: nothing connected
        Pairs pairs;
        const char* quantity;
        bool warned;
    } rows[] = {
        {"nothing connected", nullptr, nullptr, "", {}, "radiance", false},
        {"a texture", nullptr, nullptr, "texture p;", {}, "radiance", false},
        {"blank-separated text",
         "lamp.txt",
         "400\t0.5\n410 0.7\n",
         "inputPath p: .dir = {dir}; .file = \"lamp\"; .ext = \".txt\";",
         {{400, 0.5}, {410, 0.7}},
         "radiance",
         false},
        {"a node with a path's inputs",
         "lamp.txt",
         "400 0.5\n",
         "pathLike p: .dir = {dir}; .file = \"lamp\"; .ext = \".txt\";",
         {},
         "radiance",
         false},
        {"comma-separated table",
         "lamp.csv",
         "400,0.5\r\n410,0.7\r\n",
         "inputPath p: .dir = {dir}; .file = \"lamp\"; .ext = \".csv\";",
         {{400, 0.5}, {410, 0.7}},
         "radiance",
         false},
        {"semicolons under a header",
         "lamp.csv",
         "wl;irradiance\n400;0.25\n",
         "inputPath p: .dir = {dir}; .file = \"lamp\"; .ext = \".csv\";",
         {{400, 0.25}},
         "irradiance",
         false},
        {"a file of no pairs",
         "flat.txt",
         "wl irradiance\nnot a number\n",
         "inputPath p: .dir = {dir}; .file = \"flat\"; .ext = \".txt\";",
         {},
         "radiance",
         true},
        {"a file that is not there",
         nullptr,
         nullptr,
         "inputPath p: .dir = {dir}; .file = \"gone\"; .ext = \".txt\";",
         {},
         "radiance",
         false},
        {"a folder",
         "shelf.txt",
         nullptr,
         "inputPath p: .dir = {dir}; .file = \"shelf\"; .ext = \".txt\";",
         {},
         "radiance",
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.file && row.contents) qm::testing::writeBytes(folder / row.file, row.contents);
        if (row.file && !row.contents) std::filesystem::create_directory(folder / row.file);
        std::string source = row.source;
        if (const size_t at = source.find("{dir}"); at != std::string::npos)
            source.replace(at, 5, quoted(folder.path()));
        std::string scene = "spd s: .type = \"path\";";
        if (!source.empty()) scene = source + "\n" + scene + " .path = p;";
        fresh();
        ASSERT_TRUE(m_scene.parseDefs(R"({"pathLike": {"inputs": {"dir": {"type": "string"},
            "file": {"type": "string"}, "ext": {"type": "string"}}}})"));
        const Outcome outcome = outcomeOf(scene);
        if (!source.empty()) EXPECT_EQ(record().path.value, node("p").impl()) << "connected";
        EXPECT_EQ(outcome.pairs, row.pairs);
        EXPECT_EQ(outcome.quantity, row.quantity);
        EXPECT_EQ(occurrences(outcome.log, "s: failed to load SPD file: 'flat'."),
                  row.warned ? 1u : 0u)
            << outcome.log;
        if (!row.warned) EXPECT_EQ(outcome.log, "");
    }
}

// "data": the text of the node, trimmed. Only a text with something in it that gives no pairs
// is warned about.
TEST_F(SpdNode, DataReadsTheNodesText) {
    const struct {
        const char* name;
        const char* text;
        Pairs pairs;
        const char* quantity;
        bool warned;
    } rows[] = {
        {"empty", "", {}, "radiance", false},
        {"blanks only", " \n\t \r\n ", {}, "radiance", false},
        {"a header and pairs",
         "wl\tirradiance\n400\t0.5\n410\t0.7",
         {{400, 0.5}, {410, 0.7}},
         "irradiance",
         false},
        {"pairs among blanks", "  \n 500 2 \n\n600;3  ", {{500, 2}, {600, 3}}, "radiance", false},
        {"no pairs", "wl irradiance\n400 0.5 0.7", {}, "radiance", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        read("spd s: .type = \"data\";");
        ASSERT_TRUE(node("s").input("data").setString(row.text));
        const Outcome outcome = prepOutcome();
        EXPECT_EQ(outcome.pairs, row.pairs);
        EXPECT_EQ(outcome.quantity, row.quantity);
        EXPECT_EQ(occurrences(outcome.log, "s: failed to load SPD data."), row.warned ? 1u : 0u)
            << outcome.log;
        if (!row.warned) EXPECT_EQ(outcome.log, "");
    }
}

// A selector that arrives through a connection is read at Prep; and every Prep starts from the
// default quantity, so a lamp chosen after pasted irradiance is radiance again.
TEST_F(SpdNode, EveryPrepReadsItsSourceAfresh) {
    read(
        "string source: .value = \"data\";\n"
        "spd s: .type |= source.outValue; .data = \"wl irradiance\n400 1\";");
    EXPECT_EQ(curve(), (Pairs{{400, 1}}));
    EXPECT_EQ(std::string(record().quantity.buf()), "irradiance");
    ASSERT_TRUE(node("source").input("value").setString("LedCompact_3200K_50PC"));
    ASSERT_TRUE(node("source").nodePrep());
    ASSERT_TRUE(node("s").nodePrep());
    EXPECT_EQ(curve(), presetPairs("LedCompact_3200K_50PC"));
    EXPECT_EQ(std::string(record().quantity.buf()), "radiance");
}

// A binding that has lost its input fails Prep with the framework's messages.
TEST_F(SpdNode, PrepOfALostInputFails) {
    read("spd s;");
    auto* prepared = static_cast<nodes::SpdInfo*>(node("s").data());
    const interfaces::IInput* bound = prepared->data.input;
    prepared->data.input = nullptr;
    const std::string log =
        qm::testing::consoleOutputOf([&] { EXPECT_FALSE(node("s").nodePrep()); });
    EXPECT_THAT(log, HasSubstr("Cannot prep 'data' due to null input."));
    EXPECT_THAT(log, HasSubstr("nodePrep() failed for data"));
    prepared->data.input = bound;
    ASSERT_TRUE(node("s").nodePrep());
    EXPECT_EQ(curve().size(), 101u);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
