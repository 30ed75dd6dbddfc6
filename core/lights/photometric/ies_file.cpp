/*
 * Reads a photometric file in two phases. Up to the TILT line it goes line by line, collecting the
 * format and the bracketed keywords; after it, the rest is one stream of numbers whose meaning
 * depends only on their order. Counts are checked before they size a list, and the first missing
 * number ends the read with a message naming its field. Values are stored as written, with no
 * multiplier or ballast factor applied.
 */
#include "core/lights/photometric/ies_file.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/lights/photometric/photometric_text.h"

namespace qm::vessa {

namespace {

// The text after `marker` and the spaces that follow it; empty when the line lacks either.
std::string_view textAfter(std::string_view line, std::string_view marker) {
    const size_t at = line.find(marker);
    if (at == std::string_view::npos) return {};
    std::string_view after = line.substr(at + marker.size());
    while (after.starts_with(' ')) after.remove_prefix(1);
    return after;
}

// A bracketed key and its value: "[MANUFAC] Acme" gives MANUFAC and Acme.
void readKeyword(std::string_view line, std::map<std::string, std::string>& keywords) {
    const size_t open = line.find('[');
    const size_t close = line.rfind(']');
    // Also turns away a line such as "]x[", where the last closing bracket comes before the first
    // opening one and the key length would wrap around.
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open) return;
    const std::string key(line.substr(open + 1, close - open - 1));
    const std::string_view value = textAfter(line, key + "]");
    // A key without a value is not stored, so a later line with the same key can still supply one.
    if (!value.empty()) keywords.try_emplace(key, value);
}

// The numbers after the TILT line, with commas read as blanks.
class NumberStream {
public:
    // m_text views m_copy, so m_copy must be declared, and thereby built, first. The replacement
    // swaps characters in place ("10,20" becomes "10 20"), which leaves the view valid.
    explicit NumberStream(std::string_view text) : m_copy(text), m_text(m_copy) {
        std::replace(m_copy.begin(), m_copy.end(), ',', ' ');
    }

    // A copied stream would hold a view into the other object's string, so copying is ruled out.
    NumberStream(const NumberStream&) = delete;
    NumberStream& operator=(const NumberStream&) = delete;

    bool next(float& value) { return scanReal(m_text, value); }
    bool next(int32& value) {
        // Integers are read as reals and then cut, so a count written "37.0" still gives 37. A
        // float holds whole numbers exactly only up to 16777216. On failure the target keeps its
        // value.
        float read = 0;
        if (!next(read)) return false;
        value = truncatedInteger(read);
        return true;
    }

private:
    std::string m_copy;
    std::string_view m_text;
};

// Reads `count` values into `values`, tracking their range.
bool readList(NumberStream& numbers, int32 count, std::vector<float>& values, float* lowest,
              float* highest) {
    // A negative count is treated as an empty list, which reads nothing and succeeds. If the
    // numbers run out, the entries not yet reached stay 0.
    values.resize(size_t(std::max(count, 0)));
    for (float& value : values) {
        if (!numbers.next(value)) return false;
        // The bounds only widen from what the caller put in: starting at 360 and -360, the angles
        // 0, 45, 90 end as 0 and 90.
        if (lowest) *lowest = std::min(*lowest, value);
        if (highest) *highest = std::max(*highest, value);
    }
    return true;
}

}  // namespace

