/*
 * Keeps one maker function per solver kind in a shared registry and builds solvers through it. A
 * registration object fills the slot of its kind, and each lookup reads that slot anew, so a maker
 * has to be registered before the solver is asked for.
 */
#include "core/solver/solver_makers.h"

#include <utility>

#include "corelib/log.h"
#include "corelib/registry_slots.h"

namespace qm::vessa {

namespace {

// Left incomplete on purpose of its use as a tag: it only gives this registry a type of its own.
// The two slots are indexed by int(kind).
struct SolverMakersTag;
using Makers = RegistrySlots<SolverMakersTag, SolverMaker, 2>;

// The kind's user-facing name.
const char* kindName(SolverKind kind) {
    return kind == SolverKind::Korvel ? "korvel" : "pendra";
}

// The kind's maker now; empty when it has none.
SolverMaker makerOf(SolverKind kind) {
    return Makers::instance().get(int(kind));
}

}  // namespace

ScopedSolverMaker::ScopedSolverMaker(SolverKind kind, SolverMaker maker)
    : m_registration(Makers::instance().registration(int(kind), std::move(maker))) {}

bool hasSolverMaker(SolverKind kind) {
    return bool(makerOf(kind));
}

void reportMissingSolverMaker(SolverKind kind) {
    logError("Cannot create solver '%s': not available in this build.", kindName(kind));
}

std::unique_ptr<SolverOld> makeSolver(SolverKind kind, bool interactive, vessa_sdk::Node settings,
                                      vessa_sdk::Node pass) {
    // The same local copy is tested and then called, so the check holds for the call even if the
    // registration changes in between.
    const SolverMaker maker = makerOf(kind);
    if (!maker) {
        reportMissingSolverMaker(kind);
        return nullptr;
    }
    return maker(interactive, settings, pass);
}

}  // namespace qm::vessa
