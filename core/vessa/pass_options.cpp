#include "core/vessa/pass_options.h"

#include <algorithm>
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

// The pass's inputs as option text; none when the pass lacks the input, so that the solver keeps
// its own default rather than a neutral value it would refuse.
std::optional<String> text(const vessa_sdk::Node& pass, const char* name) {
    const vessa_sdk::Input input = inputOf(pass, name);
    return input ? std::optional(input.asString()) : std::nullopt;
}
std::optional<String> uintText(const vessa_sdk::Node& pass, const char* name, uint64 add = 0) {
    const vessa_sdk::Input input = inputOf(pass, name);
    return input ? std::optional(String(input.asUInt() + add)) : std::nullopt;
}
std::optional<String> intText(const vessa_sdk::Node& pass, const char* name) {
    const vessa_sdk::Input input = inputOf(pass, name);
    return input ? std::optional(String(input.asInt())) : std::nullopt;
}
std::optional<String> boolText(const vessa_sdk::Node& pass, const char* name) {
    const vessa_sdk::Input input = inputOf(pass, name);
    return input ? std::optional(String(input.asBool())) : std::nullopt;
}
std::optional<String> guidingText(const vessa_sdk::Node& pass, const char* member) {
    const vessa_sdk::Input guiding = inputOf(pass, "guiding", vessa_sdk::AttrType_Object);
    return guiding ? std::optional(guiding.input(member).asString()) : std::nullopt;
}
std::optional<String> rouletteText(const vessa_sdk::Node& pass) {
    const vessa_sdk::Input input = inputOf(pass, "roulette");
    return input ? std::optional(String(std::clamp(input.asReal() * 0.01, 0.0, 1.0)))
                 : std::nullopt;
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
    add("endingMode", seconds > kTimedSeconds ? "timeLimit" : "targetNoiseOrLevel");
    add("renderLevel", uintText(pass, "targetLevel"));
    add("renderSeconds",
        inputOf(pass, "timeLimit") ? std::optional(String(seconds)) : std::nullopt);
    add("writeImgFromLevel", intText(pass, "saveImage"));
    add("writeVsiFromLevel", intText(pass, "saveVsi"));
    add("caustics", text(pass, "caustics"));
    add("causticsComplexity", uintText(pass, "causticsComplexity"));
    add("bouncesDiffuse", intText(pass, "bouncesDiffuse"));
    add("bouncesSpecular", intText(pass, "bouncesSpecular"));

    const String type = pass.type();
    if (type == "beautyPassDev") {
        add("rimoMode", choice.engineMode);
        add("maxPathDepth", uintText(pass, "indirectBounces", 3));
        add("roulette.bias", rouletteText(pass));
        add("treeModeMaxDepth", uintText(pass, "treeModeMaxDepth"));
        add("disableMis", boolText(pass, "disableMis"));
        add("uniqueUnion", boolText(pass, "uniqueUnion"));
        add("depthImportanceContribution", uintText(pass, "importanceDepth"));
        add("depthRadianceContribution", uintText(pass, "radianceDepth"));
        add("includeRenderInfo", boolText(pass, "includeRenderInfo"));
        add("keepOutputFiles", boolText(pass, "keepOutputFiles"));
        add("directionalGuiding", guidingText(pass, "directionalLights"));
        add("dlGuiding", guidingText(pass, "directLighting"));
        add("rrGuiding", guidingText(pass, "russianRoulette"));
        return options;
    }
    add("rimoMode", "bpt");
    if (choice.solver == "vask") add("rimoMode", "ptmis");
    add("maxPathDepth", "128");
    add("treeModeMaxDepth", "2");
    add("disableMis", "false");
    add("uniqueUnion", "false");
    add("depthImportanceContribution", "2");
    add("depthRadianceContribution", "1");
    add("includeRenderInfo", "false");
    add("keepOutputFiles", "false");
    if (type == "beautyPassDev2") {
        add("rimoMode", choice.engineMode);
        add("disableMis", boolText(pass, "disableMis"));
        add("uniqueUnion", boolText(pass, "uniqueUnion"));
        add("depthImportanceContribution", uintText(pass, "importanceDepth"));
        add("depthRadianceContribution", uintText(pass, "radianceDepth"));
    }
    return options;
}

}  // namespace qm::vessa
