// A host's sun-position module for the tests: it answers fixed angles, which no real sun
// position gives at the tests' dates, so a test sees which routine answered.
#include "sdk/solar/testdata/fixed_sol_track.h"
#include "sdk/api/sol_track.h"

extern "C" __attribute__((visibility("default"))) void SolTrack(
    const qm::vessa_sdk::SolTrackTime*, const qm::vessa_sdk::SolTrackLocation*,
    qm::vessa_sdk::SolTrackPosition* position, qm::int32, qm::int32, qm::int32, qm::int32) {
    position->altitudeRefracted = qm::vessa_sdk::testing::kFixedAltitude;
    position->azimuth = qm::vessa_sdk::testing::kFixedAzimuth;
}
