#include "core/vessa/pass_options.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "sdk/api/input_handle.h"

namespace qm::vessa {

namespace {

// Above this many render seconds a pass ends at its time limit (the single-precision 0.01).
constexpr double kTimedSeconds = double(0.01f);

// The pass's input `name` with connections evaluated; an orphan (neutral values) when the pass
// lacks it.
vessa_sdk::Input inputOf(const vessa_sdk::Node& pass, const char* name,
                         vessa_sdk::AttrType type = vessa_sdk::AttrType_Null) {
    return pass && pass.hasInput(name, type) ? pass.input(name) : vessa_sdk::Input();
}

// How an option's value is read from its pass input.
enum class Read { Text, UInt, Int, Bool, GuidingMember };

// An option read from a pass input; left out when the pass lacks the input, so that the solver
// keeps its own default rather than a neutral value it would refuse.
struct FromInput {
    const char* key;
    const char* input;
    Read read;
};

constexpr FromInput kBeautyInputs[] = {
    {"renderLevel", "targetLevel", Read::UInt},
    {"writeImgFromLevel", "saveImage", Read::Int},
    {"writeVsiFromLevel", "saveVsi", Read::Int},
    {"caustics", "caustics", Read::Text},
    {"causticsComplexity", "causticsComplexity", Read::UInt},
    {"bouncesDiffuse", "bouncesDiffuse", Read::Int},
    {"bouncesSpecular", "bouncesSpecular", Read::Int},
};

// The developer passes' own inputs; the second developer type reads the four from "disableMis".
constexpr FromInput kDevInputs[] = {
    {"treeModeMaxDepth", "treeModeMaxDepth", Read::UInt},
    {"disableMis", "disableMis", Read::Bool},
    {"uniqueUnion", "uniqueUnion", Read::Bool},
    {"depthImportanceContribution", "importanceDepth", Read::UInt},
    {"depthRadianceContribution", "radianceDepth", Read::UInt},
    {"includeRenderInfo", "includeRenderInfo", Read::Bool},
    {"keepOutputFiles", "keepOutputFiles", Read::Bool},
    {"directionalGuiding", "directionalLights", Read::GuidingMember},
    {"dlGuiding", "directLighting", Read::GuidingMember},
    {"rrGuiding", "russianRoulette", Read::GuidingMember},
};
constexpr uint64 kDev2First = 1;
constexpr uint64 kDev2Count = 4;

// The fixed settings of the other beauty passes, after their "rimoMode".
constexpr const char* kFixedOptions[][2] = {
    {"maxPathDepth", "128"},
    {"treeModeMaxDepth", "2"},
    {"disableMis", "false"},
    {"uniqueUnion", "false"},
    {"depthImportanceContribution", "2"},
    {"depthRadianceContribution", "1"},
    {"includeRenderInfo", "false"},
    {"keepOutputFiles", "false"},
};

std::optional<String> readOption(const vessa_sdk::Node& pass, const FromInput& from) {
    if (from.read == Read::GuidingMember) {
        const vessa_sdk::Input guiding = inputOf(pass, "guiding", vessa_sdk::AttrType_Object);
        if (!guiding) return std::nullopt;
        return guiding.input(from.input).asString();
    }
    const vessa_sdk::Input input = inputOf(pass, from.input);
    if (!input) return std::nullopt;
    switch (from.read) {
        case Read::UInt:
            return String(input.asUInt());
        case Read::Int:
            return String(input.asInt());
        case Read::Bool:
            return String(input.asBool());
        default:
            return input.asString();
    }
}

// A real input read through `convert`; none when the pass lacks it.
template <class Convert>
std::optional<String> readReal(const vessa_sdk::Node& pass, const char* name, Convert convert) {
    const vessa_sdk::Input input = inputOf(pass, name);
    if (!input) return std::nullopt;
    return String(convert(input.asReal()));
}

}  // namespace

PassChoice readPassChoice(const vessa_sdk::Node& pass) {
    return {inputOf(pass, "engineMode", vessa_sdk::AttrType_String).asString(),
            inputOf(pass, "solver").asString()};
}

bool isBeautyPass(const vessa_sdk::Node& pass) {
    return pass && pass.isTypeOf("beautyPass");
}

SolverOptions beautyPassOptions(const vessa_sdk::Node& pass) {
    SolverOptions options;
    const auto add = [&](const char* key, std::optional<String> value) {
        if (value) options.append({vessa_sdk::Node(), String(key), std::move(*value)});
    };
    const PassChoice choice = readPassChoice(pass);
    const double seconds = inputOf(pass, "timeLimit").asReal() * 60.0;
    const auto addFrom = [&](const FromInput* first, uint64 count) {
        for (const FromInput* from = first; from != first + count; ++from)
            add(from->key, readOption(pass, *from));
    };
    add("endingMode", seconds > kTimedSeconds ? "timeLimit" : "targetNoiseOrLevel");
    add(kBeautyInputs[0].key, readOption(pass, kBeautyInputs[0]));
    add("renderSeconds", readReal(pass, "timeLimit", [](double minutes) { return minutes * 60; }));
    addFrom(kBeautyInputs + 1, std::size(kBeautyInputs) - 1);

    const String type = pass.type();
    if (type == "beautyPassDev") {
        add("rimoMode", choice.engineMode);
        if (const vessa_sdk::Input bounces = inputOf(pass, "indirectBounces"))
            add("maxPathDepth", String(bounces.asUInt() + 3));
        add("roulette.bias", readReal(pass, "roulette", [](double percent) {
                return std::clamp(percent * 0.01, 0.0, 1.0);
            }));
        addFrom(kDevInputs, std::size(kDevInputs));
        return options;
    }
    add("rimoMode", "bpt");
    if (choice.solver == "vask") add("rimoMode", "ptmis");
    for (const auto& [key, value] : kFixedOptions) add(key, value);
    if (type == "beautyPassDev2") {
        add("rimoMode", choice.engineMode);
        addFrom(kDevInputs + kDev2First, kDev2Count);
    }
    return options;
}

}  // namespace qm::vessa
