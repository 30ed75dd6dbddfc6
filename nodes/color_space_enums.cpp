/*
 * Fills the value lists of colour-space inputs: five exported functions differ only in the first
 * entry they pass to one shared helper.
 */
#include "nodes/color_space_enums.h"

#include "sdk/api/color_config.h"

namespace {

// A null first means that the list has no extra choice. Values already in the list stay, and
// duplicates are not filtered out.
void appendColorSpaces(qm::StringVector* values, const char* first) {
    if (!values) return;
    if (first) values->push_back(first);
    for (const qm::String& name : qm::vessa_sdk::ColorConfig::colorSpaces())
        values->push_back(name);
}

}  // namespace

void ocioDisplay_colorSpace_enumValues(qm::StringVector* values) {
    appendColorSpaces(values, nullptr);
}

void optional_colorSpace_enumValues(qm::StringVector* values) {
    appendColorSpaces(values, "None");
}

void fileTexture_colorSpace_enumValues(qm::StringVector* values) {
    appendColorSpaces(values, "Auto");
}

void renderPass_colorSpace_enumValues(qm::StringVector* values) {
    appendColorSpaces(values, "Auto");
}

void settings_colorSpace_enumValues(qm::StringVector* values) {
    appendColorSpaces(values, nullptr);
}
