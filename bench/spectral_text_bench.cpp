// What reading a large optical-constant table costs: parseIorText of a "tabulated nk" text of
// 10^5 rows beside String::parse of the same 3 x 10^5 numbers, already cut out, alone (the
// target: within 2 times it).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "corelib/string.h"
#include "nodes/spectral/ior_text.h"

namespace qm::vessa_sdk::spectral_text_bench {
namespace {

constexpr int kRows = 100000;

// The numbers of row i: a wavelength in µm, n and k, written as databases write them.
std::vector<std::string> rowNumbers(int i) {
    return {std::to_string(0.2 + i * 1e-5), std::to_string(1.2 + i * 1e-6),
            std::to_string(0.01 + i * 1e-7)};
}

const std::string& tableText() {
    static const std::string text = [] {
        std::string built = "DATA:\n  - type: tabulated nk\n    data: |\n";
        for (int i = 0; i < kRows; ++i) {
            const auto numbers = rowNumbers(i);
            built += "        " + numbers[0] + " " + numbers[1] + " " + numbers[2] + "\n";
        }
        return built;
    }();
    return text;
}

void BM_ParseIorTextTable(benchmark::State& state) {
    const String text(tableText().c_str());
    nodes::ComplexIorInfo record;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nodes::parseIorText(text, record));
    }
    if (record.iorN.size() != uint64(kRows)) state.SkipWithError("rows were lost");
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ParseIorTextTable)->Unit(benchmark::kMillisecond);

void BM_ParseTableNumbersAlone(benchmark::State& state) {
    std::vector<String> numbers;
    for (int i = 0; i < kRows; ++i)
        for (const std::string& number : rowNumbers(i)) numbers.emplace_back(number.c_str());
    for (auto _ : state) {
        double sum = 0;
        for (const String& number : numbers) {
            double value = 0;
            String::parse(number, value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ParseTableNumbersAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::vessa_sdk::spectral_text_bench
