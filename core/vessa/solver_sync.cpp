// How the solver list follows the scene's passes, and how one pass's solver is made.
#include <algorithm>
#include <optional>
#include <vector>

#include "core/solver/solver_makers.h"
#include "core/vessa/pass_options.h"
#include "core/vessa/vessa.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

namespace {

// The solver of `pass` in `solvers`, or the end.
SolverList::iterator solverOf(SolverList& solvers, const vessa_sdk::Node& pass) {
    return std::find_if(
        solvers.begin(), solvers.end(),
        [&](const std::shared_ptr<SolverOld>& solver) { return solver->pass == pass; });
}

// The kind of solver a beauty pass gets; none for the engine modes and solvers this core leaves
// to others.
std::optional<SolverKind> solverKindOf(const vessa_sdk::Node& pass, bool interactive) {
    // Interactive mode decides before the pass is read, so even a pass that asks for "lorvanth"
    // gets Korvel there.
    if (interactive) return SolverKind::Korvel;
    const PassChoice choice = readPassChoice(pass);
    // Without a kind, createSolver returns null and syncSolvers leaves the pass without a solver.
    if (choice.engineMode == "quintar" || choice.solver == "lorvanth") return std::nullopt;
    // Any other text than "korvel" falls to Rimo here, "vask" as well as "pendra".
    return choice.solver == "korvel" ? SolverKind::Korvel : SolverKind::Rimo;
}

}  // namespace

// One beauty pass with an available maker is enough for true. Missing kinds are collected once
// each and reported only when no maker was found at all; a scene whose passes need no solver from
// this core also gives true.
bool Vessa::canMakeSolvers(vessa_sdk::Scene scene) {
    // Solvers kept from an earlier render may serve again.
    if (solverCount() > 0) return true;
    const bool interactive = interactiveEnabled();
    std::vector<SolverKind> missing;
    for (const vessa_sdk::Node& pass : scene.allPasses()) {
        if (!isBeautyPass(pass)) continue;
        const std::optional<SolverKind> kind = solverKindOf(pass, interactive);
        if (!kind) continue;
        if (hasSolverMaker(*kind)) return true;
        if (std::find(missing.begin(), missing.end(), *kind) == missing.end())
            missing.push_back(*kind);
    }
    for (const SolverKind kind : missing) reportMissingSolverMaker(kind);
    return missing.empty();
}

// The list is taken by value, so its references go when the call returns; a solver ends then
// unless a sequence or a caller still shares it.
void Vessa::dropSolvers(SolverList solvers) {
    for (const std::shared_ptr<SolverOld>& solver : solvers) {
        if (!solver->ended)
            logDevWarning("Deleting solver '%s' before it has ended.", solver->pass.name().buf());
        solver->finalizeVsiFiles();
    }
}

// The list is emptied under its lock, but the solvers are finalised and released after it, for the
// lock order told in ~Vessa.
void Vessa::deleteSolvers() {
    SolverList solvers;
    {
        const std::lock_guard lock(m_solversMutex);
        solvers.swap(m_solvers);
        solversChanged();
    }
    dropSolvers(std::move(solvers));
}

vessa_sdk::Node Vessa::settingsNode() {
    const vessa_sdk::Node settings = m_context->sdkScene().settings(false);
    if (!settings) logError("There is no settings node.");
    return settings;
}