// The record is reset only once the file has been loaded, so an unreadable path leaves it
// untouched; any later failure leaves it partly filled.
bool IesFile::read(const String& path, String& error, String& warning, IesFile& record) {
    PhotometricText text;
    if (!text.read(path)) {
        error = String("Failed reading file: ") + path;
        return false;
    }
    record = IesFile();
    const auto fail = [&](const char* message) {
        error = String(message) + path;
        return false;
    };

    std::string_view line;
    // The first line is used up here whether or not it names a format, so it is searched for
    // neither keywords nor TILT. An empty file gets the warning and then fails for want of a TILT
    // line.
    const bool hasFirst = text.nextLine(line);
    const std::string_view format = hasFirst ? textAfter(line, "IESNA") : std::string_view();
    if (!format.empty())
        record.format = stringOf(format);
    else
        warning = String("First line did not start with IESNA ") + path;

    bool tiltFound = false;
    while (text.nextLine(line)) {
        const std::string_view tilt = textAfter(line, "TILT=");
        if (!tilt.empty()) {
            record.tilt = stringOf(tilt);
            tiltFound = true;
            break;
        }
        readKeyword(line, record.keywords);
    }
    if (!tiltFound) return fail("TILT propertie not found: ");

    NumberStream numbers(text.rest());
    // Any other tilt text, a file name included, is only stored, and the lamp values are expected
    // straight away.
    if (record.tilt == "INCLUDE") {
        if (!numbers.next(record.lampToLuminaireGeometry))
            return fail("Error reading <lamp to luminaire geometry> property: ");
        if (!numbers.next(record.tiltAngleCount) ||
            !photometricCountInRange(record.tiltAngleCount, 0))
            return fail("Error reading <#tilt angles> property: ");
        if (!readList(numbers, record.tiltAngleCount, record.tiltAngles, nullptr, nullptr))
            return fail("Error reading <angles> property: ");
        if (record.tiltAngleCount >= 1 &&
            !readList(numbers, record.tiltAngleCount, record.tiltFactors, nullptr, nullptr))
            return fail("Error reading <angles> property: ");
    }

    if (!numbers.next(record.lampCount)) return fail("Error reading <#lamps> property: ");
    if (!numbers.next(record.lumensPerLamp)) return fail("Error reading <lumens/lamp> property: ");
    if (!numbers.next(record.candelaMultiplier))
        return fail("Error reading <multiplier> property: ");
    if (!numbers.next(record.verticalAngleCount) ||
        !photometricCountInRange(record.verticalAngleCount, 1))
        return fail("Error reading <#vertical angles> property: ");
    // The product is formed in 64 bits so that it can't overflow before the comparison. Passing
    // this test is what makes the 32-bit product for the candela list below valid.
    if (!numbers.next(record.horizontalAngleCount) ||
        !photometricCountInRange(record.horizontalAngleCount, 1) ||
        int64(record.verticalAngleCount) * record.horizontalAngleCount > kPhotometricValueLimit)
        return fail("Error reading <#horizontal angles> property: ");
    if (!numbers.next(record.photometricType))
        return fail("Error reading <photometric type> property: ");
    if (!numbers.next(record.unitsType)) return fail("Error reading <units type> property: ");
    // The rows stand in the order of the file; swapping two would silently exchange their values.
    const struct {
        float* value;
        const char* message;
    } measures[] = {
        {&record.width, "Error reading <width> property: "},
        {&record.length, "Error reading <length> property: "},
        {&record.height, "Error reading <height> property: "},
        {&record.ballastFactor, "Error reading <ballast factor> property: "},
        {&record.futureUse, "Error reading <future use> property: "},
        {&record.inputWatts, "Error reading <input watts> property: "},
    };
    for (const auto& measure : measures)
        if (!numbers.next(*measure.value)) return fail(measure.message);

    if (!readList(numbers, record.verticalAngleCount, record.verticalAngles, &record.verticalMin,
                  &record.verticalMax))
        return fail("Error reading <vertical angles> property: ");
    if (!readList(numbers, record.horizontalAngleCount, record.horizontalAngles,
                  &record.horizontalMin, &record.horizontalMax))
        return fail("Error reading <horizontal angles> property: ");
    // The smallest candela value is not kept. The largest starts from 0, so a table with no
    // positive value reports 0.
    float lowest = 0;
    // With 3 vertical angles, the value for the second horizontal and third vertical angle is at 1
    // * 3 + 2 = 5.
    if (!readList(numbers, record.verticalAngleCount * record.horizontalAngleCount, record.candela,
                  &lowest, &record.maxCandela))
        return fail("Error reading <candela values> property: ");
    return true;
}

}  // namespace qm::vessa
