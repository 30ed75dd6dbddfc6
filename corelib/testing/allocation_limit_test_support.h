// Makes every allocation above 2 MiB fail, for tests of what code does when a large block can't
// be had: through the sanitizer's allocator limit, or by standing in for the C library's malloc,
// calloc and aligned_alloc. It acts on the whole process, so it belongs in a test program of its
// own (*_solo_test.cpp), included from one source file.
#pragma once

#include <cstddef>

#include "corelib/sanitizers.h"

namespace qm::testing::allocation_limit {
inline constexpr size_t kBytes = size_t(2) << 20;
}  // namespace qm::testing::allocation_limit

#if defined(QM_ADDRESS_SANITIZER)
// Seen by the sanitizer runtime only when visible outside the program.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=2";
}
#elif defined(QM_THREAD_SANITIZER)
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=2";
}
#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* malloc(size_t size) {
    return size > qm::testing::allocation_limit::kBytes ? nullptr : __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    // A product past size_t fails as the C library's own calloc would.
    return size != 0 && count > qm::testing::allocation_limit::kBytes / size
               ? nullptr
               : __libc_calloc(count, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    return size > qm::testing::allocation_limit::kBytes ? nullptr
                                                        : __libc_memalign(alignment, size);
}
}
#endif