// Stops the sequence, then rebuilds the list in the order of the scene's passes, moving over
// solvers whose pass is still there and making the rest. The observer lock is held throughout and
// subscribeAll takes it again on this thread, so that mutex has to be recursive.
bool Vessa::syncSolvers() {
    // Syncing deletes solvers: never from a thread of the sequence that runs them.
    if (onRenderThread()) {
        logError("Cannot synchronise the solvers from a render thread.");
        return false;
    }
    const std::lock_guard control(m_controlMutex);
    const std::lock_guard observerLock(m_observerMutex);
    stopAll(true, false);
    SolverList reusable;
    {
        const std::lock_guard lock(m_solversMutex);
        reusable.swap(m_solvers);
        solversChanged();
    }
    {
        const std::lock_guard lock(m_mutex);
        // A mode switch changes which kind every pass gets: all solvers are made anew.
        if (m_interactiveChanged) {
            dropSolvers(std::move(reusable));
            reusable.clear();
        }
        m_interactiveChanged = false;
    }
    const vessa_sdk::NodeVector passes = m_context->sdkScene().allPasses();
    if (passes.empty()) {
        dropSolvers(std::move(reusable));
        logError("There are no render passes.");
        return false;
    }
    std::erase_if(reusable, [&](const std::shared_ptr<SolverOld>& solver) {
        return std::find(passes.begin(), passes.end(), solver->pass) == passes.end();
    });

    SolverList rebuilt;
    uint64 beautyCount = 0;
    // With passes A (beauty), B (beauty) and C (albedo), a normal sync makes solvers for A and B,
    // counts 2 and warns, while C gets null from createSolver. An interactive sync leaves the loop
    // after A.
    for (const vessa_sdk::Node& pass : passes) {
        const bool beauty = isBeautyPass(pass);
        const bool interactive = interactiveEnabled();
        if (solverOf(rebuilt, pass) != rebuilt.end()) {
            beautyCount += beauty;
        } else if (const auto kept = solverOf(reusable, pass); kept != reusable.end()) {
            // The pass matches, so createSolver returns this same solver, set up afresh, and not
            // null.
            rebuilt.push_back(createSolver(pass, *kept));
            reusable.erase(kept);
            beautyCount += beauty;
        } else {
            if (!beauty && interactive) continue;
            beautyCount += beauty;
            if (std::shared_ptr<SolverOld> made = createSolver(pass, nullptr))
                rebuilt.push_back(std::move(made));
            // Leaves after the first beauty pass even when no solver could be made for it.
            if (interactive) break;
            continue;
        }
        if (beautyCount != 0 && interactive) break;
    }
    reusable.clear();
    const bool interactive = interactiveEnabled();
    if (beautyCount > 1) logWarning("Rendering more than one beauty pass.");
    if (beautyCount == 0 && interactive) logError("IPR requires at least one beauty pass.");
    // The solvers no longer kept end once the list's lock is let go (see ~Vessa).
    {
        const std::lock_guard lock(m_solversMutex);
        m_solvers.swap(rebuilt);
        solversChanged();
    }
    return solverCount() != 0;
}

// A null `existing` asks for a new solver, which a pass that is not a beauty pass does not get;
// otherwise the given solver is set up again and returned.
std::shared_ptr<SolverOld> Vessa::createSolver(vessa_sdk::Node pass,
                                               std::shared_ptr<SolverOld> existing) {
    if (existing && !(existing->pass == pass)) {
        logError("Attempt to re-initialize solver for pass '%s' with pass '%s'.",
                 existing->pass.name().buf(), pass.name().buf());
        return existing;
    }
    const vessa_sdk::Node settings = settingsNode();
    std::shared_ptr<SolverOld> solver = std::move(existing);
    if (isBeautyPass(pass)) {
        const bool interactive = interactiveEnabled();
        if (!solver)
            if (const std::optional<SolverKind> kind = solverKindOf(pass, interactive))
                solver = makeSolver(*kind, interactive, settings, pass);
        // Set in list order, since a list may carry one key twice: "vask" gives rimoMode as "bpt",
        // then as "ptmis".
        if (solver)
            for (const SolverOption& option : beautyPassOptions(pass)) solver->setOption(option);
    }
    if (!solver) return nullptr;
    solver->interactive = interactiveEnabled();
    // Switched on here but not off; setDisplayTransform sets the listed solvers either way.
    if (m_displayTransform) solver->vsi->displayTransform = true;
    subscribeAll(*solver);
    return solver;
}

}  // namespace qm::vessa
