// Run by the definitions benchmark in a process of its own: makes `count` scenes one after the
// other, each loading the built-in definitions, and prints the nanoseconds the last one took.
// Only a fresh process shows what the first scene pays.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "sdk/scene/scene.h"

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
    long long last = -1;
    for (long i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        qm::RefersTo<qm::vessa_sdk::interfaces::IScene> scene(impl_createScene());
        if (!scene->loadDefs("load-core-nodes-only")) return 1;
        last = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
    }
    std::printf("%lld\n", last);
    return 0;
}
