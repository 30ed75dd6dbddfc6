// Building text with StringIO beside std::string and std::ostringstream, in one run: single
// characters, integers, and a 16 KiB mix of words and numbers like a scene writer produces.
//
// StringIO zero-fills every heap block it grows into, as its storage rule asks and std::string
// does not; the short texts of the character rows, which grow a few times per run, show it most.
#include <benchmark/benchmark.h>

#include <charconv>
#include <iterator>
#include <sstream>
#include <string>

#include "corelib/string_io.h"

namespace string_io_bench {
namespace {

constexpr int kMixedBytes = 16 * 1024;

void BM_StringIOChars(benchmark::State& state) {
    const auto n = state.range(0);
    for (auto _ : state) {
        qm::StringIO io;
        for (int64_t i = 0; i < n; ++i) io << char('a' + (i & 15));
        benchmark::DoNotOptimize(io.buf());
    }
    state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_StringIOChars)->RangeMultiplier(4)->Range(64, 16384);

void BM_StdStringChars(benchmark::State& state) {
    const auto n = state.range(0);
    for (auto _ : state) {
        std::string s;
        for (int64_t i = 0; i < n; ++i) s += char('a' + (i & 15));
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdStringChars)->RangeMultiplier(4)->Range(64, 16384);

// Appends integers and spaces until the text holds `n` bytes.
void BM_StringIOIntegers(benchmark::State& state) {
    const auto n = uint64_t(state.range(0));
    for (auto _ : state) {
        qm::StringIO io;
        for (int i = 0; io.len() < n; ++i) io << i * 7919 << ' ';
        benchmark::DoNotOptimize(io.buf());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_StringIOIntegers)->RangeMultiplier(4)->Range(64, 16384);

void BM_StdStringIntegers(benchmark::State& state) {
    const auto n = uint64_t(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (int i = 0; s.size() < n; ++i) {
            char text[16];
            s.append(text, std::to_chars(text, std::end(text), i * 7919).ptr);
            s += ' ';
        }
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_StdStringIntegers)->RangeMultiplier(4)->Range(64, 16384);

// One line of a scene text: a name, an index and a coordinate.
void BM_StringIOMixed(benchmark::State& state) {
    for (auto _ : state) {
        qm::StringIO io;
        for (int i = 0; io.len() < kMixedBytes; ++i)
            io << "point " << i << ' ' << (i * 0.125) << '\n';
        benchmark::DoNotOptimize(io.buf());
    }
    state.SetBytesProcessed(state.iterations() * kMixedBytes);
}
BENCHMARK(BM_StringIOMixed);

// The same text: a double in fixed point with 12 decimals, its trailing zeros and a bare "."
// dropped, as StringIO writes it.
void BM_StdStringMixed(benchmark::State& state) {
    for (auto _ : state) {
        std::string s;
        for (int i = 0; s.size() < kMixedBytes; ++i) {
            char text[400];
            s += "point ";
            s.append(text, std::to_chars(text, std::end(text), i).ptr);
            s += ' ';
            char* end =
                std::to_chars(text, std::end(text), i * 0.125, std::chars_format::fixed, 12).ptr;
            while (end[-1] == '0') --end;
            if (end[-1] == '.') --end;
            s.append(text, end);
            s += '\n';
        }
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * kMixedBytes);
}
BENCHMARK(BM_StdStringMixed);

void BM_OstringstreamMixed(benchmark::State& state) {
    for (auto _ : state) {
        std::ostringstream out;
        for (int i = 0; out.tellp() < kMixedBytes; ++i)
            out << "point " << i << ' ' << (i * 0.125) << '\n';
        benchmark::DoNotOptimize(out.str());
    }
    state.SetBytesProcessed(state.iterations() * kMixedBytes);
}
BENCHMARK(BM_OstringstreamMixed);

}  // namespace
}  // namespace string_io_bench
