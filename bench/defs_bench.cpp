// The cost of node definitions. A scene's built-in definitions: the first scene of a process
// (which parses them) beside the second (which copies them), each measured in a fresh process
// spawned per iteration; the time is that of the scene alone, as the process reports it, not of
// the process start. A document of types each based on the one before beside one of as many
// types without bases: the gap is what inheritance costs, which must grow no faster than the
// inputs the chain gives its last type.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sdk/scene/scene.h"
#include "sdk/testing/base_chain_test_support.h"

extern char** environ;

namespace defs_bench {
namespace {

using namespace qm;
using namespace qm::vessa_sdk;

struct ProbeFigures {
    double wallSeconds = -1;  // negative when the probe failed
    double cpuSeconds = -1;
};

// The figures the probe printed for the last of `count` scenes.
ProbeFigures probeSeconds(const char* count) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* argv[] = {const_cast<char*>(VESSA_FIRST_SCENE_PROBE), const_cast<char*>(count), nullptr};
    pid_t child = 0;
    const bool started =
        posix_spawn(&child, VESSA_FIRST_SCENE_PROBE, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    long long nanoseconds = -1;
    long long cpuNanoseconds = -1;
    if (FILE* out = fdopen(pipeEnds[0], "r")) {
        if (std::fscanf(out, "%lld %lld", &nanoseconds, &cpuNanoseconds) != 2) nanoseconds = -1;
        std::fclose(out);
    } else {
        close(pipeEnds[0]);
    }
    int status = 0;
    if (!started || waitpid(child, &status, 0) != child || status != 0) return {};
    if (nanoseconds < 0) return {};
    return {double(nanoseconds) * 1e-9, double(cpuNanoseconds) * 1e-9};
}

// The scene's own CPU time is reported beside the wall time, as "scene_cpu_ms" (mean).
void sceneInFreshProcess(benchmark::State& state, const char* count) {
    double cpuSeconds = 0;
    for (auto _ : state) {
        const ProbeFigures figures = probeSeconds(count);
        if (figures.wallSeconds < 0) {
            state.SkipWithError("the probe process failed");
            return;
        }
        state.SetIterationTime(figures.wallSeconds);
        cpuSeconds += figures.cpuSeconds;
    }
    state.counters["scene_cpu_ms"] =
        benchmark::Counter(cpuSeconds * 1e3 / double(state.iterations()));
}

void BM_BuiltInDefsFirstScene(benchmark::State& state) {
    sceneInFreshProcess(state, "1");
}
void BM_BuiltInDefsSecondScene(benchmark::State& state) {
    sceneInFreshProcess(state, "2");
}
BENCHMARK(BM_BuiltInDefsFirstScene)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuiltInDefsSecondScene)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Parses the text into fresh scenes, after a base type "node" of its own.
void parseInto(benchmark::State& state, std::string text) {
    const String document(text.insert(1, "\"node\": {}, ").c_str());
    for (auto _ : state) {
        RefersTo<interfaces::IScene> scene(impl_createScene());
        if (!scene->parseDefs(document)) {
            state.SkipWithError("the document did not parse");
            return;
        }
    }
}

void BM_DefsChainOfBases(benchmark::State& state) {
    parseInto(state, testing::baseChainText(int(state.range(0))));
}
// The same types and inputs, every one based on "node" alone.
void BM_DefsTypesWithoutBases(benchmark::State& state) {
    std::string text = "{";
    for (int64 i = 0; i < state.range(0); ++i)
        text += (i ? ", \"t" : "\"t") + std::to_string(i) + "\": {\"inputs\": {\"i" +
                std::to_string(i) + "\": {\"type\": \"real\"}}}";
    parseInto(state, text + "}");
}
BENCHMARK(BM_DefsChainOfBases)->Arg(60)->Arg(125)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefsTypesWithoutBases)->Arg(60)->Arg(125)->Arg(250)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace defs_bench
