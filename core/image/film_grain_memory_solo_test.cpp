// The memory of grain-wise film grain on a 4K image: its masks are capped per tile, so the
// render's peak stays below 256 MiB beside its input and output (a mask for the uncapped tiles
// of 1024 pixels would take 1 GiB alone). It reads the process's peak resident size, so it runs
// alone.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "core/image/film_grain.h"

namespace qm::vessa {
namespace {

uint64 peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return uint64(usage.ru_maxrss) * 1024;
}

ImageFloat3 filled(math::Vec2u size, float value) {
    ImageFloat3 image;
    image.resize(size);
    for (uint64 i = 0; i < image.elementCount(); ++i) image.data[i] = {value, value, value};
    return image;
}

TEST(FilmGrainMemory, AGrainWise4kRenderStaysBelow256MiB) {
    // Dark, so that few grains are drawn (about 0.24 a pixel and channel); over the three
    // channels they still reach nearly every page of the mask, which is shared by all tiles.
    const ImageFloat3 in = filled({3840, 2160}, 0.002f);
    ImageFloat3 out = filled({3840, 2160}, 0);
    const uint64 before = peakResidentBytes();
    FilmGrain grain;
    ASSERT_TRUE(grain.render(out, in, 0, 4, {0.05f, 0.25f, 0}));
    EXPECT_EQ(grain.pixelWise, 0);
    const uint64 grown = peakResidentBytes() - before;
    EXPECT_LT(grown, uint64(256) << 20);
    std::printf("peak grew by %.1f MiB\n", double(grown) / (1 << 20));
}

}  // namespace
}  // namespace qm::vessa
