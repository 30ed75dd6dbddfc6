#pragma once

#ifdef VESSA_TEST_SOL_TRACK_MODULE
#include "corelib/testing/built_file_test_support.h"
#endif

// The angles the tests' sun-position module answers, and where the build put that module.
namespace qm::vessa_sdk::testing {

constexpr double kFixedAltitude = 0.125;
constexpr double kFixedAzimuth = -2.5;

#ifdef VESSA_TEST_SOL_TRACK_MODULE
inline const char* fixedSolTrackModule() {
    return VESSA_TEST_SOL_TRACK_MODULE;
}
#endif

}  // namespace qm::vessa_sdk::testing
