// The hash map and the renderer's array beside their standard counterparts, in one run.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "corelib/hash_map.h"
#include "corelib/string.h"
#include "corelib/vessa_vector.h"

namespace {

std::vector<std::string> sampleKeys(int64_t count) {
    std::vector<std::string> keys;
    for (int64_t i = 0; i < count; ++i) keys.push_back("node_" + std::to_string(i * 7919));
    return keys;
}

std::vector<qm::String> asStrings(const std::vector<std::string>& keys) {
    std::vector<qm::String> strings;
    for (const std::string& key : keys) strings.emplace_back(key.c_str());
    return strings;
}

void BM_HashMapInsert(benchmark::State& state) {
    const std::vector<qm::String> keys = asStrings(sampleKeys(state.range(0)));
    for (auto _ : state) {
        qm::ds::HashMap<qm::String, int> map;
        for (size_t i = 0; i < keys.size(); ++i) map.set(keys[i], int(i));
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HashMapInsert)->RangeMultiplier(16)->Range(16, 4096);

void BM_UnorderedMapInsert(benchmark::State& state) {
    const std::vector<std::string> keys = sampleKeys(state.range(0));
    for (auto _ : state) {
        std::unordered_map<std::string, int> map;
        for (size_t i = 0; i < keys.size(); ++i) map[keys[i]] = int(i);
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnorderedMapInsert)->RangeMultiplier(16)->Range(16, 4096);

void BM_HashMapFind(benchmark::State& state) {
    const std::vector<qm::String> keys = asStrings(sampleKeys(state.range(0)));
    qm::ds::HashMap<qm::String, int> map;
    for (size_t i = 0; i < keys.size(); ++i) map.set(keys[i], int(i));
    for (auto _ : state)
        for (const qm::String& key : keys) benchmark::DoNotOptimize(map.find(key));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HashMapFind)->RangeMultiplier(16)->Range(16, 4096);

void BM_UnorderedMapFind(benchmark::State& state) {
    const std::vector<std::string> keys = sampleKeys(state.range(0));
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < keys.size(); ++i) map[keys[i]] = int(i);
    for (auto _ : state)
        for (const std::string& key : keys) benchmark::DoNotOptimize(map.find(key));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnorderedMapFind)->RangeMultiplier(16)->Range(16, 4096);

void BM_VessaVectorAppend(benchmark::State& state) {
    for (auto _ : state) {
        qm::vessa::Vector<uint64_t> v;
        for (int64_t i = 0; i < state.range(0); ++i) *v.push_back() = uint64_t(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VessaVectorAppend)->RangeMultiplier(32)->Range(32, 1 << 20);

void BM_StdVectorAppend(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint64_t> v;
        for (int64_t i = 0; i < state.range(0); ++i) v.push_back(uint64_t(i));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdVectorAppend)->RangeMultiplier(32)->Range(32, 1 << 20);

}  // namespace
