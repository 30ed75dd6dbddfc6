/*
 * Turns parsed JSON into typed attribute values and descriptive texts, reporting bad input through
 * vnfError. The caller sets the target's tag first, since that tag alone selects which JSON kinds
 * are accepted and how the payload is written. Vector types share one path that gathers four
 * components, rescales colours where needed and stores as many as the type holds. Places are
 * passed as callables and evaluated only when a message needs them.
 */
#include "sdk/defs/vnf_stages.h"
#include "sdk/values/attr_info.h"

// The typed JSON value of inputs and outputs, the language-text objects of labels and help, and
// the keys that describe inputs and outputs alike.
namespace qm::vessa_sdk::impl {

namespace {

// Channels above 1 mean the colour is written in 0..255.
constexpr double kByteScale = 0.00392156862745098;

// The components of a vector value: one number for all, or the members "r", "g", "b", "a" or
// "x", "y", "z", "w". False when the value is neither.
bool readComponents(const VnfJson& value, double (&out)[4], bool& alphaGiven) {
    // A lone number also counts as a given alpha, so 255 for a colour ends up as 1 in all four
    // components.
    if (value.is_number()) {
        const double d = value.is_number_float() ? value.get<double>() : double(value.get<int64>());
        for (double& component : out) component = d;
        alphaGiven = true;
        return true;
    }
    const char* const rgba[] = {"r", "g", "b", "a"};
    const char* const xyzw[] = {"x", "y", "z", "w"};
    const double fallbacks[] = {0, 0, 0, 1};
    double probe = 0;
    // The first member picks the naming: a numeric "r" selects r, g, b, a, otherwise a numeric "x"
    // is required. {"r": 1} reads as 1, 0, 0, 1, while {"g": 1} is rejected.
    const bool colour = vnfNumberMember(value, "r", probe, 0);
    if (!colour && !vnfNumberMember(value, "x", probe, 0)) return false;
    // Each pass overwrites alphaGiven, so the last one, for "a" or "w", decides it.
    for (int i = 0; i < 4; ++i)
        alphaGiven =
            vnfNumberMember(value, colour ? rgba[i] : xyzw[i], out[i], colour ? fallbacks[i] : 0.0);
    return true;
}

bool expected(const char* what, const VnfPlace& where, const VnfJson& value) {
    return vnfError(
        String::format("expected %s at %s, found %s", what, where().buf(), jsonKind(value).buf()));
}

// For a colour, one component above 1 rescales the whole value: {"r": 255, "g": 51, "b": 0}
// becomes about 1, 0.2, 0 with alpha left at 1. An alpha that was given is scaled with the rest.
bool readVector(Value& target, const VnfPlace& where, const VnfJson& value) {
    double components[4] = {};
    bool alphaGiven = false;
    if (!readComponents(value, components, alphaGiven)) return expected("vector", where, value);
    if (target.tag == AttrType_Rgba) {
        bool bytes = false;
        for (double component : components) bytes = bytes || component > 1.0;
        // The fallback alpha of 1 is opaque on either scale.
        if (bytes)
            for (int i = 0; i < (alphaGiven ? 4 : 3); ++i) components[i] *= kByteScale;
    }
    // Components beyond the type's count are dropped without a message.
    for (int i = 0; i < componentCount(target.tag); ++i) target.setComponent(i, components[i]);
    return true;
}

}  // namespace

// The fallback is stored before any check, so out is set even when the result is false: not an
// object, no such member, or not a number.
bool vnfNumberMember(const VnfJson& object, const char* name, double& out, double fallback) {
    out = fallback;
    if (!object.is_object()) return false;
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number()) return false;
    out = found->get<double>();
    return true;
}

bool parseVnfValue(Value& target, const VnfPlace& where, const VnfJson& value) {
    switch (target.tag) {
        case AttrType_Bool:
            if (!value.is_boolean()) return expected("boolean", where, value);
            target.payload[0] = value.get<bool>() ? 1 : 0;
            return true;
        case AttrType_Int:
            // Unsigned numbers pass this test too, so 5 suits both integer types, -5 only this
            // one, and 5.0 neither.
            if (!value.is_number_integer()) return expected("(u)int", where, value);
            target.payload[0] = uint64(value.get<int64>());
            return true;
        case AttrType_UInt:
            if (!value.is_number_unsigned()) return expected("uint", where, value);
            target.payload[0] = value.get<uint64>();
            return true;
        case AttrType_Real:
            if (!value.is_number()) return expected("number", where, value);
            target.setComponent(0, value.get<double>());
            return true;
        case AttrType_String:
            if (!value.is_string()) return expected("string", where, value);
            target.setString(jsonText(value));
            return true;
        case AttrType_Vec2:
        case AttrType_Vec3:
        case AttrType_Vec4:
        case AttrType_Pos2:
        case AttrType_Pos3:
        case AttrType_Quat:
        case AttrType_Rgba:
            return readVector(target, where, value);
        case AttrType_Null:
        case AttrType_Mat3:
        case AttrType_Mat4:
        case AttrType_Node:
        case AttrType_Buffer:
        case AttrType_Array:
        case AttrType_Object:
            // Only a warning: the target keeps its value and reading goes on.
            vnfWarning(String::format("'value' element not supported for '%s' input type [%s]",
                                      attrTypeName(target.tag), where().buf()));
            return true;
        default:
            return true;
    }
}

// Texts reach the store one by one, so those ahead of a non-string entry are already stored when
// this returns false. An empty object succeeds and stores nothing.
bool parseVnfTexts(const VnfJson& value, const VnfTextStore& store) {
    if (!value.is_object()) return false;
    for (const auto& [language, text] : value.items()) {
        if (!text.is_string()) return false;
        store(language == "en" ? vnfEnglish() : String(language.c_str(), language.size()),
              jsonText(text));
    }
    return true;
}

bool isVnfDescriptionKey(std::string_view key) {
    return key == "units" || key == "label" || key == "help";
}

// Expects a key that isVnfDescriptionKey accepts: whatever is neither "units" nor "label" is
// handled as help.
bool parseVnfDescriptionKey(AttrInfo* info, const VnfPlace& where, const std::string& key,
                            const VnfJson& value) {
    if (std::string_view(key) == "units") {
        if (!value.is_string())
            return vnfError(String::format("expected string at %s.%s, found %s", where().buf(),
                                           key.c_str(), jsonKind(value).buf()));
        info->setUnits(jsonText(value));
        return true;
    }
    const bool label = std::string_view(key) == "label";
    const bool read = parseVnfTexts(value, [&](const String& language, const String& text) {
        label ? info->setLabel(text, language) : info->setHelp(text, language);
    });
    return read || vnfError(String::format("failed to parse %s.%s", where().buf(), key.c_str()));
}

}  // namespace qm::vessa_sdk::impl
