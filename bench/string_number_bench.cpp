// Numbers as text and back: String::format and String::parse beside the C library (snprintf,
// strtod, strtoll) and the standard library (std::to_chars, std::from_chars), in one run.
//
// Rows that stay above their twin, and why:
// - Formatting rows (integers, reals, printf) build a String: one heap block and the text's
//   hash that twins writing into a stack buffer do not pay. printf-style texts also switch this
//   thread to the "C" locale and back, so that the process locale never changes the text.
// - Parsing rows apply the rules of the system's number texts before and beside the
//   conversion: a leading "-", trailing L/U suffix letters, the full-width "0x" form and the
//   narrowing report for integers; the check that every character may belong to a number for
//   reals. std::from_chars knows none of them.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "corelib/string.h"

namespace string_number_bench {
namespace {

// Values of every magnitude a scene file holds: coordinates, colours, small factors.
const std::vector<double>& sampleValues() {
    static const std::vector<double> values = [] {
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
        std::uniform_int_distribution<int> exponent(-6, 6);
        std::vector<double> v(1024);
        for (double& x : v) x = mantissa(random) * std::pow(10.0, exponent(random));
        return v;
    }();
    return values;
}

const std::vector<std::string>& sampleTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (double x : sampleValues()) t.emplace_back(qm::String::format(x).buf());
        return t;
    }();
    return texts;
}

void BM_FormatString(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qm::String::format(sampleValues()[i++ & 1023]));
    }
}
BENCHMARK(BM_FormatString);

void BM_FormatSnprintf(benchmark::State& state) {
    char text[400];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::snprintf(text, sizeof text, "%.12f", sampleValues()[i++ & 1023]));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatSnprintf);

void BM_FormatToChars(benchmark::State& state) {
    char text[400];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::to_chars(text, std::end(text), sampleValues()[i++ & 1023],
                                               std::chars_format::fixed, 12));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatToChars);

void BM_ParseString(benchmark::State& state) {
    std::vector<qm::String> texts;
    for (const std::string& t : sampleTexts()) texts.emplace_back(t.c_str());
    size_t i = 0;
    double value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qm::String::parse(texts[i++ & 1023], value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ParseString);

void BM_ParseStrtod(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::strtod(sampleTexts()[i++ & 1023].c_str(), nullptr));
    }
}
BENCHMARK(BM_ParseStrtod);

void BM_ParseFromChars(benchmark::State& state) {
    size_t i = 0;
    double value = 0;
    for (auto _ : state) {
        const std::string& text = sampleTexts()[i++ & 1023];
        benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ParseFromChars);

// ---- integers ----

const std::vector<qm::int64>& sampleIntegers() {
    static const std::vector<qm::int64> values = [] {
        std::mt19937_64 random(11);
        std::vector<qm::int64> v(1024);
        // Every width, from one digit to nineteen, with both signs.
        for (qm::int64& x : v)
            x = qm::int64(random() >> (random() % 64)) * ((random() & 1) ? 1 : -1);
        return v;
    }();
    return values;
}

const std::vector<std::string>& sampleIntegerTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (qm::int64 x : sampleIntegers()) t.push_back(std::to_string(x));
        return t;
    }();
    return texts;
}

void BM_FormatIntegerString(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qm::String::format(sampleIntegers()[i++ & 1023]));
    }
}
BENCHMARK(BM_FormatIntegerString);

void BM_FormatIntegerSnprintf(benchmark::State& state) {
    char text[32];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::snprintf(text, sizeof text, "%lld", (long long)sampleIntegers()[i++ & 1023]));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatIntegerSnprintf);

void BM_FormatIntegerToChars(benchmark::State& state) {
    char text[32];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::to_chars(text, std::end(text), sampleIntegers()[i++ & 1023]));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatIntegerToChars);

void BM_ParseIntegerString(benchmark::State& state) {
    std::vector<qm::String> texts;
    for (const std::string& t : sampleIntegerTexts()) texts.emplace_back(t.c_str());
    size_t i = 0;
    qm::int64 value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qm::String::parse(texts[i++ & 1023], value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ParseIntegerString);

void BM_ParseIntegerStrtoll(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::strtoll(sampleIntegerTexts()[i++ & 1023].c_str(), nullptr, 10));
    }
}
BENCHMARK(BM_ParseIntegerStrtoll);

void BM_ParseIntegerFromChars(benchmark::State& state) {
    size_t i = 0;
    qm::int64 value = 0;
    for (auto _ : state) {
        const std::string& text = sampleIntegerTexts()[i++ & 1023];
        benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ParseIntegerFromChars);

// ---- printf-style ----

// A node path as the scene code names its nodes.
void BM_PrintfString(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qm::String::format("node_%d/%s", i++, "diffuse"));
    }
}
BENCHMARK(BM_PrintfString);

void BM_PrintfSnprintf(benchmark::State& state) {
    char text[256];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "node_%d/%s", i++, "diffuse"));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PrintfSnprintf);

}  // namespace
}  // namespace string_number_bench
