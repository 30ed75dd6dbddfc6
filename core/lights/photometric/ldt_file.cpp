/*
 * Reads a photometric file in which each line holds one field, so the order of the reads is the
 * file format itself. LineReader hands out the lines and separates two kinds of trouble: a missing
 * line ends the read with an error, while a line without a readable number only sets the warning.
 * The symmetry decides which planes have intensities in the file, and so how many values the final
 * table takes. Counts are checked before they size a list. Intensities are stored as written,
 * without the conversion factor.
 */
#include "core/lights/photometric/ldt_file.h"

#include <cctype>
#include <string>
#include <string_view>

#include "core/lights/photometric/photometric_text.h"

namespace qm::vessa {

namespace {

// A decimal line's leading number. Files written where the comma is the decimal mark say
// "12,5": a run of digits followed by a comma and a digit reads the comma as the point.
bool readDecimal(std::string_view line, float& value) {
    // For "12,5" the digits end at index 2, where a comma followed by a digit becomes a point,
    // giving 12.5. In "12, 5" a blank follows the comma, so the line is scanned unchanged.
    size_t first = 0;
    while (first < line.size() && std::isspace(static_cast<unsigned char>(line[first]))) ++first;
    size_t end = first;
    if (end < line.size() && (line[end] == '-' || line[end] == '+')) ++end;
    // Marks where the digits start, after any sign, so that a sign alone does not count as a run
    // of digits.
    const size_t digits = end;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    if (end > digits && end + 1 < line.size() && line[end] == ',' &&
        std::isdigit(static_cast<unsigned char>(line[end + 1]))) {
        // The line is a read-only view, so the point goes into a copy. The copy begins at the
        // first non-blank character, hence the index end - first.
        std::string pointed(line.substr(first));
        pointed[end - first] = '.';
        std::string_view text(pointed);
        return scanReal(text, value);
    }
    return scanReal(line, value);
}

// Reads the file's lines in order; the first missing line fails the read with its field's
// message.
class LineReader {
public:
    // Only references are kept: the text, the path and both message strings must outlive the
    // reader.
    LineReader(PhotometricText& text, const String& path, String& error, String& warning)
        : m_text(text), m_path(path), m_error(error), m_warning(warning) {}

    bool text(String& value, const char* message) {
        std::string_view line;
        if (!next(line, message)) return false;
        value = stringOf(line);
        return true;
    }
    bool integer(int32& value, const char* message) {
        std::string_view line;
        if (!next(line, message)) return false;
        // An unreadable number is still a success for the caller; only the warning tells of it. A
        // count left at 0 this way is then caught by the range check in read() where at least 1 is
        // required.
        if (!scanInteger(line, value)) unread();
        return true;
    }
    bool decimal(float& value, const char* message) {
        std::string_view line;
        if (!next(line, message)) return false;
        if (!readDecimal(line, value)) unread();
        return true;
    }
    // Returns false so that a caller can set the message and leave in one statement.
    bool fail(const char* message) {
        m_error = String(message) + m_path;
        return false;
    }

private:
    bool next(std::string_view& line, const char* message) {
        return m_text.nextLine(line) || fail(message);
    }
    // A line without a number leaves its field as it was.
    void unread() { m_warning = "Some values could not be read"; }

