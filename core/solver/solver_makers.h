#pragma once

#include <functional>
#include <memory>

#include "core/solver/solver_old.h"
#include "corelib/scoped_registration.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The two solver kinds a pass can get: the main CPU path tracer's adapter and the developer path
// tracer. Each is made by the maker its solver registers.
enum class SolverKind { Korvel, Rimo };

using SolverMaker = std::function<std::unique_ptr<SolverOld>(
    bool interactive, vessa_sdk::Node settings, vessa_sdk::Node pass)>;

// Registers the maker of a kind for the life of the object, then restores the earlier one.
class ScopedSolverMaker {
public:
    ScopedSolverMaker(SolverKind kind, SolverMaker maker);

private:
    ScopedRegistration<SolverMaker> m_registration;
};

// Whether the kind has a maker, so that a caller can refuse a render before it prepares one.
bool hasSolverMaker(SolverKind kind);
// Logs that the kind has no maker.
void reportMissingSolverMaker(SolverKind kind);

// A solver of the kind; null, with a logged error, when the kind has no maker.
std::unique_ptr<SolverOld> makeSolver(SolverKind kind, bool interactive, vessa_sdk::Node settings,
                                      vessa_sdk::Node pass);

}  // namespace qm::vessa
