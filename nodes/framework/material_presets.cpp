/*
 * Looks up preset colours and gem presets by name. The colours stand in a plain table that the
 * first lookup copies into a hash map, which later lookups search. Neither lookup reports an
 * unknown name: one gives grey, the other a default GemPreset.
 */
#include "nodes/framework/material_presets.h"

#include <iterator>

namespace qm::vessa_sdk::nodes {

namespace {

struct PresetColor {
    const char* name;
    math::Rgba color;
};

// Defined above the table because its rows copy these two values when they are initialised.
const math::Rgba kGrey(0.5, 0.5, 0.5, 1.0);
const math::Rgba kDark(0.3, 0.3, 0.3, 1.0);

const PresetColor kPresetColors[] = {
    {"aluminum", {0.93, 0.947, 0.973, 1}},
    {"brass", {0.965, 0.784, 0.309, 1}},
    {"copper", {0.991, 0.651, 0.418, 1}},
    {"gold", {0.982, 0.624, 0.227, 1}},
    {"iron", {0.509, 0.479, 0.462, 1}},
    {"lead", {0.61, 0.617, 0.624, 1}},
    {"mercury", {0.784, 0.776, 0.768, 1}},
    {"platinum", {0.708, 0.644, 0.571, 1}},
    {"silver", {0.922, 0.922, 0.913, 1}},
    {"titanium", {0.658, 0.61, 0.546, 1}},
    {"soda_lime_green", {0.78, 0.82, 0.82, 1}},
    {"soda_lime_bronze", {0.73, 0.44, 0.1, 1}},
    {"bk7", kGrey},
    {"baf10", kGrey},
    {"soda_lime_clear", kGrey},
    {"soda_lime_grey", kGrey},
    {"water", kGrey},
    {"acetone", kGrey},
    {"benzene", kGrey},
    {"cellulose", kGrey},
    {"styreneAcrylic", kGrey},
    {"cycloOlefinA", kGrey},
    {"pmma", kGrey},
    {"polycarbonate", kGrey},
    {"polystyrene", kGrey},
    {"pvp", kGrey},
    {"cycloOlefinB", kGrey},
    {"diamond", kGrey},
    {"germanium", kGrey},
    {"ice", kGrey},
    {"quartz", kGrey},
    {"salt", kGrey},
    {"sapphire", kGrey},
    {"silicon", kGrey},
    {"acetylene", kDark},
    {"diesel", kDark},
    {"propane", kDark},
};
// Catches a row lost or added by accident, though not a name listed twice.
static_assert(std::size(kPresetColors) == 37);

// Built once, on first use, and only read afterwards.
const ds::HashMap<String, math::Rgba>& presetColors() {
    static const ds::HashMap<String, math::Rgba> colors = [] {
        ds::HashMap<String, math::Rgba> made;
        for (const PresetColor& preset : kPresetColors) made.set(String(preset.name), preset.color);
        return made;
    }();
    return colors;
}

}  // namespace

// An unknown name gives the same 0.5 grey as listed names such as "water", so a caller can't tell
// them apart.
math::Rgba& complexIorPresetColor(math::Rgba& out, String name) {
    const auto* entry = presetColors().find(name);
    out = entry ? entry->value : kGrey;
    return out;
}

// The reference points into `presets`, or to a static default for an unknown name, so `presets`
// must outlive its use.
const GemPreset& gemPreset(const GemPresets& presets, const String& name) {
    static const GemPreset missing;
    const auto* entry = presets.find(name);
    return entry ? entry->value : missing;
}

}  // namespace qm::vessa_sdk::nodes
