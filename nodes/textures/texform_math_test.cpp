// The tile arithmetic the texture-coordinate transforms share, against the floor and its parity
// worked out the long way.
#include "nodes/textures/texform_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm::vessa_sdk::nodes {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The oracle: the floor, and whether it leaves a remainder of 1 or -1 by 2.
bool floorIsOdd(double coordinate) {
    const double tile = std::floor(coordinate);
    return std::isfinite(tile) && std::fmod(tile, 2.0) != 0.0;
}

// Tile edges on both sides of 0, values next to them, the subnormals (the smallest negative one
// halves to 0), the largest doubles with a fraction and those beyond, where every double is an
// even integer, and the non-finite ones, which lie in no odd tile.
TEST(TexformMath, OddTilesFollowTheParityOfTheFloor) {
    const double smallest = std::numeric_limits<double>::denorm_min();
    const double below2p53 = std::nextafter(9007199254740992.0, 0.0);
    for (const double coordinate : {0.0,
                                    -0.0,
                                    0.25,
                                    -0.25,
                                    1.0,
                                    -1.0,
                                    1.4,
                                    2.0,
                                    -2.0,
                                    std::nextafter(1.0, 0.0),
                                    std::nextafter(-1.0, 0.0),
                                    std::nextafter(-1.0, -2.0),
                                    std::nextafter(2.0, 3.0),
                                    smallest,
                                    -smallest,
                                    -3.0 * smallest,
                                    4503599627370495.5,
                                    -4503599627370495.5,
                                    below2p53,
                                    -below2p53,
                                    9007199254740992.0,
                                    1e300,
                                    -1e300,
                                    std::numeric_limits<double>::max(),
                                    kInfinity,
                                    -kInfinity,
                                    kNaN}) {
        EXPECT_EQ(inOddTile(coordinate), floorIsOdd(coordinate)) << coordinate;
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
