// The hash map and the renderer's array beside their standard counterparts, in one run: each
// HashMap row has an unordered_map twin of the same keys and count, each vessa::Vector row a
// std::vector twin of the same element count.
//
// Rows where HashMap stays slower than its twin, and why the map's fixed design keeps them so:
// - Set of small maps: each entry has a block of its own so that references to it outlive
//   growth of its bucket, and each bucket first used is a block more.
// Pointer-key finds go through the map's index by the address itself, as unordered_map's
// identity hash does, so the FNV-1a bucket hash is computed only when an entry is added.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "corelib/hash_map.h"
#include "corelib/string.h"
#include "corelib/vessa_vector.h"

namespace containers_bench {
namespace {

// Key counts from a node's handful of inputs to a million-name scene.
void mapSizes(benchmark::internal::Benchmark* bench) {
    bench->RangeMultiplier(8)->Range(16, 1 << 20);
}

std::vector<std::string> sampleNames(int64_t count) {
    std::vector<std::string> names;
    names.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) names.push_back("node_" + std::to_string(i * 7919));
    return names;
}

// The same names as our strings (their hash computed once, as strings keep it) and as standard
// strings (hashed at every lookup, as unordered_map does).
struct StringKeys {
    using Ours = qm::String;
    using Standard = std::string;
    std::vector<qm::String> ours;
    std::vector<std::string> standard;
    explicit StringKeys(int64_t count) : standard(sampleNames(count)) {
        ours.reserve(standard.size());
        for (const std::string& name : standard) ours.emplace_back(name.c_str());
    }
};

// Addresses of distinct objects, as the log's subscriber contexts are, in address order: the
// best case of unordered_map's identity hash, which walks its buckets in step.
struct PointerKeys {
    using Ours = void*;
    using Standard = void*;
    std::vector<uint64_t> objects;
    std::vector<void*> ours;
    const std::vector<void*>& standard = ours;
    explicit PointerKeys(int64_t count) : objects(size_t(count)) {
        ours.reserve(objects.size());
        for (uint64_t& object : objects) ours.push_back(&object);
    }
};

// The same addresses used in an order unrelated to them, as objects met while walking a scene.
struct ShuffledPointerKeys : PointerKeys {
    explicit ShuffledPointerKeys(int64_t count) : PointerKeys(count) {
        std::shuffle(ours.begin(), ours.end(), std::mt19937_64(42));
    }
};

template <class Keys>
void BM_HashMapFind(benchmark::State& state) {
    const Keys keys(state.range(0));
    qm::ds::HashMap<typename Keys::Ours, int> map;
    for (size_t i = 0; i < keys.ours.size(); ++i) map.set(keys.ours[i], int(i));
    for (auto _ : state)
        for (const auto& key : keys.ours) benchmark::DoNotOptimize(map.find(key));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Keys>
void BM_UnorderedMapFind(benchmark::State& state) {
    const Keys keys(state.range(0));
    std::unordered_map<typename Keys::Standard, int> map;
    for (size_t i = 0; i < keys.standard.size(); ++i) map[keys.standard[i]] = int(i);
    for (auto _ : state)
        for (const auto& key : keys.standard) benchmark::DoNotOptimize(map.find(key));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Filling an empty map, and freeing it, per iteration.
template <class Keys>
void BM_HashMapSet(benchmark::State& state) {
    const Keys keys(state.range(0));
    for (auto _ : state) {
        qm::ds::HashMap<typename Keys::Ours, int> map;
        for (size_t i = 0; i < keys.ours.size(); ++i) map.set(keys.ours[i], int(i));
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Keys>
void BM_UnorderedMapSet(benchmark::State& state) {
    const Keys keys(state.range(0));
    for (auto _ : state) {
        std::unordered_map<typename Keys::Standard, int> map;
        for (size_t i = 0; i < keys.standard.size(); ++i) map[keys.standard[i]] = int(i);
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_TEMPLATE(BM_HashMapFind, StringKeys)->Apply(mapSizes);
BENCHMARK_TEMPLATE(BM_UnorderedMapFind, StringKeys)->Apply(mapSizes);
BENCHMARK_TEMPLATE(BM_HashMapFind, PointerKeys)->Apply(mapSizes);
BENCHMARK_TEMPLATE(BM_UnorderedMapFind, PointerKeys)->Apply(mapSizes);
BENCHMARK_TEMPLATE(BM_HashMapFind, ShuffledPointerKeys)->Apply(mapSizes);
BENCHMARK_TEMPLATE(BM_UnorderedMapFind, ShuffledPointerKeys)->Apply(mapSizes);
BENCHMARK_TEMPLATE(BM_HashMapSet, StringKeys)->Apply(mapSizes);
BENCHMARK_TEMPLATE(BM_UnorderedMapSet, StringKeys)->Apply(mapSizes);
BENCHMARK_TEMPLATE(BM_HashMapSet, PointerKeys)->Apply(mapSizes);
BENCHMARK_TEMPLATE(BM_UnorderedMapSet, PointerKeys)->Apply(mapSizes);
BENCHMARK_TEMPLATE(BM_HashMapSet, ShuffledPointerKeys)->Apply(mapSizes);
BENCHMARK_TEMPLATE(BM_UnorderedMapSet, ShuffledPointerKeys)->Apply(mapSizes);

// 8-byte elements from 256 bytes to 1 GiB; the large sizes run an iteration or two each.
void arraySizes(benchmark::internal::Benchmark* bench) {
    for (int64_t count : {int64_t(32), int64_t(1) << 10, int64_t(1) << 15, int64_t(1) << 20,
                          int64_t(1) << 24, int64_t(1) << 26, int64_t(1) << 27})
        bench->Arg(count);
}

void BM_VessaVectorPushBack(benchmark::State& state) {
    for (auto _ : state) {
        qm::vessa::Vector<uint64_t> v;
        for (int64_t i = 0; i < state.range(0); ++i) *v.push_back() = uint64_t(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VessaVectorPushBack)->Apply(arraySizes);

void BM_StdVectorPushBack(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint64_t> v;
        for (int64_t i = 0; i < state.range(0); ++i) v.push_back(uint64_t(i));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdVectorPushBack)->Apply(arraySizes);

}  // namespace
}  // namespace containers_bench
