// The table hash and String beside std::hash and std::string, in one run.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <string_view>

#include "corelib/hash.h"
#include "corelib/string.h"
#include "corelib/string_impl.h"

namespace string_bench {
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

// One block and a copy; the hash waits until it is asked for. Short texts stay above the twin:
// the standard string keeps up to 15 bytes inside the object, while a String's text is a shared
// heap record, so every String costs a block (one the thread kept from a released text, here).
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

// A text that spells a lifelong one (a built-in definition's input name, as a host's literal
// often does) shares that record: no block, no copy, no count; what remains is measuring the
// text and finding the record.
void BM_QmStringConstructLifelong(benchmark::State& state) {
    static const qm::String* const kept = [] {
        auto* text = new qm::String("children");
        qm::impl::makeLifelong(*text);
        return text;
    }();
    benchmark::DoNotOptimize(kept);
    const char* literal = "children";
    benchmark::DoNotOptimize(literal);
    for (auto _ : state) benchmark::DoNotOptimize(qm::String(literal));
}
BENCHMARK(BM_QmStringConstructLifelong);

void BM_StdStringConstructLifelong(benchmark::State& state) {
    const char* literal = "children";
    benchmark::DoNotOptimize(literal);
    for (auto _ : state) benchmark::DoNotOptimize(std::string(literal));
}
BENCHMARK(BM_StdStringConstructLifelong);

// Equal texts in separate allocations: the cached hash cannot short-cut, the bytes decide. On
// short texts the row stays a nanosecond or two above the twin: the record's layout is hidden
// behind the handle, so the comparison is a call into the library rather than inline code.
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

// The needle is a string variable on both sides: a literal would let the compiler inline the
// comparison of its known length into the standard search only.
void BM_StdStringFind(benchmark::State& state) {
    const std::string haystack = sampleText(state.range(0)) + "needle", needle("needle");
    for (auto _ : state) benchmark::DoNotOptimize(haystack.find(needle));
}
BENCHMARK(BM_StdStringFind)->Arg(64)->Arg(1024)->Arg(16384);

// Against a literal: the C text is compared in place, no String is made of it.
void BM_QmStringEqualLiteral(benchmark::State& state) {
    const qm::String a("material_roughness");
    const char* literal = "material_roughness";
    benchmark::DoNotOptimize(literal);
    for (auto _ : state) benchmark::DoNotOptimize(a == literal);
}
BENCHMARK(BM_QmStringEqualLiteral);

void BM_StdStringEqualLiteral(benchmark::State& state) {
    const std::string a("material_roughness");
    const char* literal = "material_roughness";
    benchmark::DoNotOptimize(literal);
    for (auto _ : state) benchmark::DoNotOptimize(a == literal);
}
BENCHMARK(BM_StdStringEqualLiteral);

// The empty String refers to one shared record on every thread; it is never counted, so the
// threads do not contend for one cache line. The handle still makes two virtual calls (the
// destructor and the release) where the standard string makes none, so this row stays above
// its twin by a few nanoseconds.
void BM_QmStringDefault(benchmark::State& state) {
    for (auto _ : state) {
        qm::String s;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_QmStringDefault)->Threads(1)->Threads(4);

void BM_StdStringDefault(benchmark::State& state) {
    for (auto _ : state) {
        std::string s;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_StdStringDefault)->Threads(1)->Threads(4);

}  // namespace
}  // namespace string_bench
