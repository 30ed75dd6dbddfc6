#include "sdk/colour/color_transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using qm::vessa_sdk::impl::applyTransfer;
using qm::vessa_sdk::impl::Transfer;

// The published formulas in double: IEC 61966-2-1 for sRGB, ITU-R BT.709 for Rec. 709 (with the
// scale and break at full precision, which join its pieces). Each takes the branch that the
// float function must take for this input, so a wrong branch shows as a wrong value even where
// the two branches nearly meet.
constexpr double kBt709Scale = 1.09929682680944;
constexpr double kBt709Break = 0.018053968510807;

double srgbToLinearFormula(double x, bool powerBranch) {
    return powerBranch ? std::pow((x + 0.055) / 1.055, 2.4) : x / 12.92;
}
double linearToSrgbFormula(double x, bool powerBranch) {
    return powerBranch ? 1.055 * std::pow(x, 1 / 2.4) - 0.055 : x * 12.92;
}
double rec709ToLinearFormula(double x, bool powerBranch) {
    return powerBranch ? std::pow((x + kBt709Scale - 1) / kBt709Scale, 1 / 0.45) : x / 4.5;
}
double linearToRec709Formula(double x, bool powerBranch) {
    return powerBranch ? kBt709Scale * std::pow(x, 0.45) - (kBt709Scale - 1) : x * 4.5;
}

struct TransferCase {
    const char* name;
    Transfer transfer;
    double (*formula)(double, bool);
    float edge;
    bool edgeTakesPower;  // whether exactly `edge` takes the power branch
};

const TransferCase kTransfers[] = {
    {"sRGB to linear", Transfer::SrgbToLinear, srgbToLinearFormula, 0.04045f, false},
    {"linear to sRGB", Transfer::LinearToSrgb, linearToSrgbFormula, 0.0031308f, false},
    {"Rec709 to linear", Transfer::Rec709ToLinear, rec709ToLinearFormula, float(4.5 * kBt709Break),
     true},
    {"linear to Rec709", Transfer::LinearToRec709, linearToRec709Formula, float(kBt709Break), true},
};

bool takesPower(const TransferCase& c, float x) {
    return x > c.edge || (x == c.edge && c.edgeTakesPower);
}

// The float constants and the single-precision power stay within this of the double formula.
void expectMatchesFormula(const TransferCase& c, float x) {
    const double expected = c.formula(x, takesPower(c, x));
    const float got = applyTransfer(c.transfer, x);
    EXPECT_NEAR(got, expected, 2e-7 + 2e-6 * std::fabs(expected)) << c.name << " of " << x;
}

TEST(ColorTransfer, BranchEdgesAndTheirNeighboursMatchTheFormulas) {
    for (const TransferCase& c : kTransfers) {
        const float below = std::nextafter(c.edge, 0.0f);
        const float above = std::nextafter(c.edge, 1.0f);
        for (float x : {0.0f, below, c.edge, above, 1.0f}) expectMatchesFormula(c, x);
    }
}

// The two pieces of each curve meet at its break, so neighbouring values never jump.
TEST(ColorTransfer, PiecesMeetAtTheBreak) {
    for (const TransferCase& c : kTransfers) {
        const float below = applyTransfer(c.transfer, std::nextafter(c.edge, 0.0f));
        const float above = applyTransfer(c.transfer, std::nextafter(c.edge, 1.0f));
        EXPECT_NEAR(below, above, 1e-5 * above) << c.name;
    }
}

TEST(ColorTransfer, ExactEdgesTakeTheirBranch) {
    EXPECT_EQ(applyTransfer(Transfer::LinearToSrgb, 0.0031308f), 0.0031308f * 12.92f);
    EXPECT_EQ(applyTransfer(Transfer::SrgbToLinear, 0.04045f), 0.04045f * 0.07739938f);
    const float encodeBreak = float(kBt709Break);
    EXPECT_EQ(applyTransfer(Transfer::LinearToRec709, encodeBreak),
              float(kBt709Scale) * std::pow(encodeBreak, 0.45f) - float(kBt709Scale - 1));
    const float decodeBreak = float(4.5 * kBt709Break);
    EXPECT_EQ(
        applyTransfer(Transfer::Rec709ToLinear, decodeBreak),
        std::pow(decodeBreak * float(1 / kBt709Scale) + float((kBt709Scale - 1) / kBt709Scale),
                 2.2222223f));
}

