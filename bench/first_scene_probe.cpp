// Run by the definitions benchmark in a process of its own: makes `count` scenes one after the
// other, each loading the built-in definitions, and prints the nanoseconds the last one took,
// wall and then CPU time. Only a fresh process shows what the first scene pays.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "sdk/scene/scene.h"

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
    const auto cpuNow = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    };
    long long last = -1;
    long long lastCpu = -1;
    for (long i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const long long cpuStart = cpuNow();
        qm::RefersTo<qm::vessa_sdk::interfaces::IScene> scene(impl_createScene());
        if (!scene->loadDefs("load-core-nodes-only")) return 1;
        last = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
        lastCpu = cpuNow() - cpuStart;
    }
    std::printf("%lld %lld\n", last, lastCpu);
    return 0;
}
