#pragma once

#include "corelib/math_vectors.h"

namespace qm::vessa {

// Viewing conditions of the CAM16 colour-appearance model: the situation (fields whiteX to
// surroundF) and the factors derived from it.
struct ViewingConditions {
    float whiteX, whiteY, whiteZ;  // reference white, Y = 100
    float backgroundY;             // Y_b
    float adaptingLuminance;       // L_A in cd/m2
    float surroundF;               // F
    float flQuarter;               // F_L^(1/4)
    float surroundC;               // c
    float nc;                      // N_c
    float dR, dG, dB;              // degree-of-adaptation gain per cone channel
    float fl;                      // F_L
    float n;                       // Y_b / Y_w
    float z;                       // 1.48 + sqrt(n)
    float nbb;                     // N_bb
    float ncb;                     // N_cb
    float achromaticWhite;         // A_w
};

// An average surround under D65 (Y_b 20, L_A 50), with A_w computed in float on first use.
// Created once and never destroyed.
const ViewingConditions& defaultViewingConditions();

// Adapts cone responses by the gains dR, dG, dB and applies the post-adaptation compression
// with F_L. Null conditions mean the defaults.
math::Vec3f ciecam02Compress(const math::Vec3f& cones, const ViewingConditions* conditions);

// CAM16-UCS (J', a', b') of CIE XYZ with Y in 0..1. Null conditions mean the defaults.
math::Vec3f ciecam02Forward(const math::Vec3f& xyz, const ViewingConditions* conditions);

}  // namespace qm::vessa
