#include "nodes/solar/time_zones.h"

#include <algorithm>
#include <cmath>

#include "sdk/values/real_to_integer.h"

namespace qm::vessa_sdk::nodes {

namespace {

constexpr double kWestEdge = -168.08443;
constexpr double kRowsPerDegree = 12.5;
// The Miller cell: 1649 (the equator; the double next above it) plus 1649 / M(90 degrees) times
// M(latitude) = ln(tan(pi/4 + 0.4 latitude)), with the latitude in degrees.
constexpr double kEquatorCell = 1649.0000000000002;
constexpr double kMillerScale = 894.8679236497411;
constexpr double kMillerLatitude = 0.006981317007977318;  // 0.4 * pi / 180
constexpr double kQuarterTurn = 0.7853981633974483;

// Truncated toward zero into [0, last]; NaN (a latitude far beyond the poles) gives 0.
int64 truncatedInto(double value, int64 last) {
    return std::clamp<int64>(realToInt(std::trunc(value)), 0, last);
}

}  // namespace

double utcOffsetAt(double latitude, double longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return 0.0;
    // West of the first row (Samoa, Niue, the western Aleutians) the same meridians lie in the
    // grid's last rows, 360 degrees on.
    double east = std::fmod(longitude - kWestEdge, 360.0);
    if (east < 0.0) east += 360.0;
    const double miller = std::log(std::tan(latitude * kMillerLatitude + kQuarterTurn));
    const int64 cell = truncatedInto(kEquatorCell + kMillerScale * miller, kTimeZoneCells - 1);
    const int64 row = truncatedInto(east * kRowsPerDegree, kTimeZoneRows - 1);
    const ds::Vector<unsigned char>& grid = timeZoneMap();
    const uint64 index = static_cast<uint64>(cell + kTimeZoneCells * row);
    if (index >= grid.size()) return 0.0;
    return (static_cast<int>(grid[index]) - 126) * 0.125;
}

}  // namespace qm::vessa_sdk::nodes
