// The sun-position requests of the tests that show which routine a process chose: one instant
// and place, what the built-in routine answers there, and the host module that answers fixed
// angles instead.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "corelib/os/module.h"
#include "corelib/path.h"
#include "sdk/api/sun_position.h"
#include "sdk/solar/sol_track.h"
#include "sdk/solar/testdata/fixed_sol_track.h"

namespace qm::vessa_sdk::testing {

// Midsummer noon, universal time, in the Netherlands.
constexpr SolTrackTime kSampleTime{2020, 6, 21, 12, 0, 0, 0.0};
constexpr double kSampleLatitude = 52.0;
constexpr double kSampleLongitude = 5.0;

inline math::Vec2d requestSampleAngles() {
    return computeSunAngles(computeJulianDate(2020, 6, 21, 12, 0, 0.0, 0.0, false), kSampleLatitude,
                            kSampleLongitude);
}

// The built-in routine called directly, as the requests call it.
inline math::Vec2d builtInSampleAngles() {
    SolTrackLocation location;
    location.latitude = kSampleLatitude * 0.017453292519943295;
    location.longitude = kSampleLongitude * 0.017453292519943295;
    location.pressure = 101.0;
    location.temperature = 283.0;
    SolTrackPosition position;
    impl::builtInSolTrack(&kSampleTime, &location, &position, 0, 0, 1, 1);
    return math::Vec2d(position.altitudeRefracted, position.azimuth);
}

inline void expectBuiltInAngles(const math::Vec2d& angles) {
    const math::Vec2d expected = builtInSampleAngles();
    EXPECT_NEAR(angles.x, expected.x, 1e-9);
    EXPECT_NEAR(angles.y, expected.y, 1e-9);
    EXPECT_NE(angles.x, kFixedAltitude);
}

// Where a module beside this program is looked for: the library's module is the program itself.
inline std::string besideThisProgram() {
    return qm::Path::join(qm::Path::dir(os::modulePath(nullptr), false), "libSolTrack.so").buf();
}

// A copy of the fixed-angle module at `path`, removed when the object goes.
class PlacedModule {
public:
    explicit PlacedModule(std::string path) : m_path(std::move(path)) {
        std::filesystem::copy_file(fixedSolTrackModule(), m_path,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ~PlacedModule() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    PlacedModule(const PlacedModule&) = delete;
    PlacedModule& operator=(const PlacedModule&) = delete;

private:
    std::string m_path;
};

}  // namespace qm::vessa_sdk::testing
