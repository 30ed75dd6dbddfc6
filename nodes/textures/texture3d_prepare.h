#pragma once

#include <concepts>

#include "nodes/framework/texture_records.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk::nodes {

// The Prep step of every record built on Texture3dInfo, as the texture3d base itself takes it:
// the projection and space codes and the cached xform decomposed. A type with state of its own
// gives its own prepareState, which calls parseModes() too.
template <class Record>
requires std::derived_from<Record, Texture3dInfo>
bool prepareState(Record& record, const interfaces::INode&) {
    record.parseModes();
    return true;
}

}  // namespace qm::vessa_sdk::nodes
