// A render whose wavelength sets can't be had must be refused, not run on an empty table. Every
// allocation above 2 MiB fails in this program (the sets take 3.4 MB), through the sanitizer's
// allocator limit or stand-ins for the C library's allocation functions, so it runs alone.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "core/sampling/wavelength_sets.h"
#include "corelib/sanitizers.h"
#include "corelib/test_support.h"

namespace {
constexpr size_t kLimit = size_t(2) << 20;
}  // namespace

#if defined(QM_ADDRESS_SANITIZER)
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
void* __libc_memalign(size_t alignment, size_t size);
void* malloc(size_t size) {
    return size > kLimit ? nullptr : __libc_malloc(size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    return size > kLimit ? nullptr : __libc_memalign(alignment, size);
}
}
#endif

namespace qm::vessa {
namespace {

TEST(WavelengthSetsAllocation, ASetBlockThatCantBeHadBuildsNothing) {
    const SpectralTable table(SpectralTable::kCie1964);
    ASSERT_EQ(table.cmf.size(), 256u);
    WavelengthSets sets;
    bool built = true;
    const std::string log = testing::consoleOutputOf([&] { built = sets.build(table.cmf, 0); });
    EXPECT_FALSE(built);
    EXPECT_TRUE(sets.empty());
    EXPECT_NE(log.find("[ERROR] WavelengthSets: no memory for 8192 wavelength sets"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace qm::vessa
