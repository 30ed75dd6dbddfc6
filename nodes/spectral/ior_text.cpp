#include "nodes/spectral/ior_text.h"

#include "nodes/spectral/spectral_text.h"

namespace qm::vessa_sdk::nodes {

namespace {

constexpr double kNanometresPerMicrometre = 1000.0;

// Rows of two numbers go to the curve the last "wl n" or "wl k" header chose; rows before the
// first header have no curve. The headers are matched exactly, so "WL N" starts nothing.
void readSections(const String& text, ComplexIorInfo& record) {
    Spectrum* target = nullptr;
    forEachLine(text, [&](std::string_view line) {
        const LineParts parts = blankSeparatedParts(line);
        if (parts.count != 2) return;
        if (parts.parts[0] == "wl" && (parts.parts[1] == "n" || parts.parts[1] == "k")) {
            target = parts.parts[1] == "n" ? &record.iorN : &record.iorK;
            return;
        }
        double row[2];
        if (target && parseNumbers(parts, 2, row))
            target->push_back(math::Vec2d(row[0] * kNanometresPerMicrometre, row[1]));
    });
}

// Every row of three numbers after the first line that holds "DATA:" gives an n and a k pair.
void readDataBlock(const String& text, ComplexIorInfo& record) {
    bool inBlock = false;
    forEachLine(text, [&](std::string_view line) {
        if (!inBlock) {
            inBlock = textOf(line).contains("DATA:", true);
            return;
        }
        const LineParts parts = blankSeparatedParts(line);
        double numbers[3];
        if (parts.count != 3 || !parseNumbers(parts, 3, numbers)) return;
        const double wavelength = numbers[0] * kNanometresPerMicrometre;
        record.iorN.push_back(math::Vec2d(wavelength, numbers[1]));
        record.iorK.push_back(math::Vec2d(wavelength, numbers[2]));
    });
}

}  // namespace

bool parseIorText(String text, ComplexIorInfo& record) {
    record.resetData();
    // Most texts hold no tab; they are read without a copy.
    const String blanked = text.contains('\t') ? text.replace('\t', ' ') : text;
    if (blanked.contains("wl n", true))
        readSections(blanked, record);
    else if (blanked.contains("tabulated nk", true))
        readDataBlock(blanked, record);
    return !record.iorN.empty() || !record.iorK.empty();
}

bool loadIorTextFile(qm::Path path, ComplexIorInfo& record) {
    record.resetData();
    String text;
    return readSpectralTextFile(path, text) && parseIorText(text, record);
}

}  // namespace qm::vessa_sdk::nodes
