// Real numbers as text and back: String::format and String::parse beside the C library
// (snprintf, strtod) and the standard library (std::to_chars, std::from_chars), in one run.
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

}  // namespace
