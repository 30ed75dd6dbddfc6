// The built-in lamp spectra: the table's grid and values, their shapes against numpy's Planck
// law and D55 colour, the lookup by name, and the generator that wrote the table.
#include "nodes/spectral/lamp_spectra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "nodes/spectral/lamp_spectra_table.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa_sdk::nodes {
namespace {

using qm::testing::TempFolder;
using testing::pythonOracle;

// The names keep the table's index order, so names[i] belongs to kLampSpectrumPairs[i]; the
// concurrency test relies on that. Copies as std::string give the terminated c_str() that the
// String constructor is handed, which a string_view does not promise.
std::vector<std::string> tableNames() {
    std::vector<std::string> names;
    for (std::string_view name : kLampSpectrumNames) names.emplace_back(name);
    return names;
}

// Folds with String::toLower, the same mapping the lookup applies, so two names equal here are
// equal to the lookup too.
std::string lowered(std::string text) {
    for (char& c : text) c = String::toLower(c);
    return text;
}

// The exact comparison is sound because grid wavelengths are whole numbers, which a double holds
// exactly: 480 is 380 + 4 * 25. An `nm` off the grid records a failure and carries on with 0.0,
// which no positive expected value matches within its tolerance.
double valueAt(const Spectrum& curve, double nm) {
    for (const math::Vec2d& pair : curve)
        if (pair.x == nm) return pair.y;
    ADD_FAILURE() << "no pair at " << nm << " nm";
    return 0.0;
}

// The result refers into `curve`, which must be non-empty and outlive it. Of equal values the
// first wins, that is the one at the shortest wavelength.
const math::Vec2d& largest(const Spectrum& curve) {
    return *std::max_element(curve.begin(), curve.end(),
                             [](const math::Vec2d& a, const math::Vec2d& b) { return a.y < b.y; });
}

// The presets' names by lamp kind and setting, in ascending byte order.
// clang-format off
const std::vector<std::string> kNames = {
    "Fluor4x40W_L1_35W_Eggcrate", "Fluor4x40W_L1_35W_NoEggcrate", "Fluor4x40W_L1_55W_Eggcrate",
    "Fluor4x40W_L1_55W_NoEggcrate", "Fluor4x40W_L2_35W_Eggcrate", "Fluor4x40W_L2_35W_NoEggcrate",
    "Fluor4x40W_L2_55W_Eggcrate", "Fluor4x40W_L2_55W_NoEggcrate", "FluorBank_3200K_2ft_Eggcrate",
    "FluorBank_3200K_2ft_NoEggcrate", "FluorBank_3200K_4ft_Eggcrate",
    "FluorBank_3200K_4ft_NoEggcrate", "FluorBank_5500K_2ft_Eggcrate",
    "FluorBank_5500K_2ft_NoEggcrate", "FluorBank_5500K_4ft_Eggcrate",
    "FluorBank_5500K_4ft_NoEggcrate", "HmiCompact1200W_Flood", "HmiCompact1200W_Spot",
    "HmiCompact125W_Flood", "HmiCompact125W_Spot", "HmiCompact2500W_Flood_Max",
    "HmiCompact2500W_Flood_Min", "HmiCompact2500W_Spot_Max", "HmiCompact2500W_Spot_Min",
    "HmiFresnel1200W_Flood", "HmiFresnel1200W_Spot", "HmiFresnel575W_Flood_Max",
    "HmiFresnel575W_Flood_Min", "HmiFresnel575W_Spot_Max", "HmiFresnel575W_Spot_Min",
    "HmiReflector2500W_18Deg_Max", "HmiReflector2500W_18Deg_Min", "HmiReflector2500W_52Deg_Max",
    "HmiReflector2500W_52Deg_Min", "LedCompact_3200K_100PC", "LedCompact_3200K_50PC",
    "LedCompact_6500K_100PC", "LedCompact_6500K_50PC", "LedFresnelLarge_3200K_Spot",
    "LedFresnelLarge_6500K_Spot", "LedFresnelSmall_3200K_Spot", "LedFresnelSmall_6500K_Spot",
    "TungstenAspheric_L1_3200K_Flood", "TungstenAspheric_L1_3200K_Spot",
    "TungstenAspheric_L1_3400K_Flood", "TungstenAspheric_L1_3400K_Spot",
    "TungstenAspheric_L2_3200K_Flood", "TungstenAspheric_L2_3200K_Spot",
    "TungstenAspheric_L2_3400K_Flood", "TungstenAspheric_L2_3400K_Spot",
    "TungstenAspheric_L3_3200K_Flood", "TungstenAspheric_L3_3200K_Spot",
    "TungstenAspheric_L3_3400K_Flood", "TungstenAspheric_L3_3400K_Spot",
    "TungstenFresnel1000W_L1_Flood", "TungstenFresnel1000W_L1_Spot",
    "TungstenFresnel1000W_L2_Flood", "TungstenFresnel1000W_L2_Spot",
    "TungstenFresnel2000W_L1_Flood", "TungstenFresnel2000W_L1_Spot",
    "TungstenFresnel2000W_L2_Flood", "TungstenFresnel2000W_L2_Spot", "TungstenFresnel650W_L1_Flood",
    "TungstenFresnel650W_L1_Spot", "TungstenFresnel650W_L2_Flood", "TungstenFresnel650W_L2_Spot",
    "TungstenFresnel650W_L3_Flood", "TungstenFresnel650W_L3_Spot", "TungstenFresnel650W_L4_Flood",
    "TungstenFresnel650W_L4_Spot",
};
// clang-format on

TEST(LampSpectra, EveryPresetHas101PositiveValuesOnTheCommonGrid) {
    const std::vector<std::string> names = tableNames();
    ASSERT_EQ(names.size(), 70u);
    EXPECT_EQ(names, kNames);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));  // std::string: byte order
    // Sorting again after folding brings names that differ only in case next to each other, where
    // adjacent_find sees them. Such a pair would share a hash and compare equal in presetOf, so
    // the preset with the higher index could never be reached.
    std::vector<std::string> folded;
    for (const std::string& name : names) folded.push_back(lowered(name));
    std::sort(folded.begin(), folded.end());
    EXPECT_EQ(std::adjacent_find(folded.begin(), folded.end()), folded.end());
    for (const std::string& name : names) {
        const Spectrum curve = lampSpdPreset(String(name.c_str()));
        ASSERT_EQ(curve.size(), 101u) << name;
        EXPECT_EQ(curve.capacity(), 101u) << name;
        for (uint64 i = 0; i < curve.size(); ++i) {
            // Exact equality again: i = 0 gives 380 and i = 100 gives 780, both without rounding.
            EXPECT_EQ(curve.data()[i].x, 380.0 + 4.0 * double(i)) << name;
            EXPECT_GT(curve.data()[i].y, 0.0) << name << " at " << curve.data()[i].x;
        }
    }
}

