// The PCG generator beside the standard library's engines, and the digests' throughput.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "corelib/digest.h"
#include "corelib/pcg_rng.h"
#include "corelib/sha256.h"

namespace rng_digest_bench {
namespace {

void BM_PcgUniformUInt(benchmark::State& state) {
    // The three PCG benchmarks start from the same two numbers, and the generator is made outside
    // the loop, so only the draws are timed.
    qm::PcgRng rng(54, 42);
    for (auto _ : state) benchmark::DoNotOptimize(rng.uniformUInt());
}
BENCHMARK(BM_PcgUniformUInt);

void BM_PcgUniformFloat(benchmark::State& state) {
    qm::PcgRng rng(54, 42);
    for (auto _ : state) benchmark::DoNotOptimize(rng.uniformFloat());
}
BENCHMARK(BM_PcgUniformFloat);

void BM_PcgBoundedUInt(benchmark::State& state) {
    qm::PcgRng rng(54, 42);
    for (auto _ : state) benchmark::DoNotOptimize(rng.uniformUInt(1000));
}
BENCHMARK(BM_PcgBoundedUInt);

void BM_StdMinstd(benchmark::State& state) {
    // minstd_rand yields 1 to 2^31 - 2, so a draw carries slightly under 31 bits, against 32 for
    // mt19937 below.
    std::minstd_rand rng(42);
    for (auto _ : state) benchmark::DoNotOptimize(rng());
}
BENCHMARK(BM_StdMinstd);

void BM_StdMt19937(benchmark::State& state) {
    std::mt19937 rng(42);
    for (auto _ : state) benchmark::DoNotOptimize(rng());
}
BENCHMARK(BM_StdMt19937);

void BM_Sha256(benchmark::State& state) {
    const std::string data(state.range(0), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(qm::sha256(data.data(), data.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// The sizes grow eightfold from 64 to 262144 bytes and end at 1048576. SHA-256 padding always adds
// bytes, so a 64-byte message takes two 64-byte blocks, which lowers the rate at that size.
BENCHMARK(BM_Sha256)->Range(64, 1 << 20);

// The portable engine, beside the one chosen for this processor above.
void BM_Sha256Portable(benchmark::State& state) {
    const std::string data(state.range(0), 'x');
    for (auto _ : state) {
        // Each message needs a digest of its own, so construction and finish are part of the time
        // and weigh most on short messages.
        qm::impl::Sha256 digest(qm::impl::Sha256Engine::Portable);
        digest.update(data.data(), data.size());
        unsigned char bytes[qm::impl::Sha256::kDigestSize];
        digest.finish(bytes);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sha256Portable)->Range(64, 1 << 20);

void BM_Md5(benchmark::State& state) {
    // The text is built from a C string, which ends at the first zero byte; filling it with 'x'
    // keeps the full length that is counted below.
    const qm::String text(std::string(state.range(0), 'x').c_str());
    for (auto _ : state) benchmark::DoNotOptimize(qm::md5(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5)->Range(64, 1 << 20);

}  // namespace
}  // namespace rng_digest_bench
