// Counts every heap allocation of the process, for the tests that show a hot path allocates
// nothing: under a sanitizer through the sanitizer's allocation hooks, otherwise by standing in for
// the C library's allocation functions (operator new, the String texts and the containers all
// come through them). It defines those functions, so a program of its own includes it, once.
#pragma once

#include <atomic>
#include <cstddef>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void noteAllocation() {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {
void onMalloc(const volatile void*, size_t) {
    noteAllocation();
}
void onFree(const volatile void*) {}
const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
}  // namespace
#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    noteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    noteAllocation();
    return __libc_realloc(block, size);
}
}
namespace {
const bool g_hooked = true;
}  // namespace
#endif

namespace qm::testing {

// Counts the allocations that `reads` makes.
template <class Reads>
inline long allocationsOf(Reads&& reads) {
    g_allocations = 0;
    g_counting = true;
    reads();
    g_counting = false;
    return g_allocations.load();
}

inline bool allocationCounterHooked() {
    return g_hooked;
}

}  // namespace qm::testing