TEST(LampSpectra, NoTwoPresetsShareASpectrum) {
    const std::vector<std::string> names = tableNames();
    for (size_t a = 0; a < names.size(); ++a) {
        const Spectrum first = lampSpdPreset(String(names[a].c_str()));
        for (size_t b = a + 1; b < names.size(); ++b) {
            const Spectrum second = lampSpdPreset(String(names[b].c_str()));
            double difference = 0.0;
            for (uint64 i = 0; i < first.size(); ++i) {
                const double y1 = first.data()[i].y, y2 = second.data()[i].y;
                // The largest relative gap over the grid, so dim lamps are held apart as strictly
                // as bright ones: 1.0 against 1.002 gives 0.002 / 1.002, about 0.002, which
                // passes. Curves of one shape but different brightness count as different. The
                // division needs the positive values checked above.
                difference = std::max(difference, std::abs(y1 - y2) / std::max(y1, y2));
            }
            EXPECT_GT(difference, 1e-3) << names[a] << " and " << names[b];
        }
    }
}

// The published values, to 1e-10 relative: the generator solved for them to the last bits, so
// only the text of the numbers limits the agreement.
TEST(LampSpectra, TellingRowsHoldThePublishedValues) {
    // The five `at` fields are read in the order of `nms` below. `peak` and `peakNm` describe the
    // largest pair, which may lie between those five wavelengths.
    struct Row {
        const char* name;
        double at380, at480, at580, at680, at780, peak, peakNm;
    };
    // The tungsten row peaks at 780 nm with the same value as `at780`: its curve is still rising
    // where the grid ends. The other peaks fall inside the grid, such as 436 = 380 + 4 * 14.
    const Row rows[] = {
        {"HmiCompact125W_Spot", 0.0336644892, 0.0343088959, 0.0457692448, 0.0240556473,
         0.0176247025, 0.0513822219, 548},
        {"LedFresnelLarge_3200K_Spot", 0.0001241922, 0.0131413492, 0.0446396398, 0.0170987241,
         0.0013803892, 0.0774816711, 632},
        {"FluorBank_5500K_4ft_NoEggcrate", 0.0111627711, 2.118075094, 1.8732615623, 1.0142205908,
         0.1324392475, 4.1944019052, 436},
        {"TungstenAspheric_L1_3200K_Spot", 0.0025865496, 0.0093034618, 0.0174491577, 0.0238835465,
         0.0274094581, 0.0274094581, 780},
    };
    for (const Row& row : rows) {
        const Spectrum curve = lampSpdPreset(String(row.name));
        const double nms[] = {380, 480, 580, 680, 780};
        const double values[] = {row.at380, row.at480, row.at580, row.at680, row.at780};
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(valueAt(curve, nms[i]), values[i], 1e-10 * values[i])
                << row.name << " at " << nms[i];
        EXPECT_EQ(largest(curve).x, row.peakNm) << row.name;
        EXPECT_NEAR(largest(curve).y, row.peak, 1e-10 * row.peak) << row.name;
    }
}

