/*
 * Checks how a pass becomes solver options and which solvers a sync makes, reuses or refuses. The
 * sync tests edit the fixture's scene, hand it to the core with setSdkScene and then call
 * syncSolvers, so a later edit needs a new hand-over. Results are read from the core's solver
 * list, the lines of log.made and captured log text. The option tests need no sync: they look at
 * the list beautyPassOptions returns. The growth test writes list capacities to a file and leaves
 * the verdict to a Python script.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/solver/solver_options.h"
#include "core/testing/oracle_test_support.h"
#include "core/testing/vessa_test_support.h"
#include "core/vessa/pass_options.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa::testing {
namespace {

// Pass types a node library may define; the built-in library does not.
constexpr const char* kDevPassDefs = R"({
    "beautyPassDev": {"bases": ["beautyPass"], "inputs": {
        "engineMode": {"type": "string", "value": "tree"},
        "targetLevel": {"type": "uint", "value": 12},
        "caustics": {"type": "string", "value": "none"},
        "causticsComplexity": {"type": "uint", "value": 2},
        "bouncesDiffuse": {"type": "int", "value": 4},
        "bouncesSpecular": {"type": "int", "value": 8},
        "indirectBounces": {"type": "uint", "value": 5},
        "roulette": {"type": "real", "value": 40},
        "treeModeMaxDepth": {"type": "uint", "value": 6},
        "disableMis": {"type": "bool", "value": true},
        "uniqueUnion": {"type": "bool", "value": true},
        "importanceDepth": {"type": "uint", "value": 3},
        "radianceDepth": {"type": "uint", "value": 7},
        "includeRenderInfo": {"type": "bool", "value": true},
        "keepOutputFiles": {"type": "bool", "value": false},
        "guiding": {"type": "object", "inputs": {
            "directionalLights": {"type": "string", "value": "on"},
            "directLighting": {"type": "string", "value": "off"},
            "russianRoulette": {"type": "string", "value": "auto"}}}}},
    "beautyPassDev2": {"bases": ["beautyPass"], "inputs": {
        "engineMode": {"type": "string", "value": "ptmis"},
        "disableMis": {"type": "bool", "value": true},
        "uniqueUnion": {"type": "bool", "value": false},
        "importanceDepth": {"type": "uint", "value": 9},
        "radianceDepth": {"type": "uint", "value": 8}}}
})";

// Turns each option into "key=value" in list order, so that comparing two lists also checks the
// order and repeated keys.
std::vector<std::string> optionTexts(const SolverOptions& options) {
    std::vector<std::string> texts;
    for (const SolverOption& option : options)
        texts.push_back(std::string(option.key.buf()) + "=" + option.value.buf());
    return texts;
}

// SetUp calls the base first, because the scene that takes the definitions comes from it. If the
// definitions do not parse, the assertion keeps the test body from creating nodes of unknown
// types.
struct SolverSync : VessaFixture {
    void SetUp() override {
        VessaFixture::SetUp();
        ASSERT_TRUE(scene.parseDefs(kDevPassDefs));
    }
    // A fresh render copy with `pass` as the beauty pass, synced.
    bool syncWith(vessa_sdk::Node pass) {
        // The node goes in before setSdkScene, since the core syncs from its own copy; a failed
        // hand-over skips the sync and gives false.
        settings.input("beautyPass") = pass;
        return core->context()->setSdkScene(scene) && core->syncSolvers();
    }
};

// ---- Options ----

TEST_F(SolverSync, OptionsFollowThePassType) {
    // Formatted by String itself, so the expected text follows its number format.
    const std::string seconds = String(0.0).buf();
    const std::vector<std::string> common = {"rimoMode=bpt",
                                             "maxPathDepth=128",
                                             "treeModeMaxDepth=2",
                                             "disableMis=false",
                                             "uniqueUnion=false",
                                             "depthImportanceContribution=2",
                                             "depthRadianceContribution=1",
                                             "includeRenderInfo=false",
                                             "keepOutputFiles=false"};
    // The built-in beauty pass has no level, caustics or specular-bounce inputs: the solver keeps
    // its own. Its diffuse bounce limit is the main solver's, -1 for as many as it renders.
    std::vector<std::string> plain = {"endingMode=targetNoiseOrLevel", "renderSeconds=" + seconds,
                                      "writeImgFromLevel=1", "writeVsiFromLevel=0",
                                      "bouncesDiffuse=-1"};
    plain.insert(plain.end(), common.begin(), common.end());
    EXPECT_EQ(optionTexts(beautyPassOptions(beauty)), plain);

    const vessa_sdk::Node dev = scene.createNode("beautyPassDev");
    // The inputs carry values that show where they end up: importanceDepth 3 becomes
    // depthImportanceContribution, radianceDepth 7 becomes depthRadianceContribution. roulette is
    // divided by 100, so 40 gives a bias of 0.4, and the guiding group fills the last three
    // entries.
    const std::vector<std::string> devTexts = {"endingMode=targetNoiseOrLevel",
                                               "renderLevel=12",
                                               "renderSeconds=" + seconds,
                                               "writeImgFromLevel=1",
                                               "writeVsiFromLevel=0",
                                               "caustics=none",
                                               "causticsComplexity=2",
                                               "bouncesDiffuse=4",
                                               "bouncesSpecular=8",
                                               "rimoMode=tree",
                                               "maxPathDepth=8",
                                               std::string("roulette.bias=") + String(0.4).buf(),
                                               "treeModeMaxDepth=6",
                                               "disableMis=true",
                                               "uniqueUnion=true",
                                               "depthImportanceContribution=3",
                                               "depthRadianceContribution=7",
                                               "includeRenderInfo=true",
                                               "keepOutputFiles=false",
                                               "directionalGuiding=on",
                                               "dlGuiding=off",
                                               "rrGuiding=auto"};
    EXPECT_EQ(optionTexts(beautyPassOptions(dev)), devTexts);

    const vessa_sdk::Node dev2 = scene.createNode("beautyPassDev2");
    // For "ptmis" the whole list of the built-in pass comes first and the pass's own values follow
    // as a second block. disableMis thus appears as false and then as true, and uniqueUnion=false
    // appears twice, since an existing input is written even if it repeats the value.
    std::vector<std::string> dev2Texts = plain;
    for (const char* extra : {"rimoMode=ptmis", "disableMis=true", "uniqueUnion=false",
                              "depthImportanceContribution=9", "depthRadianceContribution=8"})
        dev2Texts.push_back(extra);
    EXPECT_EQ(optionTexts(beautyPassOptions(dev2)), dev2Texts);
}

struct ValueCase {
    const char* input;
    double value;
    const char* key;
    std::string expected;
};

TEST_F(SolverSync, OptionValuesAreConvertedAndClamped) {
    const vessa_sdk::Node dev = scene.createNode("beautyPassDev");
    // A timeLimit of 0.0001 is too small to switch the ending mode, while 0.001 does and gives
    // 0.001 * 60 = 0.06 seconds. A roulette of 150 would be a bias of 1.5 and stops at 1; -5 would
    // be -0.05 and stops at 0.
    const ValueCase cases[] = {
        {"timeLimit", 0.0001, "endingMode", "targetNoiseOrLevel"},
        {"timeLimit", 0.001, "endingMode", "timeLimit"},
        {"timeLimit", 0.001, "renderSeconds", String(0.001 * 60).buf()},
        {"roulette", 150, "roulette.bias", String(1.0).buf()},
        {"roulette", -5, "roulette.bias", String(0.0).buf()},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.value));
        dev.input(c.input) = c.value;
        std::string last;
        // There is no break, so a later option with the same key replaces an earlier one. A
        // missing key leaves the text empty, which matches no row.
        for (const SolverOption& option : beautyPassOptions(dev))
            if (option.key == c.key) last = option.value.buf();
        EXPECT_EQ(last, c.expected);
    }
}

TEST_F(SolverSync, TheVaskSolverRendersBidirectionalThenUnidirectional) {
    beauty.input("solver") = "vask";
    std::vector<std::string> modes;
    for (const SolverOption& option : beautyPassOptions(beauty))
        if (option.key == "rimoMode") modes.push_back(option.value.buf());
    EXPECT_EQ(modes, (std::vector<std::string>{"bpt", "ptmis"}));
}

// Appends one option at a time and records the capacity after each, so every step of the growth is
// judged and not just the final size.
TEST(SolverOptionsGrowth, CapacitiesFollowTheByteRule) {
    constexpr uint64 kAppends = 100000;
    qm::testing::TempFolder folder;
    qm::testing::BinaryWriter out(folder / "growth.bin");
    // The header gives the script the element size, which a rule in bytes needs, and the number of
    // records that follow.
    out.put(uint64(sizeof(SolverOption))).put(kAppends);
    SolverOptions options;
    for (uint64 i = 0; i < kAppends; ++i) {
        options.append({vessa_sdk::Node(), String("k"), String("v")});
        out.put(options.capacity());
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_CORE_VESSA_TESTDATA, "options_growth_oracle.py",
                                     folder / "growth.bin"),
              0);
}

// ---- Which solver a pass gets ----

struct ChoiceCase {
    // Becomes the suffix of the test's name, so it must be unique among the cases and hold just
    // letters, digits or underscores.
    const char* name;
    const char* type;
    const char* solver;
    // Empty leaves the input of the pass as its type defines it.
    const char* engineMode;
    // The kind named in log.made; empty expects no solver and a failed sync.
    const char* made;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChoiceCase.
void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.name;
}

struct SolverChoice : SolverSync, ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(SolverChoice, OneSolverKindPerPass) {
    const ChoiceCase& c = GetParam();
    const vessa_sdk::Node pass = scene.createNode(c.type);
    pass.input("solver") = c.solver;
    if (*c.engineMode) pass.input("engineMode") = c.engineMode;
    bool synced = false;
    logOf([&] { synced = syncWith(pass); });
    const std::vector<std::string> made = log.read(log.made);
    EXPECT_EQ(synced, *c.made != 0);
    if (*c.made) {
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0], std::string(c.made) + " " + pass.name().buf());
    } else {
        EXPECT_TRUE(made.empty());
    }
}

// "vask" and "pendra" share a kind because solverKindOf sends both to Rimo, which is logged as
// "pendra". The quintar row is refused for its engine mode although its solver text alone would be
// accepted; the engine mode "tree" does not change the kind.
INSTANTIATE_TEST_SUITE_P(
    Vessa, SolverChoice,
    ::testing::Values(ChoiceCase{"korvel", "beautyPass", "korvel", "", "korvel"},
                      ChoiceCase{"pendra", "beautyPass", "pendra", "", "pendra"},
                      ChoiceCase{"vask", "beautyPass", "vask", "", "pendra"},
                      ChoiceCase{"lorvanth", "beautyPass", "lorvanth", "", ""},
                      ChoiceCase{"quintar", "beautyPassDev2", "pendra", "quintar", ""},
                      ChoiceCase{"dev", "beautyPassDev", "pendra", "tree", "pendra"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// Covers two ways to fail: a scene with just an albedo pass syncs to an empty solver list, and a
// scene without passes stops earlier with its own error.
TEST_F(SolverSync, AnExtraPassAloneGetsNoSolver) {
    settings.input("beautyPass") = vessa_sdk::Node();
    addExtraPass("albedoPass");
    ASSERT_TRUE(core->context()->setSdkScene(scene));
    EXPECT_FALSE(core->syncSolvers());
    settings.input("extraPasses").clearInputs();
    ASSERT_TRUE(core->context()->setSdkScene(scene));
    const std::string logged = logOf([&] { EXPECT_FALSE(core->syncSolvers()); });
    EXPECT_NE(logged.find("There are no render passes."), std::string::npos) << logged;
}

TEST_F(SolverSync, InteractiveRendersOnlyTheFirstBeautyPass) {
    addExtraPass("beautyPass");
    addExtraPass("albedoPass");
    core->enableInteractive();
    ASSERT_TRUE(core->context()->setSdkScene(scene));
    std::string logged = logOf([&] { EXPECT_TRUE(core->syncSolvers()); });
    // The loop ends at the first beauty pass, so the count stays at 1, while the warning needs 2.
    EXPECT_EQ(logged.find("more than one beauty"), std::string::npos);
    EXPECT_EQ(core->solverCount(), 1u);
    EXPECT_EQ(log.read(log.made),
              std::vector<std::string>{"korvel ipr " + std::string(beauty.name().buf())});
    EXPECT_TRUE(core->beautySolver()->interactive);

    // With just an albedo pass left, the interactive loop skips it, the count stays 0, and the
    // sync logs the error and returns false.
    settings.input("beautyPass") = vessa_sdk::Node();
    settings.input("extraPasses").clearInputs();
    addExtraPass("albedoPass");
    ASSERT_TRUE(core->context()->setSdkScene(scene));
    logged = logOf([&] { EXPECT_FALSE(core->syncSolvers()); });
    EXPECT_NE(logged.find("IPR requires at least one beauty pass."), std::string::npos) << logged;
}

TEST_F(SolverSync, ASecondSyncReusesTheSolversAndAModeSwitchRemakesThem) {
    addExtraPass("beautyPass");
    ASSERT_TRUE(core->context()->setSdkScene(scene));
    // Subscribed before a solver exists, so the observer reaches the solvers through createSolver.
    core->subscribe(&observer);
    logOf([&] { EXPECT_TRUE(core->syncSolvers()); });
    SolverOld* first = core->beautySolver();
    logOf([&] { EXPECT_TRUE(core->syncSolvers()); });
    EXPECT_EQ(core->beautySolver(), first);
    // The second sync subscribes the observer again, and the solver's list must still hold it
    // once.
    EXPECT_EQ(first->observers.count(), 1u);
    EXPECT_EQ(log.read(log.made).size(), 2u);
    // On and off again ends in the starting mode, yet setInteractive has marked a change, so both
    // solvers are made anew: 2 + 2 = 4.
    core->enableInteractive();
    core->disableInteractive();
    logOf([&] { EXPECT_TRUE(core->syncSolvers()); });
    EXPECT_EQ(log.read(log.made).size(), 4u);
    EXPECT_FALSE(core->beautySolver()->interactive);
}

// createSolver is called directly here, as syncSolvers looks solvers up by pass and so does not
// offer one to another pass.
TEST_F(SolverSync, ReinitialisingAnotherPassesSolverIsRefused) {
    const std::shared_ptr<SolverOld> existing = core->createSolver(beauty, nullptr);
    ASSERT_TRUE(existing);
    const vessa_sdk::Node other = scene.createNode("beautyPass");
    std::shared_ptr<SolverOld> result;
    const std::string logged = logOf([&] { result = core->createSolver(other, existing); });
    EXPECT_EQ(result, existing);
    EXPECT_NE(logged.find("Attempt to re-initialize solver for pass"), std::string::npos);
}

}  // namespace
}  // namespace qm::vessa::testing
