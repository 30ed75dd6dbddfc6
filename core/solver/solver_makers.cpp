#include "core/solver/solver_makers.h"

#include <mutex>

#include "corelib/log.h"

namespace qm::vessa {

namespace {

struct Registry {
    std::mutex mutex;
    SolverMaker makers[2];
};

Registry& registry() {
    // An object, not a heap block left alive: the library can be unloaded, and a block its start
    // registers in would outlive it as a leak. The start's registrations reach it first, so it ends
    // after them.
    static Registry instance;
    return instance;
}

// The kind's user-facing name.
const char* kindName(SolverKind kind) {
    return kind == SolverKind::Korvel ? "korvel" : "pendra";
}

// The kind's maker now; empty when it has none.
SolverMaker makerOf(SolverKind kind) {
    const std::lock_guard lock(registry().mutex);
    return registry().makers[int(kind)];
}

}  // namespace

ScopedSolverMaker::ScopedSolverMaker(SolverKind kind, SolverMaker maker)
    : m_registration(registry().mutex, registry().makers[int(kind)], std::move(maker)) {}

bool hasSolverMaker(SolverKind kind) {
    return bool(makerOf(kind));
}

void reportMissingSolverMaker(SolverKind kind) {
    logError("Cannot create solver '%s': not available in this build.", kindName(kind));
}

std::unique_ptr<SolverOld> makeSolver(SolverKind kind, bool interactive, vessa_sdk::Node settings,
                                      vessa_sdk::Node pass) {
    const SolverMaker maker = makerOf(kind);
    if (!maker) {
        reportMissingSolverMaker(kind);
        return nullptr;
    }
    return maker(interactive, settings, pass);
}

}  // namespace qm::vessa
