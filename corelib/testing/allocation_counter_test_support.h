// Counts every heap allocation of the process: under a sanitizer through the sanitizer's
// allocation hooks, otherwise by standing in for the C library's allocation functions (operator
// new, the String texts and the containers all come through them). A program that includes it
// counts for the whole process, so it belongs in a test program of its own (*_solo_test.cpp),
// included from one source file.
#pragma once

#include <atomic>
#include <cstddef>

#include "corelib/sanitizers.h"

namespace qm::testing::allocation_counter {

inline std::atomic<bool> g_counting{false};
inline std::atomic<long> g_allocations{0};

inline void noteAllocation() {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace qm::testing::allocation_counter

#if defined(QM_ADDRESS_SANITIZER) || defined(QM_THREAD_SANITIZER)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            size_t),
                                                         void (*freeHook)(const volatile void*));

namespace qm::testing::allocation_counter {
inline void onMalloc(const volatile void*, size_t) {
    noteAllocation();
}
inline void onFree(const volatile void*) {}
inline const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
}  // namespace qm::testing::allocation_counter
#else
// Exported, so that the C++ runtime's operator new, a shared library, calls these too: the
// objects are built with hidden symbols.
#define QM_COUNTED_ALLOCATION __attribute__((visibility("default")))
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

QM_COUNTED_ALLOCATION void* malloc(size_t size) {
    qm::testing::allocation_counter::noteAllocation();
    return __libc_malloc(size);
}
QM_COUNTED_ALLOCATION void* calloc(size_t count, size_t size) {
    qm::testing::allocation_counter::noteAllocation();
    return __libc_calloc(count, size);
}
QM_COUNTED_ALLOCATION void* realloc(void* block, size_t size) {
    qm::testing::allocation_counter::noteAllocation();
    return __libc_realloc(block, size);
}
}
namespace qm::testing::allocation_counter {
inline const bool g_hooked = true;
}  // namespace qm::testing::allocation_counter
#endif

namespace qm::testing {

// Whether allocations reach the counter at all.
inline bool allocationCounterHooked() {
    return allocation_counter::g_hooked;
}

// Counts the allocations that `work` makes.
template <class Work>
long allocationsOf(Work&& work) {
    allocation_counter::g_allocations = 0;
    allocation_counter::g_counting = true;
    work();
    allocation_counter::g_counting = false;
    return allocation_counter::g_allocations.load();
}

}  // namespace qm::testing
