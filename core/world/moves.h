#pragma once

#include <initializer_list>
#include <utility>

#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// What an edit moved: the transform nodes whose matrices it set, when known, and whether that
// was all it did. A move raises the geometry flag beside the transforms flag when its node holds
// geometry; only an edit that did nothing else may still take the road of a move alone.
struct Moves {
    vessa_sdk::NodeVector nodes;
    // Every change of the edit set the matrix of one of `nodes`.
    bool alone = false;

    Moves() = default;
    // Moves named without saying whether the edit did more: it may have.
    Moves(vessa_sdk::NodeVector moved, bool nothingElse = false)  // NOLINT: a list reads as moves
        : nodes(std::move(moved)), alone(nothingElse) {}
    Moves(std::initializer_list<vessa_sdk::Node> moved)  // NOLINT
        : nodes(moved) {}
};

}  // namespace qm::vessa
