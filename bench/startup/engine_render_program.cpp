// The render benchmark's twin of the command-line host: the same render through the engine in a
// process of its own, without the host's options, progress bar or observer.
// Usage: bench_engine_render_program SCENE SAMPLES OUTPUT_BASE
#include <cstdlib>
#include <string>

#include "bench/startup/engine_render.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    return bench_support::renderThroughEngine(argv[1], std::atof(argv[2]), argv[3]) ? 0 : 1;
}
