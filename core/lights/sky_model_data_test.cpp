/*
 * Checks the embedded sky table from three sides: its raw header bytes, the values the accessors
 * reach, and the refusal of altered copies. Expected counts and sizes are written as literals, so
 * a changed constant in SkyModelData shows up here as a failure. The damage test starts from a
 * good copy and alters one thing at a time.
 */
#include "core/lights/sky_model_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corelib/little_endian.h"

namespace qm::vessa {
namespace {

// The first and last value of each published line, in line order, as
// tools/tables/sky_model_table.py printed them when it wrote the committed table.
struct PublishedLine {
    // The kind picks the accessor and the value count; the wavelength picks the channel.
    const char* kind;
    int wavelength;
    double first, last;
};
// 11 channels with a config and a radiance line each, then 11 solar and 11 limb-darkening lines:
// 44 in all, the line count the header states.
constexpr PublishedLine kPublishedLines[] = {
    {"sky_config", 320, -13.41049, 0.6227585},
    {"sky_radiance", 320, 0.0009282016, 0.08244103},
    {"sky_config", 360, -2.97429, 0.7279518},
    {"sky_radiance", 360, 0.002494129, 0.142731},
    {"sky_config", 400, -1.8696, 0.7086504},
    {"sky_radiance", 400, 0.005767645, 0.2328116},
    {"sky_config", 440, -1.397312, 0.6840186},
    {"sky_radiance", 440, 0.009406889, 0.280381},
    {"sky_config", 480, -1.255072, 0.6747408},
    {"sky_radiance", 480, 0.01367487, 0.3053035},
    {"sky_config", 520, -1.171338, 0.6713422},
    {"sky_radiance", 520, 0.01459826, 0.2692918},
    {"sky_config", 560, -1.121223, 0.5872694},
    {"sky_radiance", 560, 0.01518543, 0.2394514},
    {"sky_config", 600, -1.120756, 0.6545784},
    {"sky_radiance", 600, 0.01605147, 0.2260782},
    {"sky_config", 640, -1.113346, 0.6650112},
    {"sky_radiance", 640, 0.01479989, 0.2043633},
    {"sky_config", 680, -1.112655, 0.6710888},
    {"sky_radiance", 680, 0.01320908, 0.1851691},
    {"sky_config", 720, -1.110553, 0.6917938},
    {"sky_radiance", 720, 0.01130152, 0.1639884},
    {"solar_radiance", 320, 0.0, 1715.997},
    {"solar_radiance", 360, 0.0, 4337.093},
    {"solar_radiance", 400, 1117129000000.0, 8894.396},
    {"solar_radiance", 440, -643915500000.0, 12584.62},
    {"solar_radiance", 480, -25474040000000.0, 15497.71},
    {"solar_radiance", 520, 3441260000000.0, 14835.66},
    {"solar_radiance", 560, 9427478000000.0, 14257.96},
    {"solar_radiance", 600, 14548280000000.0, 14835.25},
    {"solar_radiance", 640, -44399400000000.0, 14196.77},
    {"solar_radiance", 680, -352468042275216.0, 13718.23},
    {"solar_radiance", 720, 252591800000000.0, 13136.97},
    {"limb_darkening", 320, 0.087657, -0.186735},
    {"limb_darkening", 360, 0.122953, -0.424947},
    {"limb_darkening", 400, 0.123511, 0.0674778},
    {"limb_darkening", 440, 0.158489, 0.110895},
    {"limb_darkening", 480, 0.198587, 0.299516},
    {"limb_darkening", 520, 0.23695, 0.21706},
    {"limb_darkening", 560, 0.26892, 0.37295},
    {"limb_darkening", 600, 0.299804, 0.454874},
    {"limb_darkening", 640, 0.33551, 0.594769},
    {"limb_darkening", 680, 0.364007, 0.517758},
    {"limb_darkening", 720, 0.389704, 0.440004},
};

// Returns a copy, which a test may damage without touching the shared blob.
std::vector<unsigned char> embeddedBytes() {
    const ds::Vector<unsigned char>& blob = skyModelBlob();
    return std::vector<unsigned char>(blob.data(), blob.data() + blob.size());
}

TEST(SkyModelData, EmbeddedHeaderNamesTheChannelsAndCounts) {
    const std::vector<unsigned char> bytes = embeddedBytes();
    // 11 channels x (1080 + 120 + 1800 + 6) values = 33066, each 8 bytes, after a 48-byte header.
    // ASSERT stops the test here, since the reads below need the bytes to be there.
    ASSERT_EQ(bytes.size(), 48u + 33066u * 8u);
    EXPECT_EQ(skyModelBlobSize(), bytes.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "VSKY");
    // Word i sits at byte 4 + 4 * i: the solar count 1800 is word 6, at byte 28.
    const uint32 expected[] = {1, 11, 320, 40, 1080, 120, 1800, 6, 44, 33066, 0};
    for (uint64 i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(qm::impl::loadLittleEndian(bytes.data() + 4 + 4 * i, 4), expected[i]) << i;
}

// Each line's ends through the accessors: the table order and the offsets agree with the
// published lines.
TEST(SkyModelData, AccessorsReachEveryPublishedLinesEnds) {
    const SkyModelData* model = embeddedSkyModel();
    ASSERT_NE(model, nullptr);
    // A second call returns the same object, not a new reading.
    EXPECT_EQ(model, embeddedSkyModel());
    ASSERT_EQ(model->values.size(), 33066u);
    for (const PublishedLine& line : kPublishedLines) {
        const std::string kind = line.kind;
        SCOPED_TRACE(kind + " " + std::to_string(line.wavelength));
        // 320 nm is channel 0 and 720 nm channel 10. For 560 nm, channel 6, config starts at value
        // 6 * 1200 = 7200, radiance at 8280, solar at 13200 + 6 * 1800 = 24000 and limb darkening
        // at 33000 + 6 * 6 = 33036.
        const int channel = (line.wavelength - 320) / 40;
        const double* values = kind == "sky_config"       ? model->config(channel)
                               : kind == "sky_radiance"   ? model->radiance(channel)
                               : kind == "solar_radiance" ? model->solar(channel)
                                                          : model->limbDarkening(channel);
        const uint32 count = kind == "sky_config"       ? 1080
                             : kind == "sky_radiance"   ? 120
                             : kind == "solar_radiance" ? 1800
                                                        : 6;
        // Compared exactly, with no tolerance. Checking both ends catches an offset that is off by
        // even one value, as well as a line of the wrong length.
        EXPECT_EQ(values[0], line.first);
        EXPECT_EQ(values[count - 1], line.last);
    }
}

// A damaged build must never hand a short or shifted table to the sky.
TEST(SkyModelData, DamagedTablesAreRefused) {
    const std::vector<unsigned char> whole = embeddedBytes();
    SkyModelData read;
    // The undamaged copy must pass first, or the refusals below would prove nothing.
    ASSERT_TRUE(SkyModelData::read(read, whole));
    ASSERT_EQ(read.values.size(), 33066u);

    struct Case {
        const char* damage;
        // Offset into the whole table: below 48 it hits the magic or a header word, from 48 on a
        // value.
        uint64 byte;   // flipped, unless the size changes
        int64 resize;  // bytes added (or removed)
    };
    // The rows that keep the size can be refused only by the magic, the header words or the finite
    // check; the others fail on size alone, and "header alone" leaves just the 48 header bytes.
    const Case cases[] = {
        {"magic", 0, 0},
        {"format", 4, 0},
        {"channel count", 8, 0},
        {"solar count", 28, 0},
        {"value count", 40, 0},
        {"trailing word", 44, 0},
        {"a value made NaN", 48 + 8 * 500 + 7, 0},
        {"short by a value", 0, -8},
        {"a value too many", 0, 8},
        {"header alone", 0, -int64(33066 * 8)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.damage);
        // Each row starts from a new copy, so damage does not add up.
        std::vector<unsigned char> bytes = whole;
        if (row.resize != 0) {
            // The sum is done in signed numbers because the change may be negative. Growing
            // appends zero bytes.
            bytes.resize(uint64(int64(bytes.size()) + row.resize));
        } else if (row.byte >= 48) {
            bytes[row.byte] = 0x7f;  // the exponent's top bits: with 0xf0 below, a NaN
            // Values are little-endian, so these are the top two bytes of value 500. 0x7f then
            // 0xf8 sets all the exponent bits and the top mantissa bit, which is a NaN whatever
            // the lower six bytes hold.
            bytes[row.byte - 1] = 0xf8;
        } else {
            // Flipping the lowest bit makes a small change that is still noticed: 11 channels
            // become 10, and the trailing 0 becomes 1.
            bytes[row.byte] ^= 0x01;
        }
        // Filled beforehand, so the emptiness check below proves that a refused read clears old
        // values.
        read.values.assign(3, 1.0);
        EXPECT_FALSE(SkyModelData::read(read, bytes));
        EXPECT_TRUE(read.values.empty());
    }
    // An empty span fails the size test before its data pointer is used.
    EXPECT_FALSE(SkyModelData::read(read, {}));
}

}  // namespace
}  // namespace qm::vessa
