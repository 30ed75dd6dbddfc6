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
    forEachLine(blanked, [&](std::string_view line) {
        const LineParts parts = blankSeparatedParts(line);
        if (parts.count != 2) return;
        if (parts.parts[0] == "wl") {
            quantity = textOf(parts.parts[1]);
            return;
        }
        double pair[2];
        if (parseNumbers(parts, 2, pair)) out.push_back(math::Vec2d(pair[0], pair[1]));
    });
    return !out.empty();
}

bool loadSpdFile(qm::Path path, Spectrum& out, String& quantity) {
    resetCurve(out, quantity);
    String text;
    return readSpectralTextFile(path, text) && parseSpdText(text, out, quantity);
}

}  // namespace qm::vessa_sdk::nodes
