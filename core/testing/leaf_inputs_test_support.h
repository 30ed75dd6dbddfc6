// Inputs of the geometry leaves that the tests of several folders set alike: real inputs by name,
// a hair patch of one straight hair and grass of one blade.
#pragma once

#include <initializer_list>

#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa::testing {

struct RealInput {
    const char* name;
    double value;
};
inline void setReals(vessa_sdk::Node node, std::initializer_list<RealInput> inputs) {
    for (const RealInput& input : inputs) node[input.name] = input.value;
}

// A "spheres" patch of one hair at its centre, standing up and straight, 1 m long and `thickness`
// mm thick from root to tip: a ball of radius thickness / 2000 at the root and six at the tip.
inline void oneStraightHair(vessa_sdk::Node spheres, double thickness) {
    spheres["hairs"] = 1u;
    setReals(spheres, {{"sizeX", 1e-6},
                       {"sizeY", 1e-6},
                       {"lengthMax", 1000},
                       {"lengthDeviation", 0},
                       {"thicknessBase", thickness},
                       {"thicknessTip", thickness},
                       {"inclinationBase", 0},
                       {"curveBegin", 1}});
}

// Grass of round, straight blades `length` cm long and 2 cm thick, one on a square of side 4 mm
// (density x area = 1.5).
inline vessa_sdk::Node oneBladeGrass(vessa_sdk::Scene scene, const char* name, double length) {
    vessa_sdk::Node grass = scene.createNode("grass", name);
    grass["type"] = "round";
    grass["density"] = 93750u;
    setReals(grass, {{"densityMultiplier", 1},
                     {"length", length},
                     {"lengthVariation", 0},
                     {"baseRadius", 2},
                     {"tipRadius", 2},
                     {"stiffness", 1}});
    return grass;
}

}  // namespace qm::vessa::testing
