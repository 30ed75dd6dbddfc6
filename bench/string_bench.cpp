// The table hash and String beside std::hash and std::string, in one run.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <string_view>

#include "corelib/hash.h"
#include "corelib/string.h"

namespace {

std::string sampleText(size_t length) {
    std::string text(length, 'a');
    for (size_t i = 0; i < length; ++i) text[i] = char('a' + (i * 31 + i / 7) % 26);
    return text;
}

void BM_QmHash(benchmark::State& state) {
    const std::string text = sampleText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(qm::hash(text.data(), text.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QmHash)->RangeMultiplier(8)->Range(8, 1 << 20);

void BM_StdHash(benchmark::State& state) {
    const std::string text = sampleText(state.range(0));
    std::hash<std::string_view> hasher;
    for (auto _ : state) benchmark::DoNotOptimize(hasher(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdHash)->RangeMultiplier(8)->Range(8, 1 << 20);

void BM_QmStringConstruct(benchmark::State& state) {
    const std::string text = sampleText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(qm::String(text.c_str()));
}
BENCHMARK(BM_QmStringConstruct)->Arg(8)->Arg(64)->Arg(1024);

void BM_StdStringConstruct(benchmark::State& state) {
    const std::string text = sampleText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(std::string(text.c_str()));
}
BENCHMARK(BM_StdStringConstruct)->Arg(8)->Arg(64)->Arg(1024);

// Equal texts in separate allocations: the cached hash cannot short-cut, the bytes decide.
void BM_QmStringEqual(benchmark::State& state) {
    const std::string text = sampleText(state.range(0));
    const qm::String a(text.c_str()), b(text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_QmStringEqual)->Arg(8)->Arg(64)->Arg(1024);

void BM_StdStringEqual(benchmark::State& state) {
    const std::string a = sampleText(state.range(0)), b = a;
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_StdStringEqual)->Arg(8)->Arg(64)->Arg(1024);

// Texts of equal length that differ in the last byte: the cached hashes tell them apart.
void BM_QmStringUnequal(benchmark::State& state) {
    std::string text = sampleText(state.range(0));
    const qm::String a(text.c_str());
    text.back() = '#';
    const qm::String b(text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_QmStringUnequal)->Arg(8)->Arg(64)->Arg(1024);

void BM_StdStringUnequal(benchmark::State& state) {
    const std::string a = sampleText(state.range(0));
    std::string b = a;
    b.back() = '#';
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_StdStringUnequal)->Arg(8)->Arg(64)->Arg(1024);

void BM_QmStringFind(benchmark::State& state) {
    const std::string text = sampleText(state.range(0)) + "needle";
    const qm::String haystack(text.c_str()), needle("needle");
    for (auto _ : state) benchmark::DoNotOptimize(haystack.find(needle));
}
BENCHMARK(BM_QmStringFind)->Arg(64)->Arg(1024)->Arg(16384);

void BM_StdStringFind(benchmark::State& state) {
    const std::string haystack = sampleText(state.range(0)) + "needle";
    for (auto _ : state) benchmark::DoNotOptimize(haystack.find("needle"));
}
BENCHMARK(BM_StdStringFind)->Arg(64)->Arg(1024)->Arg(16384);

}  // namespace