TEST(LampSpectra, ExtremesAreTheBrightestFluorescentBankAndTheDimmedCompactLed) {
    std::string brightest, dimmest, lowest;
    // Starting the minima at infinity and the maximum at zero lets the first preset replace them
    // all. The comparisons are strict, so a tie keeps the earlier preset.
    double brightestPeak = 0.0, dimmestPeak = INFINITY, lowestValue = INFINITY;
    double brightestNm = 0.0, dimmestNm = 0.0, lowestNm = 0.0;
    for (const std::string& name : tableNames()) {
        const Spectrum curve = lampSpdPreset(String(name.c_str()));
        const math::Vec2d peak = largest(curve);
        // The commas keep all three assignments under the one `if`; as separate statements, the
        // peak and its wavelength would be overwritten for every preset.
        if (peak.y > brightestPeak) brightest = name, brightestPeak = peak.y, brightestNm = peak.x;
        if (peak.y < dimmestPeak) dimmest = name, dimmestPeak = peak.y, dimmestNm = peak.x;
        for (const math::Vec2d& pair : curve)
            if (pair.y < lowestValue) lowest = name, lowestValue = pair.y, lowestNm = pair.x;
    }
    EXPECT_EQ(brightest, "FluorBank_5500K_4ft_NoEggcrate");
    EXPECT_EQ(brightestNm, 436.0);
    EXPECT_NEAR(brightestPeak, 4.1944019052, 1e-10 * 4.1944019052);
    EXPECT_EQ(dimmest, "LedCompact_3200K_50PC");
    EXPECT_EQ(dimmestNm, 608.0);
    EXPECT_NEAR(dimmestPeak, 0.0003905223, 1e-10 * 0.0003905223);
    // `dimmest` ranks presets by their peaks, `lowest` by any single value, so the two could name
    // different presets. Here they agree, though at different wavelengths: 608 nm and 396 nm.
    EXPECT_EQ(lowest, "LedCompact_3200K_50PC");
    EXPECT_EQ(lowestNm, 396.0);
    EXPECT_NEAR(lowestValue, 1.27391664875e-06, 1e-10 * 1.27391664875e-06);
}

// Every tungsten preset but the fitted one is Planck's law times one constant (1e-9: the table's
// doubles round-trip, so only the two Planck evaluations' last bits differ); every HMI preset
// but the fitted one has D55's colour (0.005 in xy, a just-visible shift).
TEST(LampSpectra, ShapesAreBlackBodiesAndDaylight) {
    TempFolder folder;
    {
        // Each preset becomes one line, its name and then 101 wavelength and value pairs. The
        // inner block ends before the script is run, so the stream is closed and its buffer
        // written out by then.
        std::ofstream out(folder / "spectra.txt");
        // 17 significant digits bring any double back unchanged. The default 6 would round values
        // by up to a few parts in a million, far above the 1e-9 allowed below.
        out.precision(17);
        for (const std::string& name : tableNames()) {
            out << name;
            for (const math::Vec2d& pair : lampSpdPreset(String(name.c_str())))
                out << ' ' << pair.x << ' ' << pair.y;
            out << '\n';
        }
    }
    std::istringstream lines(
        pythonOracle("../../nodes/testdata/colour/lamp_shape_oracle.py", folder / "spectra.txt"));
    // The counts show that the script answered for every preset of both kinds. Without them, empty
    // output or a line that fails to parse would end the loop early and the test would still pass.
    int tungsten = 0, hmi = 0;
    std::string name;
    for (double departure; lines >> name >> departure;) {
        // True only for a match at position 0, a prefix test. Any other name is counted as HMI, so
        // the script's answers must hold no fluorescent or LED presets.
        if (name.rfind("Tungsten", 0) == 0) {
            ++tungsten;
            // Skipped after it is counted, so the totals of 28 and 18 include the fitted presets.
            if (name == "TungstenAspheric_L1_3200K_Spot") continue;
            EXPECT_LT(departure, 1e-9) << name;
        } else {
            ++hmi;
            if (name == "HmiCompact125W_Spot") continue;
            EXPECT_LT(departure, 0.005) << name;
        }
    }
    EXPECT_EQ(tungsten, 28);
    EXPECT_EQ(hmi, 18);
}

TEST(LampSpectra, LookupIgnoresOnlyAsciiLetterCase) {
    const Spectrum expected = lampSpdPreset(String("HmiCompact125W_Spot"));
    ASSERT_EQ(expected.size(), 101u);
    struct Case {
        std::string name;
        bool found;
    };
    // The spaces and the dropped letter change the length, which alone rules out a match. The DEL
    // names keep the length and differ only in those bytes. The first DEL name is split into
    // pieces because a hex escape takes in every hex digit after it: "\x7f3200" would be read as
    // one oversized escape. Before "spot" no split is needed, as 's' is not a hex digit.
    const Case cases[] = {
        {"hmicompact125w_spot", true},
        {"HMICOMPACT125W_SPOT", true},
        {" HmiCompact125W_Spot", false},
        {"HmiCompact125W_Spot ", false},
        {"HmiCompact125W_Spo", false},
        {"", false},
        {"path", false},
        {"data", false},
        // The Kelvin sign (U+212A), whose Unicode lower case is 'k': only ASCII letters fold.
        {"LedCompact_3200\xE2\x84\xAA_50PC", false},
        // DEL is '_' with bit 0x20 set: a fold wider than 'A' to 'Z' would match these.
        {"LedCompact\x7f"
         "3200K\x7f"
         "50PC",
         false},
        {"hmicompact125w\x7fspot", false},
    };
    for (const Case& c : cases) {
        const String name(c.name.data(), c.name.size());
        const Spectrum got = lampSpdPreset(name);
        if (c.found) {
            ASSERT_EQ(got.size(), 101u) << c.name;
            // Compared as bytes, so a hit in another case must give exactly the same doubles, not
            // merely close ones.
            EXPECT_EQ(std::memcmp(got.data(), expected.data(), 101 * sizeof(math::Vec2d)), 0);
        } else {
            EXPECT_EQ(got.size(), 0u) << c.name;
            EXPECT_EQ(got.capacity(), 0u) << c.name;
        }
        // Asked for the names that miss as well, since the quantity does not depend on the name.
        EXPECT_EQ(lampSpdPresetQuantity(name), String("radiance")) << c.name;
    }
}

// Every preset's own row, whichever case its name is asked in.
TEST(LampSpectra, EveryNameFindsItsOwnRowInAnyCase) {
    for (int preset = 0; preset < kLampSpectrumCount; ++preset) {
        const std::string name(kLampSpectrumNames[preset]);
        std::string upper = name;
        // Upper case is worked out here from the ASCII codes, 'w' (119) to 'W' (87), and so does
        // not lean on the String folding under test.
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
        for (const std::string& asked : {name, lowered(name), upper}) {
            const Spectrum curve = lampSpdPreset(String(asked.c_str()));
            ASSERT_EQ(curve.size(), 101u) << asked;
            // Checked against the table's row itself rather than another lookup, so a slot leading
            // to the wrong preset cannot agree with itself.
            EXPECT_EQ(
                std::memcmp(curve.data(), kLampSpectrumPairs[preset], sizeof(math::Vec2d) * 101), 0)
                << asked;
        }
    }
}

