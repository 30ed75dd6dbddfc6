#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vessa_render {

// What one command asks for. Of the three targets (samples, seconds, noise) the last given
// counts; with none the scene's own hold.
struct RenderOptions {
    std::string scene;
    std::string out = "render";
    std::optional<std::pair<uint32_t, uint32_t>> resolution;
    std::optional<uint32_t> samplesPerPixel;
    std::optional<double> seconds;
    std::optional<double> noisePercent;
    std::optional<uint32_t> threads;
    std::optional<uint64_t> seed;
    bool denoise = false;
    // Only the usage is wanted: nothing else is read.
    bool help = false;
};

// The options of `argv`, or nothing with `error` telling the first thing wrong.
std::optional<RenderOptions> parseRenderOptions(int argc, const char* const* argv,
                                                std::string& error);

// The usage text printed with exit status 2.
const char* usageText();

// The main solver's noise level (1 coarsest, 10 finest) of a target in percent.
int32_t noiseLevelOf(double percent);

}  // namespace vessa_render
