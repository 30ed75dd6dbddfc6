#include "nodes/spectral/ior_xml.h"

#include <tinyxml2.h>

#include <string_view>

#include "corelib/log.h"
#include "nodes/framework/xml_helpers.h"
#include "nodes/spectral/spectral_text.h"

namespace qm::vessa_sdk::nodes {

namespace {

using ull = unsigned long long;

constexpr double kNanometresPerMetre = 1e9;
// k = α λ / (4π) with λ in metres, here applied to λ in nanometres: 1e-9 / (4π).
constexpr double kExtinctionPerAbsorptionNanometre = 7.957747154594768e-11;
constexpr uint64 kFewestAbsorptionValues = 5;

const char* const kAbsorptionGridPaths[] = {
    "scenedata.medium.basic.absorption_coefficient_spectrum.regular_tabulated",
    "scenedata.medium.basic.absorption_coefficient.constant.regular_tabulated",
};

// The parts of `text` between blanks and line feeds, empty ones left out.
template <class Visit>
void forEachValue(const String& text, Visit&& visit) {
    forEachLine(text, [&](std::string_view line) { forEachPart(line, ' ', visit); });
}

const tinyxml2::XMLElement* childOf(const tinyxml2::XMLElement* element, const char* name) {
    return element ? element->FirstChildElement(name) : nullptr;
}

// Fills both curves from the absorption grid `grid`; every failure is logged.
bool readMedium(const tinyxml2::XMLDocument& doc, const tinyxml2::XMLElement* grid,
                ComplexIorInfo& record) {
    record.resetData();
    double ior = 0.0, start = 0.0, end = 0.0;
    if (!readXmlDouble(&doc, "scenedata.medium.basic.ior", &ior)) {
        logError("Failed to find/parse ior.");
        return false;
    }
    if (!readXmlDouble(grid, "start_wavelength", &start)) {
        logError("Failed to find/parse start_wavelength.");
        return false;
    }
    if (!readXmlDouble(grid, "end_wavelength", &end)) {
        logError("Failed to find/parse end_wavelength.");
        return false;
    }
    String text;
    if (!xmlElementText(childOf(grid, "values"), text)) {
        logError("Failed to find absorption values.");
        return false;
    }
    uint64 count = 0;
    forEachValue(text, [&](std::string_view) { ++count; });
    if (count == 0) {
        logError("Failed to parse absorption values.");
        return false;
    }
    if (count < kFewestAbsorptionValues) {
        logError("Need at least 5 absorption values (found %llu)", ull(count));
        return false;
    }
    uint64 declared = 0;
    if (!xmlElementUInt(childOf(grid, "num_values"), declared)) declared = count;
    if (declared != count) {
        logError("Expected %llu absorption values, found %llu.", ull(declared), ull(count));
        return false;
    }
    // The divisor is the count, not one less: the last sample lies a step short of the end.
    const double step = (end - start) / double(count);
    uint64 i = 0;
    bool parsed = true;
    forEachValue(text, [&](std::string_view part) {
        if (!parsed) return;
        double absorption = 0.0;
        if (!parseDecimal(part, absorption)) {
            logError("Failed to parse absorption value %llu: %s", ull(i), textOf(part).buf());
            parsed = false;
            return;
        }
        const double wavelength = (double(i) * step + start) * kNanometresPerMetre;
        record.iorN.push_back(math::Vec2d(wavelength, ior));
        record.iorK.push_back(
            math::Vec2d(wavelength, wavelength * absorption * kExtinctionPerAbsorptionNanometre));
        ++i;
    });
    return parsed;
}

// The three grids of a specular surface; each is read even when an earlier one failed.
bool readMaterial(const tinyxml2::XMLElement* specular, ComplexIorInfo& record) {
    record.resetData();
    const bool external = TabulatedCoefficients::readXml(
        childOf(specular, "tabulated_external_reflection_coefficient"), record.externalReflection);
    const bool internal = TabulatedCoefficients::readXml(
        childOf(specular, "tabulated_internal_reflection_coefficient"), record.internalReflection);
    const bool transmitted = TabulatedCoefficients::readXml(
        childOf(specular, "tabulated_transmission_coefficient"), record.transmission);
    return external && internal && transmitted;
}

}  // namespace

bool TabulatedCoefficients::readXml(const tinyxml2::XMLElement* element,
                                    TabulatedCoefficients& table) {
    table.clear();
    if (!element) return false;
    table.hasStart = xmlElementDouble(childOf(element, "start_wavelength"), &table.startWavelength);
    table.hasEnd = xmlElementDouble(childOf(element, "end_wavelength"), &table.endWavelength);
    table.hasRows = xmlElementUInt(childOf(element, "num_rows"), table.rows);
    table.hasColumns = xmlElementUInt(childOf(element, "num_columns"), table.columns);
    table.hasValues = xmlElementText(childOf(element, "values"), table.valuesText);
    return table.hasValues && table.parseValues();
}

bool TabulatedCoefficients::parseValues() {
    valid = false;
    error = String();
    pairs.clear_keeping_block();
    if (!hasValues) {
        error = "invalid <values> data.";
        return false;
    }
    uint64 rowsFound = 0;
    forEachLine(valuesText, [&](std::string_view) { ++rowsFound; });
    if (rowsFound == 0) {
        error = "invalid <values> data.";
        return false;
    }
    if (hasRows && rows != rowsFound) {
        error =
            String::format("Mismatch between num_rows and <values> data: expected %llu, found %llu",
                           ull(rows), ull(rowsFound));
        return false;
    }
    rows = rowsFound;
    if (rows < 2) {
        error = "need at least 2 rows <values> data.";
        return false;
    }
    // One walk counts every row's parts and reads the values. A count that does not match is
    // the error whatever value failed before it, so after a value fails the walk only counts;
    // the pairs then hold the values before the one that failed.
    const double start = startWavelength * kNanometresPerMetre;
    const double end = endWavelength * kNanometresPerMetre;
    // Every value takes at least a byte and a separator: the room never outgrows the text.
    const uint64 mostValues = valuesText.len() / 2 + 1;
    String parseError;
    uint64 row = 0;
    forEachLine(valuesText, [&](std::string_view line) {
        if (!error.isEmpty()) return;
        // The first row lies at the start wavelength, the last at the end wavelength.
        const double t = double(row) / double(rows - 1);
        const double wavelength = start * (1.0 - t) + end * t;
        uint64 found = 0;
        forEachPart(line, ' ', [&](std::string_view part) {
            if (parseError.isEmpty()) {
                double value = 0.0;
                if (parseDecimal(part, value))
                    pairs.push_back(math::Vec2d(wavelength, value));
                else
                    parseError = String::format("Unable to parse <values> element %llu,%llu: %s",
                                                ull(found), ull(row), textOf(part).buf());
            }
            ++found;
        });
        if (!hasColumns && row == 0) columns = found;
        if (row == 0 && columns != 0)
            pairs.reserve(rows <= mostValues / columns ? rows * columns : mostValues);
        if (found != columns) {
            error = String::format(
                hasColumns ? "Mismatch between num_columns and <values> data at row %llu: "
                             "expected %llu, found %llu"
                           : "Mismatch in column counts for <values> data at row %llu: "
                             "expected %llu, found %llu",
                ull(row), ull(columns), ull(found));
            pairs.clear();
        }
        ++row;
    });
    if (error.isEmpty()) error = parseError;
    if (!error.isEmpty()) return false;
    valid = true;
    return true;
}

bool parseIorXml(String text, ComplexIorInfo& record) {
    record.resetData();
    // Line breaks inside element text separate rows; a document of its own keeps the setting
    // from reaching any other parse.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    // What the parser built is searched even when it stopped at an error.
    doc.Parse(text.buf(), text.len());
    for (const char* path : kAbsorptionGridPaths) {
        if (const tinyxml2::XMLElement* grid = findXmlElement(&doc, path))
            return readMedium(doc, grid, record);
    }
    const tinyxml2::XMLElement* specular = findXmlElement(&doc, "scenedata.material.specular");
    return specular && readMaterial(specular, record);
}

bool loadIorXmlFile(qm::Path path, ComplexIorInfo& record) {
    record.resetData();
    String text;
    return readSpectralTextFile(path, text) && parseIorXml(text, record);
}

}  // namespace qm::vessa_sdk::nodes
