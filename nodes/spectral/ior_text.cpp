#include "nodes/spectral/ior_text.h"

#include "nodes/spectral/spectral_text.h"

namespace qm::vessa_sdk::nodes {

namespace {

constexpr double kNanometresPerMicrometre = 1000.0;

// Rows of two numbers go to the curve the last "wl n" or "wl k" header chose; rows before the
// first header have no curve. The headers are matched exactly, so "WL N" starts nothing.
void readSections(const StringVector& lines, ComplexIorInfo& record) {
    Spectrum* target = nullptr;
    for (const String& line : lines) {
        const StringVector parts = blankSeparatedParts(line);
        if (parts.size() != 2) continue;
        if (parts[0] == "wl" && (parts[1] == "n" || parts[1] == "k")) {
            target = parts[1] == "n" ? &record.iorN : &record.iorK;
            continue;
        }
        double row[2];
        if (target && parseNumbers(parts, row))
            target->push_back(math::Vec2d(row[0] * kNanometresPerMicrometre, row[1]));
    }
}

// Every row of three numbers after the first line that holds "DATA:" gives an n and a k pair.
void readDataBlock(const StringVector& lines, ComplexIorInfo& record) {
    uint64 row = 0;
    while (row < lines.size() && !lines[row].trim().contains("DATA:", true)) ++row;
    for (++row; row < lines.size(); ++row) {
        const StringVector parts = blankSeparatedParts(lines[row]);
        double numbers[3];
        if (parts.size() != 3 || !parseNumbers(parts, numbers)) continue;
        const double wavelength = numbers[0] * kNanometresPerMicrometre;
        record.iorN.push_back(math::Vec2d(wavelength, numbers[1]));
        record.iorK.push_back(math::Vec2d(wavelength, numbers[2]));
    }
}

}  // namespace

bool parseIorText(String text, ComplexIorInfo& record) {
    record.resetData();
    const String blanked = text.replace('\t', ' ');
    const StringVector lines = blanked.split('\n', true);
    if (blanked.contains("wl n", true))
        readSections(lines, record);
    else if (blanked.contains("tabulated nk", true))
        readDataBlock(lines, record);
    return !record.iorN.empty() || !record.iorK.empty();
}

bool loadIorTextFile(qm::Path path, ComplexIorInfo& record) {
    record.resetData();
    String text;
    return readSpectralTextFile(path, text) && parseIorText(text, record);
}

}  // namespace qm::vessa_sdk::nodes
