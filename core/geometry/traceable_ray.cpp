#include "core/geometry/traceable_ray.h"

#include <atomic>

namespace qm::vessa {

namespace {

// Touched only by refused rays and the reports, never by a ray that is traced.
std::atomic<uint64> g_refused{0};
std::atomic<uint64> g_unreported{0};

}  // namespace

void countRefusedRay() {
    g_refused.fetch_add(1, std::memory_order_relaxed);
    g_unreported.fetch_add(1, std::memory_order_relaxed);
}

uint64 refusedRays() {
    return g_refused.load(std::memory_order_relaxed);
}

uint64 takeNewlyRefusedRays() {
    return g_unreported.exchange(0, std::memory_order_relaxed);
}

}  // namespace qm::vessa
