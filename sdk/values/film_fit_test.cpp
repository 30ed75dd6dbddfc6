#include "sdk/api/film_fit.h"

#include <gtest/gtest.h>

namespace qm::vessa_sdk {
namespace {

TEST(FilmFit, ReadsTheWordsTrimmedAndIgnoringCase) {
    const struct {
        const char* text;
        FilmFit fit;
    } cases[] = {
        {" FILL ", FilmFit_Fill},           {"Overscan", FilmFit_Overscan},
        {"\tvertical\n", FilmFit_Vertical}, {"horizontal", FilmFit_Horizontal},
        {"", FilmFit_Horizontal},           {"   ", FilmFit_Horizontal},
        {"fit", FilmFit_Horizontal},        {"fill screen", FilmFit_Horizontal},
    };
    for (const auto& c : cases) EXPECT_EQ(filmFitFromString(c.text), c.fit) << '"' << c.text << '"';
}

TEST(FilmFit, WritesEachModeAndHorizontalForOtherValues) {
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "horizontal"}, {1, "vertical"},   {2, "fill"},
                 {3, "overscan"},   {7, "horizontal"}, {-1, "horizontal"}};
    for (const auto& c : cases)
        EXPECT_EQ(filmFitToString(static_cast<FilmFit>(c.value)), String(c.text)) << c.value;
}

TEST(FilmFit, EveryWordReadsBackAsItsMode) {
    for (int value = 0; value < 4; ++value) {
        const auto fit = static_cast<FilmFit>(value);
        EXPECT_EQ(filmFitFromString(filmFitToString(fit)), fit);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk
