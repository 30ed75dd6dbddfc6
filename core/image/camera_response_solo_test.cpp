// Selecting camera response models: what is logged once per process and model is seen here, in
// a program of its own, where no earlier test can have selected a model first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/camera_response.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::consoleOutputOf;

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A known model, written in lower case among blanks, is recognised: its missing curves are
// reported once over ten selections (another message between them, so that the log's dropping
// of a repeated line does not hide a second report), and each selection stores its values. A
// name that is no model is reported as not found, with the name as given, and keeps the curves.
TEST(CameraResponseModels, SelectionReportsMissingCurvesOncePerModel) {
    CameraResponseFunctions response;
    std::string log = consoleOutputOf([&] {
        for (int i = 0; i < 10; ++i) {
            EXPECT_FALSE(response.setModel(String::format("NO_SUCH_FILM_%d", i), 1, 1));
            EXPECT_FALSE(response.setModel(" kodachrome_64cd ", float(i), 0.5f));
        }
    });
    EXPECT_EQ(occurrences(log,
                          "Camera response model 'KODACHROME_64CD' cannot be used: the "
                          "response curves are not part of this build."),
              1u)
        << log;
    EXPECT_EQ(occurrences(log, "' not found."), 10u) << log;
    EXPECT_EQ(response.model(), "KODACHROME_64CD");
    EXPECT_EQ(response.exposureBias, 9);
    EXPECT_EQ(response.burn, 0.5f);
    EXPECT_FALSE(response.hasCurves());

    const std::vector<float> table(CameraResponseFunctions::kSamples, 0.5f);
    response.setCurveTables(table.data(), table.data(), table.data());
    log = consoleOutputOf([&] { EXPECT_FALSE(response.setModel("KODACHROME_64", 3, 1)); });
    EXPECT_NE(log.find("Camera response model 'KODACHROME_64' not found."), std::string::npos)
        << log;
    EXPECT_EQ(response.model(), "KODACHROME_64");
    EXPECT_EQ(response.exposureBias, 3);
    EXPECT_TRUE(response.hasCurves());
    // Another known model leaves no curves: those of the one before are not its own.
    consoleOutputOf([&] { EXPECT_FALSE(response.setModel("ADVANTIX_100CD", 1, 1)); });
    EXPECT_FALSE(response.hasCurves());
    // Tables come as three or not at all.
    response.setCurveTables(table.data(), nullptr, table.data());
    EXPECT_FALSE(response.hasCurves());
}

}  // namespace
}  // namespace qm::vessa
