// The spectrum text reader: pairs in text order, the quantity from the last header, and the
// separators that data sheets use.
#include "nodes/spectral/spd_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm::vessa_sdk::nodes {
namespace {

// An empty `pairs` also means that parseSpdText must return false, so a case needs no separate
// flag for the result.
struct SpdCase {
    const char* name;
    const char* text;
    std::vector<math::Vec2d> pairs;
    const char* quantity;
};

TEST(SpdText, ReadsPairsAndTheQuantity) {
    const SpdCase cases[] = {
        {"tab-separated with a header",
         "wl\tirradiance\n400\t0.5\n410\t0.7",
         {{400, 0.5}, {410, 0.7}},
         "irradiance"},
        {"three numbers on a line", "400 0.5 0.6\n410 0.7", {{410, 0.7}}, "radiance"},
        {"carriage returns at line ends",
         "400 0.5\r\n410 0.7 \r\n\r\n",
         {{400, 0.5}, {410, 0.7}},
         "radiance"},
        {"empty text", "", {}, "radiance"},
        {"commas and semicolons separate",
         "wl,flux\n400,0.5\n410;0.7\n420 ; 0.9",
         {{400, 0.5}, {410, 0.7}, {420, 0.9}},
         "flux"},
        {"decimal commas give four parts", "400,5;0,7", {}, "radiance"},
        {"the last header wins, wherever it stands",
         "wl a\n400 1\nwl b\n390 2",
         {{400, 1}, {390, 2}},
         "b"},
        {"a header in capitals is no header", "WL irradiance\n400 1", {{400, 1}}, "radiance"},
        {"a part that does not parse", "400 x\n4o0 1\n500 2", {{500, 2}}, "radiance"},
    };
    for (const SpdCase& c : cases) {
        SCOPED_TRACE(c.name);
        Spectrum curve;
        // The curve and the quantity start with leftovers so that the cases without pairs or
        // header show the reset. With a fresh curve and string, a parser that forgot to clear them
        // could pass "empty text".
        curve.push_back(math::Vec2d(1, 1));
        String quantity = "left over";
        // The expected result follows from the pairs: "400,5;0,7" becomes "400 5 0 7", whose four
        // parts make no pair, so the call must give false.
        EXPECT_EQ(parseSpdText(c.text, curve, quantity), !c.pairs.empty());
        EXPECT_EQ(quantity, c.quantity);
        // Stops the test on a wrong count, because the loop below indexes `curve` by the expected
        // size and would read past a shorter one.
        ASSERT_EQ(curve.size(), c.pairs.size());
        for (uint64 i = 0; i < c.pairs.size(); ++i) EXPECT_EQ(curve[i], c.pairs[i]) << i;
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
