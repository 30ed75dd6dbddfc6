#include "nodes/spectral/spd_text.h"

#include "nodes/spectral/spectral_text.h"

namespace qm::vessa_sdk::nodes {

namespace {

const char* const kDefaultQuantity = "radiance";

void resetCurve(Spectrum& out, String& quantity) {
    quantity = kDefaultQuantity;
    out.clear();
}

}  // namespace

bool parseSpdText(String text, Spectrum& out, String& quantity) {
    resetCurve(out, quantity);
    // Data sheets are exported as comma- or semicolon-separated tables as often as blank-separated
    // ones; a decimal comma ("400,5;0,7") then gives four parts and the line is skipped.
    const String blanked = text.replace('\t', ' ').replace(',', ' ').replace(';', ' ');
    for (const String& line : blanked.split('\n', true)) {
        const StringVector parts = blankSeparatedParts(line);
        if (parts.size() != 2) continue;
        if (parts[0] == "wl") {
            quantity = parts[1];
            continue;
        }
        double pair[2];
        if (parseNumbers(parts, pair)) out.push_back(math::Vec2d(pair[0], pair[1]));
    }
    return !out.empty();
}

bool loadSpdFile(qm::Path path, Spectrum& out, String& quantity) {
    resetCurve(out, quantity);
    String text;
    return readSpectralTextFile(path, text) && parseSpdText(text, out, quantity);
}

}  // namespace qm::vessa_sdk::nodes