// Copied into a kept curve: a curve of 101 pairs keeps its room, any other is made to fit, and
// a name of no preset empties it.
TEST(LampSpectra, CopiesIntoAKeptCurve) {
    const String name("FluorBank_5500K_4ft_NoEggcrate");
    const Spectrum expected = lampSpdPreset(name);
    // Starts as a different preset, so a copy that left the old pairs in place would fail the
    // comparison.
    Spectrum curve = lampSpdPreset(String("HmiCompact125W_Spot"));
    const math::Vec2d* room = curve.data();
    ASSERT_TRUE(copyLampSpdPreset(name, curve));
    EXPECT_EQ(curve.data(), room);
    EXPECT_EQ(std::memcmp(curve.data(), expected.data(), sizeof(math::Vec2d) * 101), 0);
    // Empty, too small and too large. Even the curve of 400 must come down to a capacity of
    // exactly 101. The filler pair (1, 2) is not on the grid, so any pair left over shows up in
    // the comparison.
    for (const uint64 held : {0, 3, 400}) {
        Spectrum other(held, true, math::Vec2d(1, 2));
        ASSERT_TRUE(copyLampSpdPreset(name, other)) << held;
        EXPECT_EQ(other.size(), 101u);
        EXPECT_EQ(other.capacity(), 101u);
        EXPECT_EQ(std::memcmp(other.data(), expected.data(), sizeof(math::Vec2d) * 101), 0);
    }
    // `curve` still holds a full preset here, so the checks see it emptied and its room given up.
    EXPECT_FALSE(copyLampSpdPreset(String("path"), curve));
    EXPECT_EQ(curve.size(), 0u);
    EXPECT_EQ(curve.capacity(), 0u);
}

TEST(LampSpectra, ReturnedCopiesAreTheCallersOwn) {
    Spectrum first = lampSpdPreset(String("LedCompact_6500K_100PC"));
    // Saved before the write below. If the copies shared storage with each other or the table, the
    // second lookup would show -1 instead of this value.
    const double value = first.data()[7].y;
    first.data()[7].y = -1.0;
    first.clear();
    const Spectrum second = lampSpdPreset(String("LedCompact_6500K_100PC"));
    ASSERT_EQ(second.size(), 101u);
    EXPECT_EQ(second.data()[7].y, value);
}

TEST(LampSpectraGenerator, WritesTheCommittedTableTheSameEveryRun) {
    testing::expectGeneratorRepeatsItsTable("lamp_spectra.py",
                                            "nodes/spectral/lamp_spectra_table.cpp");
}

// HmiCompact125W_Spot's value at 580 nm, written as the generator writes it, moved by 1 %.
TEST(LampSpectraGenerator, ChecksRejectAKnotValueMovedByOnePercent) {
    // 0.0457692448 * 1.01 is 0.04622694, rounded to 0.046227. The first number also stands as
    // `at580` in the published rows above, so the two change together.
    testing::expectGeneratorCheckRefuses("lamp_spectra.py", "0.0457692448", "0.046227");
}

// presetSlots() builds its table once per process, so the threads race to build it only when no
// earlier test has looked up a name. Otherwise they exercise concurrent reads.
TEST(LampSpectraConcurrency, SixteenThreadsMakingTheFirstCallGetWholeSpectra) {
    constexpr int kThreads = 16;
    const std::vector<std::string> names = tableNames();
    // One element per thread in vectors sized beforehand: no two threads write the same object and
    // nothing is reallocated under them, so no lock is needed.
    std::vector<int> wrong(kThreads, 0);
    std::vector<Spectrum> first(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            // Threads start on different presets, 0, 4, 8 up to 60. With 70 names this step allows
            // at most 18 threads, the last at 68.
            first[t] = lampSpdPreset(String(names[size_t(t) * 4].c_str()));
            for (const std::string& name : names)
                if (lampSpdPreset(String(name.c_str())).size() != 101) ++wrong[t];
        });
    }
    // Joining comes before the results are read, and destroying a thread still joinable would end
    // the program. The checks wait until here, where a failed ASSERT leaves the test itself rather
    // than a thread's lambda.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
        ASSERT_EQ(first[t].size(), 101u);
        for (int i = 0; i < 101; ++i)
            EXPECT_EQ(first[t].data()[i].y, kLampSpectrumPairs[t * 4][i].y);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
