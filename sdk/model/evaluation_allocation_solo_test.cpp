// Evaluated reads run per shading sample on every render thread and must not allocate. This
// program counts every heap allocation of the process, so it runs alone: under a sanitizer through
// the sanitizer's allocation hooks, otherwise by standing in for the C library's allocation
// functions (operator new, the String texts and the containers all come through them).
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "sdk/testdata/plugins/evaluation_graph.h"
#include "sdk/testdata/plugins/plugin_test_support.h"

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

namespace qm::vessa_sdk {
namespace {

using testing::EvaluationGraph;
using testing::nodeLibraryPath;
using testing::TestPlugin;

// Counts the allocations that `reads` makes.
template <class Reads>
long allocationsOf(Reads&& reads) {
    g_allocations = 0;
    g_counting = true;
    reads();
    g_counting = false;
    return g_allocations.load();
}

TEST(EvaluationAllocation, CounterSeesAllocations) {
    ASSERT_TRUE(g_hooked);
    EXPECT_GT(allocationsOf([] { String("a text that needs its own block").buf(); }), 0);
}

TEST(EvaluationAllocation, EvaluatedReadsAllocateNothing) {
    TestPlugin plugin;
    EvaluationGraph graph(nodeLibraryPath());
    ASSERT_TRUE(graph.ok());
    *static_cast<double*>(graph.source()->data()) = 0.5;
    EvalCtx& ctx = graph.ctx();
    const interfaces::IInput* realInput = graph.input(AttrType_Real);
    const interfaces::IInput* vecInput = graph.input(AttrType_Vec3);
    const interfaces::IInput* intInput = graph.input(AttrType_Int);
    const interfaces::IInput* colourInput = graph.input(AttrType_Rgba);
    double sum = 0.0;
    const long allocations = allocationsOf([&] {
        for (int i = 0; i < 10000; ++i) {
            double real = 0.0;
            math::Vec3 vec;
            int64 integer = 0;
            math::Rgba colour;
            realInput->asReal(real, true, &ctx);
            vecInput->asVec3(vec, true, &ctx);
            intInput->asInt(integer, true, &ctx);
            colourInput->asRgba(colour, true, &ctx);
            sum += real + vec.x + double(integer) + colour.r;
        }
    });
    EXPECT_EQ(allocations, 0);
    // 0.5 for the real, the vector and the colour; 1 for the rounded integer.
    EXPECT_EQ(sum, 10000 * 2.5);
}

// What a node does per shading sample to evaluate an input of its own on the caller's context.
TEST(EvaluationAllocation, ContextScopesAllocateNothing) {
    TestPlugin plugin;
    EvaluationGraph graph(nodeLibraryPath());
    ASSERT_TRUE(graph.ok());
    EvalCtx& ctx = graph.ctx();
    const interfaces::IInput* input = graph.input(AttrType_Real);
    const interfaces::IOutput* output = input->output();
    int record = 0;
    long records = 0;
    const long allocations = allocationsOf([&] {
        for (int i = 0; i < 1000000; ++i) {
            EvalCtx::EvalScope scope(&ctx, output);
            EvalCtx::DataScope data(&ctx, &record);
            ctx.setInput(input);
            records += ctx.data() == graph.source()->data();
        }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(records, 1000000);
}

}  // namespace
}  // namespace qm::vessa_sdk
