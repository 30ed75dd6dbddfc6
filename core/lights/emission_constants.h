#pragma once

namespace qm::vessa {

// The constants the lights' sampling and densities are written with, in double precision.
inline constexpr double kOneOverTwoPi = 0.15915494309189535;
inline constexpr double kFullTurn = 6.283185307179586;
inline constexpr double kOneOverPi = 0.3183098861837907;
inline constexpr double kHalfDegree = 0.008726646259971648;  // radians in half a degree
// The smallest density and cosine an emitted ray may have: 1e-6 in single precision.
inline constexpr double kSmallestEmission = 9.999999974752427e-7;

}  // namespace qm::vessa
