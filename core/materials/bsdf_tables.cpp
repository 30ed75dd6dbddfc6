/*
 * Runs the installed table builder on demand and remembers its answer, failure included; a scoped
 * object swaps in another builder and puts the previous one back when destroyed, all under one
 * mutex.
 */
#include "core/materials/bsdf_tables.h"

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
    // Never deleted, so the state stays usable while other statics are destroyed at exit.
    static TableState* instance = new TableState;
    return *instance;
}

}  // namespace

ScopedBsdfTableBuilder::ScopedBsdfTableBuilder(BsdfTableBuilder builder) {
    TableState& state = tableState();
    const std::lock_guard lock(state.mutex);
    m_previous = std::exchange(state.builder, std::move(builder));
    state.built.reset();
}

ScopedBsdfTableBuilder::~ScopedBsdfTableBuilder() {
    TableState& state = tableState();
    const std::lock_guard lock(state.mutex);
    state.builder = std::move(m_previous);
    state.built.reset();
}

bool initBsdfData() {
    TableState& state = tableState();
    const std::lock_guard lock(state.mutex);
    if (state.built) return *state.built;
    if (!state.builder) return false;
    // The builder runs with the lock held, so it must not call back into this function.
    state.built = state.builder();
    return *state.built;
}

}  // namespace qm::vessa