TEST(ColorTransfer, SweepOfTheUnitIntervalMatchesTheFormulas) {
    for (const TransferCase& c : kTransfers) {
        for (int i = 0; i <= 10000; ++i) expectMatchesFormula(c, float(i) / 10000);
    }
}

TEST(ColorTransfer, RoundTripsGiveTheValueBack) {
    const std::pair<Transfer, Transfer> pairs[] = {
        {Transfer::LinearToSrgb, Transfer::SrgbToLinear},
        {Transfer::LinearToRec709, Transfer::Rec709ToLinear},
    };
    for (const auto& [encode, decode] : pairs) {
        for (int i = 0; i <= 10000; ++i) {
            const float x = float(i) / 10000;
            const float back = applyTransfer(decode, applyTransfer(encode, x));
            EXPECT_NEAR(back, x, 1e-6 + 4e-6 * x) << x;
        }
    }
}

// Rows of RGBA pixels with padding between rows; the values span [0, 1.25] including both sides
// of every edge.
struct StridedImage {
    static constexpr int kWidth = 37, kHeight = 5, kChannels = 4, kRowFloats = kWidth * 4 + 3;
    std::vector<float> pixels = std::vector<float>(kRowFloats * kHeight);

    StridedImage() {
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = float(i % 211) / 168.8f;
    }
    void apply(Transfer transfer, int channels = kChannels) {
        applyTransfer(transfer, pixels.data(), kWidth, kHeight, channels, sizeof(float),
                      kChannels * sizeof(float), kRowFloats * sizeof(float));
    }
};

TEST(ColorTransfer, StridedRowsConvertTheColourChannelsByTheFormula) {
    for (Transfer transfer : {Transfer::SrgbToLinear, Transfer::LinearToSrgb,
                              Transfer::Rec709ToLinear, Transfer::LinearToRec709}) {
        StridedImage image;
        image.apply(transfer);
        const StridedImage original;
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            const size_t inRow = i % StridedImage::kRowFloats;
            const bool colour = inRow < StridedImage::kWidth * 4u && inRow % 4 != 3;
            // alpha and row padding untouched
            const float expected =
                colour ? applyTransfer(transfer, original.pixels[i]) : original.pixels[i];
            EXPECT_EQ(image.pixels[i], expected) << "float " << i << " of " << original.pixels[i];
        }
    }
}

TEST(ColorTransfer, FewerThanThreeChannelsConvertOnlyThose) {
    StridedImage image;
    const StridedImage original;
    image.apply(Transfer::SrgbToLinear, 2);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const size_t inRow = i % StridedImage::kRowFloats;
        const bool converted = inRow < StridedImage::kWidth * 4u && inRow % 4 < 2;
        if (converted)
            EXPECT_FLOAT_EQ(image.pixels[i],
                            applyTransfer(Transfer::SrgbToLinear, original.pixels[i]));
        else
            EXPECT_EQ(image.pixels[i], original.pixels[i]) << i;
    }
}

// A packed RGB image: the last pixel must not reach past the buffer (ASan sees it), and each
// pixel keeps to its own three floats.
TEST(ColorTransfer, PackedRgbConvertsEveryFloatAndNothingBeyond) {
    std::vector<float> rgb = {0.5f, 0.02f, 1.0f, 0.001f, 0.3f, 0.8f};
    std::vector<float> expected = rgb;
    for (float& v : expected) v = applyTransfer(Transfer::LinearToSrgb, v);
    applyTransfer(Transfer::LinearToSrgb, rgb.data(), 2, 1, 3, 4, 12, 24);
    EXPECT_EQ(rgb, expected);
}

}  // namespace
