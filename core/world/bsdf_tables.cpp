#include "core/world/bsdf_tables.h"

#include <mutex>
#include <optional>
#include <utility>

namespace qm::vessa {

namespace {

struct TableState {
    std::mutex mutex;
    BsdfTableBuilder builder;
    std::optional<bool> built;  // the builder's answer, once it ran
};

TableState& tableState() {
    // An object, not a heap block left alive: the library can be unloaded, and a block its start
    // registers in would outlive it as a leak. The start's registrations reach it first, so it ends
    // after them.
    static TableState instance;
    return instance;
}

// A result belongs to the builder that gave it; every change of builder drops it.
void forgetBuild() {
    tableState().built.reset();
}

}  // namespace

ScopedBsdfTableBuilder::ScopedBsdfTableBuilder(BsdfTableBuilder builder)
    : m_registration(tableState().mutex, tableState().builder, std::move(builder), &forgetBuild) {}

bool initBsdfData() {
    TableState& state = tableState();
    const std::lock_guard lock(state.mutex);
    if (state.built) return *state.built;
    if (!state.builder) return false;
    state.built = state.builder();
    return *state.built;
}

}  // namespace qm::vessa
