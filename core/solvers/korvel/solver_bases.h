#pragma once

#include "corelib/thread_region_pool.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The engine-core side of a solver of one beauty pass: the pass it renders.
class Engine {
public:
    explicit Engine(vessa_sdk::Node passNode) : pass(std::move(passNode)) {}
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    virtual ~Engine() = default;

    vessa_sdk::Node pass;
};

// A solver that renders its pass when its owner asks.
class Solver : public Engine {
public:
    using Engine::Engine;
    // Renders the pass once, on the owner's solver thread.
    virtual void render() = 0;
};

// A CPU path tracer: its render threads, records of type T, started by its first render and
// stopped and joined when it goes. Until then the pool holds no thread.
template <class T>
class SolverPtCpu : public Solver {
public:
    using Solver::Solver;

    ThreadRegionPoolT<T> renderThreads;
};

}  // namespace qm::vessa