    PhotometricText& m_text;
    const String& m_path;
    String& m_error;
    String& m_warning;
};

// The planes a symmetry keeps, numbered from 1; false for an unknown symmetry.
bool keptPlanes(int32 symmetry, int32 planes, int32& first, int32& last) {
    // Traced for 24 planes: symmetry 0 keeps 1 to 24, 1 keeps plane 1 alone, 2 keeps 1 to 13, 3
    // keeps 19 to 31 and 4 keeps 1 to 7. The divisions drop any remainder.
    switch (symmetry) {
        case 0:
            first = 1, last = planes;
            return true;
        case 1:
            first = 1, last = 1;
            return true;
        case 2:
            first = 1, last = planes / 2 + 1;
            return true;
        case 3:
            // The second assignment uses the new first, so their order matters. The last plane may
            // exceed the plane count: with 24 planes, 25 to 31 stand for planes 1 to 7 once more,
            // so whoever looks up a plane angle by this number has to wrap it.
            first = 3 * planes / 4 + 1, last = planes / 2 + first;
            return true;
        case 4:
            first = 1, last = planes / 4 + 1;
            return true;
        default:
            // Both outputs are left as they were.
            return false;
    }
}

}  // namespace

bool LdtFile::read(const String& path, String& error, String& warning, LdtFile& record) {
    PhotometricText file;
    if (!file.read(path)) {
        error = String("Failed reading file: ") + path;
        return false;
    }
    // Happens after the file is loaded, so a path that can't be read leaves the caller's record
    // alone.
    record = LdtFile();
    LineReader lines(file, path, error, warning);
    LdtFile& r = record;

    if (!lines.text(r.manufacturer, "Error reading <Manufacturer> property: ") ||
        !lines.integer(r.typeIndicator, "Error reading <Type> property: ") ||
        !lines.integer(r.symmetry, "Error reading <Symmetry> property: ") ||
        !lines.integer(r.planeCount, "Error reading <Mc> property: "))
        return false;
    // Comes before keptPlanes(), whose arithmetic, 3 * planes among it, then works on a bounded
    // count.
    if (!photometricCountInRange(r.planeCount, 1))
        return lines.fail("Error reading <Mc> property: ");
    if (!keptPlanes(r.symmetry, r.planeCount, r.firstPlane, r.lastPlane)) {
        error = "Error reading light symmetry";
        return false;
    }
    if (!lines.decimal(r.planeSpacing, "Error reading <Dc> property: ") ||
        !lines.integer(r.gammaCount, "Error reading <Ng> property: "))
        return false;
    // The product is taken in 64 bits and held against the limit before the intensity table is
    // sized from it. It uses the held planes, not all of them: 24 planes with symmetry 2 and 37
    // gamma angles make 13 * 37 = 481 values, not 888.
    if (!photometricCountInRange(r.gammaCount, 1) ||
        int64(r.heldPlaneCount()) * r.gammaCount > kPhotometricValueLimit)
        return lines.fail("Error reading <Ng> property: ");

    // This table and the next list the fields in file order, and the loops below read one line per
    // row. A row moved or dropped would shift every field after it.
    const struct {
        String* value;
        const char* message;
    } texts[] = {
        {&r.reportNumber, "Error reading <Measurement report number> property: "},
        {&r.luminaireName, "Error reading <Luminaire name> property: "},
        {&r.luminaireNumber, "Error reading <Luminaire number> property: "},
        {&r.fileName, "Error reading <File name> property: "},
        {&r.dateUser, "Error reading <Date/user> property: "},
    };
    const struct {
        int32* value;
        const char* message;
    } sizes[] = {
        {&r.luminaireLength, "Error reading <Length/diameter of luminaire> property: "},
        {&r.luminaireWidth, "Error reading <Width of luminaire> property: "},
        {&r.luminaireHeight, "Error reading <Height of luminaire> property: "},
        {&r.luminousAreaLength, "Error reading <Length/diameter of luminous area> property: "},
        {&r.luminousAreaWidth, "Error reading <Width of luminous area> property: "},
        {&r.luminousAreaHeightC0, "Error reading <Height of luminous area C0-plane> property: "},
        {&r.luminousAreaHeightC90, "Error reading <Height of luminous area C90-plane> property: "},
        {&r.luminousAreaHeightC180,
         "Error reading <Height of luminous area C180-plane> property: "},
        {&r.luminousAreaHeightC270,
         "Error reading <Height of luminous area C270-plane> property: "},
    };
    // This line precedes the five texts in the file, so it has to be read before their loop.
    if (!lines.decimal(r.gammaSpacing, "Error reading <Dg> property: ")) return false;
    for (const auto& field : texts)
        if (!lines.text(*field.value, field.message)) return false;
    for (const auto& field : sizes)
        if (!lines.integer(*field.value, field.message)) return false;
    if (!lines.decimal(r.downwardFluxFraction,
                       "Error reading <Downward flux fraction> property: ") ||
        !lines.decimal(r.lightOutputRatio,
                       "Error reading <Light output ratio luminaire> property: ") ||
        !lines.decimal(r.conversionFactor,
                       "Error reading <Conversion factor for luminous intensities> property: ") ||
        !lines.integer(r.tilt, "Error reading <Tilt of luminaire during measurement> property: ") ||
        !lines.integer(r.lampSetCount,
                       "Error reading <Number of standard sets of lamps> property: "))
        return false;
    // Zero lamp sets are allowed: the six loops below then read nothing, and the direct ratios
    // come next.
    if (!photometricCountInRange(r.lampSetCount, 0))
        return lines.fail("Error reading <Number of standard sets of lamps> property: ");

    r.lampSets.resize(size_t(r.lampSetCount));
    // The lines are grouped by field, not by set: for two sets they run count, count, type, type,
    // flux, flux and so on. That is why there is one loop per field instead of one loop over the
    // sets.
    for (LampSet& set : r.lampSets)
        if (!lines.integer(set.lampCount, "Error reading <Number of lamps> property: "))
            return false;
    for (LampSet& set : r.lampSets)
        if (!lines.text(set.lampType, "Error reading <Type of lamps> property: ")) return false;
    for (LampSet& set : r.lampSets)
        if (!lines.integer(set.totalFlux, "Error reading <Total luminous flux> property: "))
            return false;
    for (LampSet& set : r.lampSets)
        if (!lines.integer(set.colourAppearance, "Error reading <Color appearance> property: "))
            return false;
    for (LampSet& set : r.lampSets)
        if (!lines.integer(set.colourRenderingGroup,
                           "Error reading <Color rendering group> property: "))
            return false;
    for (LampSet& set : r.lampSets)
        if (!lines.decimal(set.wattage, "Error reading <Wattage including ballast> property: "))
            return false;

    // The number of ratios comes from the record's own array, not from a count in the file.
    for (float& ratio : r.directRatios)
        if (!lines.decimal(
                ratio, "Error reading <Direct ratios for room indices k = 0.6 ... 5> property: "))
            return false;
    // Angles are present for every plane, including those the symmetry leaves out of the
    // intensities, so this list is sized by planeCount and not by the held planes.
    r.planeAngles.resize(size_t(r.planeCount));
    for (float& angle : r.planeAngles)
        if (!lines.decimal(angle, "Error reading <Angles C> property: ")) return false;
    r.gammaAngles.resize(size_t(r.gammaCount));
    for (float& angle : r.gammaAngles)
        if (!lines.decimal(angle, "Error reading <Angles G> property: ")) return false;
    // The new entries start at 0, so a line without a number leaves a dark value in the table and
    // sets the warning.
    r.intensities.resize(size_t(r.heldPlaneCount()) * size_t(r.gammaCount));
    for (float& value : r.intensities)
        if (!lines.decimal(value, "Error reading <Luminous intensity distribution> property: "))
            return false;
    // Success means that no line was missing; the warning may still be set.
    return true;
}

}  // namespace qm::vessa
