/*
 * Turns the command line into a RenderOptions in one pass from left to right, stopping at the
 * first argument that does not fit. Number texts go through small converters that accept a text
 * only when it is consumed whole and give nothing otherwise; the parser adds the ranges and words
 * the error. Storing one render target clears the other two, so at most one is set on success. A
 * separate function maps a noise percentage to the solver's level.
 */
#include "apps/vessa_render/render_options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace vessa_render {

namespace {

constexpr uint32_t kMaxThreads = 1024;
// Larger sides overflow the image buffers' sizes long before any machine could render them.
constexpr uint32_t kMaxSide = 65536;

// The whole of `text` as a number, or nothing.
std::optional<double> realOf(const char* text) {
    // On an empty text strtod converts nothing and leaves `end` at the terminator, which would
    // pass the test below as a 0.
    if (!*text) return std::nullopt;
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an older ERANGE would reject a
    // good number.
    errno = 0;
    const double value = std::strtod(text, &end);
    // strtod also reads "inf" and "nan", hence the finite test; a rest such as the "s" of "5s"
    // fails on `*end`.
    if (*end || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<uint64_t> unsignedOf(const char* text) {
    // strtoull would skip blanks and take a sign, turning "-1" into the largest value. An empty
    // text stops here too, since its terminator is no digit.
    if (*text < '0' || *text > '9') return std::nullopt;  // no sign, no blanks
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end || errno == ERANGE) return std::nullopt;
    return value;
}

// "WxH" with both sides from 1 to kMaxSide.
std::optional<std::pair<uint32_t, uint32_t>> resolutionOf(const char* text) {
    // Splits at the first x: "640x480" gives "640" and "480". In "1x2x3" the second part is "2x3",
    // which unsignedOf refuses.
    const char* x = std::strchr(text, 'x');
    if (!x) return std::nullopt;
    const std::string width(text, x);
    const std::optional<uint64_t> w = unsignedOf(width.c_str()), h = unsignedOf(x + 1);
    // The range is tested on the 64-bit values, before the casts below could cut a large side down
    // to a valid one.
    if (!w || !h || *w < 1 || *h < 1 || *w > kMaxSide || *h > kMaxSide) return std::nullopt;
    return std::pair(uint32_t(*w), uint32_t(*h));
}

}  // namespace

const char* usageText() {
    return "usage: vessa_render SCENE [--out PATH] [--resolution WxH]\n"
           "                    [--spp N | --time SEC | --noise PERCENT] [--threads T]\n"
           "                    [--seed S] [--denoise]\n"
           "       vessa_render --help\n"
           "Renders SCENE (text, binary or zipped) and writes PATH.png (8-bit sRGB) and\n"
           "PATH.exr (32-bit float, linear); PATH is \"render\" unless given. Of the three\n"
           "targets the last one given counts; without one the scene's own hold.\n"
           "  --resolution WxH  the camera's resolution, each side 1 to 65536\n"
           "  --spp N           stop at N samples per pixel (N at least 1)\n"
           "  --time SEC        stop after SEC seconds (above 0)\n"
           "  --noise PERCENT   stop at a noise level: 10 % steps from level 10 (at most 10) to\n"
           "                    level 1 (above 90); above 0, at most 100\n"
           "  --threads T       render threads, 1 to 1024 (the scene's own otherwise)\n"
           "  --seed S          the sampler's seed (0: the default)\n"
           "  --denoise         denoise the final image\n";
}

std::optional<RenderOptions> parseRenderOptions(int argc, const char* const* argv,
                                                std::string& error) {
    RenderOptions options;
    bool haveScene = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
            // Returns at once, so help needs no scene and later arguments go unread; a mistake
            // before it is still reported first.
            return options;
        }
        if (name == "--denoise") {
            options.denoise = true;
            continue;
        }
        if (name.rfind("--", 0) != 0) {
            if (haveScene) {
                error = "more than one scene: '" + name + "'";
                return std::nullopt;
            }
            options.scene = name;
            haveScene = true;
            continue;
        }
        static const char* const kValued[] = {"--out",   "--resolution", "--spp", "--time",
                                              "--noise", "--threads",    "--seed"};
        // Names must match exactly: "--spp=16" is unknown, as the value is a separate argument.
        if (std::find(std::begin(kValued), std::end(kValued), name) == std::end(kValued)) {
            error = "unknown option '" + name + "'";
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            error = "'" + name + "' needs a value";
            return std::nullopt;
        }
        // Steps past the value so that the loop does not read it as an argument of its own; even a
        // text starting with "--" is taken as the value.
        const char* value = argv[++i];
        const auto bad = [&] {
            error = "bad value for '" + name + "': '" + value + "'";
            return std::nullopt;
        };
        if (name == "--out") {
            if (!*value) return bad();
            options.out = value;
        } else if (name == "--resolution") {
            options.resolution = resolutionOf(value);
            if (!options.resolution) return bad();
        } else if (name == "--spp") {
            const std::optional<uint64_t> n = unsignedOf(value);
            // Tested against UINT32_MAX before the cast, so 4294967296 is refused instead of
            // becoming 0.
            if (!n || *n < 1 || *n > UINT32_MAX) return bad();
            options.samplesPerPixel = uint32_t(*n);
            options.seconds = options.noisePercent = std::nullopt;
        } else if (name == "--time") {
            options.seconds = realOf(value);
            if (!options.seconds || !(*options.seconds > 0)) return bad();
            // After "--spp 16 --time 5" only the 5 seconds remain.
            options.samplesPerPixel = std::nullopt;
            options.noisePercent = std::nullopt;
        } else if (name == "--noise") {
            options.noisePercent = realOf(value);
            if (!options.noisePercent || !(*options.noisePercent > 0) ||
                *options.noisePercent > 100)
                return bad();
            options.samplesPerPixel = std::nullopt;
            options.seconds = std::nullopt;
        } else if (name == "--threads") {
            const std::optional<uint64_t> n = unsignedOf(value);
            if (!n || *n < 1 || *n > kMaxThreads) return bad();
            options.threads = uint32_t(*n);
        } else {
            // The remaining name is "--seed": a name added to kValued without its own branch would
            // be parsed as a seed. Zero is accepted here.
            options.seed = unsignedOf(value);
            if (!options.seed) return bad();
        }
    }
    if (!haveScene) {
        error = "no scene given";
        return std::nullopt;
    }
    return options;
}

// 25 % gives ceil(2.5) = 3 and level 8; 95 % gives 10 and level 1. The clamp keeps a percentage
// outside the parser's range within 1 to 10, as 0 would give 11.
int32_t noiseLevelOf(double percent) {
    // Ten steps of 10 %: at most 10 % is the finest level, above 90 % the coarsest.
    return std::clamp(11 - int32_t(std::ceil(percent / 10)), 1, 10);
}

}  // namespace vessa_render
