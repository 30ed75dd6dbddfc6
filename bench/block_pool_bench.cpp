// The shared block pools beside operator new of the same size, in one run: a block taken and
// given straight back, and rounds of many blocks written as constructors write them and given
// back in a shuffled order, as a scene is torn down (the next round takes what that left).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "sdk/values/block_pool.h"

namespace block_pool_bench {
namespace {

using qm::vessa_sdk::impl::BlockPool;

// An input's size, and a node's.
constexpr std::size_t kInputBytes = 136;
constexpr std::size_t kNodeBytes = 248;

struct PoolBlocks {
    BlockPool& pool;
    void* take(std::size_t size) { return pool.allocate(size); }
    void give(void* block, std::size_t size) { pool.release(block, size); }
};
struct HeapBlocks {
    void* take(std::size_t size) { return ::operator new(size); }
    void give(void* block, std::size_t size) { ::operator delete(block, size); }
};

template <class Blocks>
void takeAndGiveBack(benchmark::State& state, Blocks blocks) {
    const auto size = std::size_t(state.range(0));
    for (auto _ : state) {
        void* block = blocks.take(size);
        benchmark::DoNotOptimize(block);
        blocks.give(block, size);
    }
}

void BM_BlockPoolTakeAndGiveBack(benchmark::State& state) {
    takeAndGiveBack(state, PoolBlocks{BlockPool::shared(state.range(0))});
}
BENCHMARK(BM_BlockPoolTakeAndGiveBack)->Arg(kInputBytes)->Arg(kNodeBytes);

void BM_OperatorNewTakeAndGiveBack(benchmark::State& state) {
    takeAndGiveBack(state, HeapBlocks{});
}
BENCHMARK(BM_OperatorNewTakeAndGiveBack)->Arg(kInputBytes)->Arg(kNodeBytes);

// Timed: taking 10^6 blocks and writing each whole, then giving them back shuffled.
template <class Blocks>
void shuffledRounds(benchmark::State& state, Blocks blocks) {
    const auto size = std::size_t(state.range(0));
    std::vector<void*> taken(1000000);
    std::mt19937 random(11);
    for (auto _ : state) {
        for (void*& block : taken) std::memset(block = blocks.take(size), 1, size);
        state.PauseTiming();
        std::shuffle(taken.begin(), taken.end(), random);
        state.ResumeTiming();
        for (void* block : taken) blocks.give(block, size);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(taken.size()));
}

void BM_BlockPoolShuffledRounds(benchmark::State& state) {
    shuffledRounds(state, PoolBlocks{BlockPool::shared(state.range(0))});
}
BENCHMARK(BM_BlockPoolShuffledRounds)
    ->Arg(kInputBytes)
    ->Arg(kNodeBytes)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

void BM_OperatorNewShuffledRounds(benchmark::State& state) {
    shuffledRounds(state, HeapBlocks{});
}
BENCHMARK(BM_OperatorNewShuffledRounds)
    ->Arg(kInputBytes)
    ->Arg(kNodeBytes)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace block_pool_bench
