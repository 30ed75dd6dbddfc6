// What a light costs a path, each beside its twin: an area light's emitted ray (a point drawn on
// its quad and sampleEmission in the cosine-hemisphere regime) beside the same point with a bare
// cosine-weighted hemisphere draw (the target is within 1.5x); the radiance a ray that hit the
// light brings back beside emissionFromRgb alone (within 2x); and a directional light's emitted
// ray over the world's disk beside the concentric disk map alone (within 3x). None allocates
// (core/lights/light_allocation_solo_test.cpp shows it). The environments: the sky's radiance at
// eight wavelengths and the sun disk's, each beside the colour dome's radiance (each under 1 us a
// call), and the sky's preparation of its 256 states (under 5 ms) beside the colour dome's. A
// photometric table's lookup for each symmetry beside a plain bilinear read of the same table
// (within 1.5x), and reading an IES file of 10,000 values beside String::parse of the same
// numbers (within 2x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/lights/color_dome.h"
#include "core/lights/emitter_area.h"
#include "core/lights/emitter_directional.h"
#include "core/lights/hosek_model.h"
#include "core/lights/hosek_sky.h"
#include "core/lights/ibl.h"
#include "core/lights/light_hit.h"
#include "core/lights/photometric/ies_file.h"
#include "core/lights/photometric/photometric_table.h"
#include "core/lights/sky_model_data.h"
#include "core/sampling/concentric_disk.h"
#include "core/shapes/quad_surface.h"
#include "core/testing/shading_hit_test_support.h"
#include "core/testing/shape_test_support.h"
#include "corelib/string.h"
#include "sdk/api/scene_handle.h"

namespace lights_bench {
namespace {

using namespace qm;
using namespace qm::vessa;

// A 1 x 1 lumen quad light inside a world of radius 10, and a directional light of that world.
struct Lights {
    // Declared first, so it is built before the emitters that take its nodes, and would be
    // destroyed after them.
    vessa_sdk::Scene sdk;
    QuadSurface quad;
    std::unique_ptr<vessa::testing::PlacedShape> placed;
    std::unique_ptr<EmitterArea> area;
    std::unique_ptr<EmitterDirectional> directional;

    Lights() {
        // The node definitions are loaded before any node is created, because createNode is asked
        // for types by name.
        sdk.loadDefs("load-core-nodes-only");
        vessa_sdk::Node glow = sdk.createNode("emitter", "glow");
        glow.input("color").setRgba(math::Rgba(0.9, 0.7, 0.4, 1));
        area = std::make_unique<EmitterArea>(glow);
        directional = std::make_unique<EmitterDirectional>(sdk.createNode("directionalLight"));
        // No engine scene is built here, so the world's bounds are filled in by hand on both
        // lights. They must be in place before prepare runs at the end of each pass.
        for (Emitter* light :
             {static_cast<Emitter*>(area.get()), static_cast<Emitter*>(directional.get())}) {
            light->worldCenter = double3(0, 0, 0);
            light->worldRadius = 10;
            // One over the area of a disc of the world's radius: pi times 10 squared is about
            // 314.16, so this is about 0.00318. It has to change together with worldRadius and
            // worldDiagonal.
            light->inverseWorldDiscArea = 1 / (3.141592653589793 * 100);
            light->worldDiagonal = 20;
            light->prepare();
        }
        quad.setSize(1, 1);
        placed = std::make_unique<vessa::testing::PlacedShape>(
            quad, vessa::testing::placement(1, 1, 1, 0, 0, 0));
    }
};

const Lights& lights() {
    // Built on the first call and kept until the process ends, since the pointer is never deleted
    // and no destructor runs at exit. The benchmarks call this before their timed loop, so the
    // set-up stays out of the figures.
    static const Lights* made = new Lights;
    return *made;
}

void AreaSampleEmission(benchmark::State& state) {
    const Lights& made = lights();
    // The twin below uses the same seed and makes the same two draws per iteration in the same
    // order, so both work through the same points and the same direction randoms.
    StandardRandomManager random = vessa::testing::seededRandom(7);
    for (auto _ : state) {
        SurfaceSample point;
        made.quad.samplePoint(point, made.placed->instance, 0, random.sample2DFloat());
        Frame frame;
        // The frame is rebuilt from each sampled normal inside the loop. The twin does so too, so
        // this cost sits on both sides of the comparison.
        Frame::fromNormal(frame, point.normal);
        float power[8];
        double3 origin, direction;
        const double pdf = made.area->sampleEmission(power, origin, point.position, direction,
                                                     frame, random.sample2D());
        benchmark::DoNotOptimize(pdf);
        benchmark::DoNotOptimize(direction);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AreaSampleEmission);

void SamplePointAndBareCosineDraw(benchmark::State& state) {
    const Lights& made = lights();
    StandardRandomManager random = vessa::testing::seededRandom(7);
    for (auto _ : state) {
        SurfaceSample point;
        made.quad.samplePoint(point, made.placed->instance, 0, random.sample2DFloat());
        Frame frame;
        Frame::fromNormal(frame, point.normal);
        const math::Vec2d u = random.sample2D();
        // Taking u.x as the squared sine makes the draw cosine-weighted with no inverse
        // trigonometry. For u.x = 0.36 the sine is 0.6 and the cosine 0.8; u.x = 0 gives the
        // normal itself.
        const double cosTheta = std::sqrt(1 - u.x), sinTheta = std::sqrt(u.x);
        const double phi = 6.283185307179586 * u.y;
        // The three weights have squares that add up to 1, so in an orthonormal frame the
        // direction is already unit length and needs no normalising. Sine goes with the tangent
        // and cosine with the bitangent, which only changes where the uniform angle starts.
        const double3 direction = wide(frame.tangent) * (std::sin(phi) * sinTheta) +
                                  wide(frame.bitangent) * (std::cos(phi) * sinTheta) +
                                  wide(frame.normal) * cosTheta;
        // The density of the draw, the cosine over pi: a cosine of 0.8 gives about 0.255. It
        // stands in for the pdf that sampleEmission returns.
        benchmark::DoNotOptimize(cosTheta * 0.3183098861837907);
        benchmark::DoNotOptimize(direction);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SamplePointAndBareCosineDraw);

void AreaRadianceAtHit(benchmark::State& state) {
    const Lights& made = lights();
    // The twin takes the same set, so both evaluate the same eight wavelengths.
    const WavelengthSet& set = vessa::testing::builtWavelengthSets()[0];
    LightHit hit;
    hit.instance = &made.placed->instance;
    hit.geometricNormal = float3(0, 0, 1);
    // A unit vector (0.36 + 0.64 = 1) that runs against the normal: their dot product is -0.8, so
    // the ray arrives at the side the normal points to.
    hit.direction = float3(0, 0.6f, -0.8f);
    for (auto _ : state) {
        float out[8];
        made.area->radianceAtHit(out, set, hit);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AreaRadianceAtHit);

void EmissionFromRgbAlone(benchmark::State& state) {
    const WavelengthSet& set = vessa::testing::builtWavelengthSets()[0];
    // The same colour as the glow emitter's input in Lights, so this is the conversion of that
    // light's own colour without the hit handling. Change the two together.
    const math::Vec3f colour(0.9f, 0.7f, 0.4f);
    for (auto _ : state) {
        float out[8];
        emissionFromRgb(out, colour, set);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EmissionFromRgbAlone);

void DirectionalSampleEmission(benchmark::State& state) {
    const Lights& made = lights();
    StandardRandomManager random = vessa::testing::seededRandom(7);
    // Far outside the world of radius 10, on the side the frame's normal points away from.
    const double3 point(0, 0, -2e6);
    Frame frame;
    // Built once outside the loop, as the normal does not change. Unlike in AreaSampleEmission,
    // the frame's cost is therefore not part of this figure.
    Frame::fromNormal(frame, float3(0, 0, 1));
    for (auto _ : state) {
        float power[8];
        double3 origin, direction;
        const double pdf = made.directional->sampleEmission(power, origin, point, direction, frame,
                                                            random.sample2D());
        benchmark::DoNotOptimize(pdf);
        benchmark::DoNotOptimize(origin);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DirectionalSampleEmission);

void ConcentricDiskAlone(benchmark::State& state) {
    StandardRandomManager random = vessa::testing::seededRandom(7);
    for (auto _ : state) {
        // Same seed and one draw per iteration, as in DirectionalSampleEmission, so both map the
        // same sequence of random pairs.
        const math::Vec2d point = concentricSampleDisk(random.sample2D());
        benchmark::DoNotOptimize(point);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ConcentricDiskAlone);

// A sky at turbidity 3 and a graded colour dome, their sun 40 degrees up, prepared; directions
// spread over the upper dome so that no call repeats the last.
struct Skies {
    vessa_sdk::Scene sdk;
    Scene scene;
    HosekSky sky{embeddedSkyModel()};
    ColorDome dome;
    // The count is a power of two because the benchmarks wrap their index with a mask of 63.
    // Another size needs another mask.
    float3 directions[64];

    Skies() {
        sdk.loadDefs("load-core-nodes-only");
        vessa_sdk::Node skyNode = sdk.createNode("skyDome", "sky");
        sky.update(skyNode);
        vessa_sdk::Node domeNode = sdk.createNode("colorDome", "dome");
        domeNode.input("zenith").setRgba(math::Rgba(0.2, 0.4, 0.9, 1));
        dome.update(domeNode);
        // Both environments get the same sun through their base class. The fields are written
        // after update and before prepare, so that prepare works from this sun and not from
        // whatever was there before.
        for (Environment* environment :
             {static_cast<Environment*>(&sky), static_cast<Environment*>(&dome)}) {
            // The sine of 40 degrees is 0.642788 and the cosine 0.766044, so the vector has unit
            // length. The cosine of the zenith angle is its z component, and the two must agree.
            environment->sunDirection = float3(0, 0.766044f, 0.642788f);
            environment->sunCosZenith = 0.642788f;
            environment->prepare(scene);
        }
        for (int i = 0; i < 64; ++i) {
            // z climbs evenly from 0.05 at i = 0 to 0.95 at i = 63, which keeps clear of both the
            // horizon and the zenith. The azimuth advances 0.7 radians a step, about seven turns
            // over the whole set.
            const float z = 0.05f + 0.9f * float(i) / 63, phi = 0.7f * float(i);
            // The horizontal radius that makes the direction unit length for this z.
            const float r = std::sqrt(1 - z * z);
            directions[i] = float3(r * std::cos(phi), r * std::sin(phi), z);
        }
    }
};

// Returned without const because the two prepare benchmarks run prepare again on these shared
// objects. They do so with the same sun and the same inputs.
Skies& skies() {
    static Skies* made = new Skies;
    return *made;
}

void SkyRadianceEightWavelengths(benchmark::State& state) {
    const Skies& made = skies();
    const WavelengthSet& set = vessa::testing::builtWavelengthSets()[0];
    uint32 i = 0;
    for (auto _ : state) {
        float out[8];
        benchmark::DoNotOptimize(made.sky.radiance(out, set, made.directions[i++ & 63]));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SkyRadianceEightWavelengths);

void SunRadianceEightWavelengths(benchmark::State& state) {
    const Skies& made = skies();
    const WavelengthSet& set = vessa::testing::builtWavelengthSets()[0];
    // Recovers the 40 degree elevation, about 0.698 radians, from its sine. It is computed before
    // the loop so that the arcsine is not timed.
    const double elevation = std::asin(0.642788);
    uint32 i = 0;
    for (auto _ : state) {
        float out[8];
        // Calls the sun model directly on the states that prepare left in the sky, so Skies must
        // have been prepared first. The last argument cycles through 0, 0.001, 0.002 and 0.003, so
        // that successive calls differ.
        hosekSunRadiance8(*embeddedSkyModel(), made.sky.skyStates, out, set.wavelength, set.bin,
                          elevation, 0.001 * double(i++ & 3));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SunRadianceEightWavelengths);

void ColorDomeRadiance(benchmark::State& state) {
    const Skies& made = skies();
    const WavelengthSet& set = vessa::testing::builtWavelengthSets()[0];
    uint32 i = 0;
    for (auto _ : state) {
        float out[8];
        benchmark::DoNotOptimize(made.dome.radiance(out, set, made.directions[i++ & 63]));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ColorDomeRadiance);

void SkyPrepareAllStates(benchmark::State& state) {
    Skies& made = skies();
    for (auto _ : state) {
        made.sky.prepare(made.scene);
        // Reads from the last of the 256 states, so that the result of the preparation is used.
        benchmark::DoNotOptimize(made.sky.skyStates[255].radiances[10]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SkyPrepareAllStates)->Unit(benchmark::kMillisecond);

void ColorDomePrepareOneState(benchmark::State& state) {
    Skies& made = skies();
    for (auto _ : state) {
        made.dome.prepare(made.scene);
        benchmark::DoNotOptimize(made.dome.skyStates[255].radiances[10]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ColorDomePrepareOneState)->Unit(benchmark::kMillisecond);

// ---- Image domes ----

// A grey float image of the size with one bright spot, held as a dome's image.
ImageTextureRef domeImage(uint32 width, uint32 height) {
    // Returned still empty when the allocation fails. The two benchmarks that build an image per
    // size test for that and skip.
    ImageTextureRef held;
    auto* image = new ImageTexture;
    if (!image->allocate(math::Vec2u(width, height), ImageTextureFormat::Float)) {
        delete image;
        return held;
    }
    float* p = image->floats();
    // Values run from 0.2 to 0.2976. As 977 does not divide the widths used, the pattern shifts
    // from row to row: at width 2048 each row starts 94 steps further on. The 64-bit index keeps
    // the product of the two sizes from wrapping.
    for (uint64 i = 0; i < uint64(width) * height; ++i) p[i] = 0.2f + float(i % 977) * 1e-4f;
    // For 2048 x 1024 this is column 682 of row 256, index 524,970. The spot holds nearly 2% of
    // the plain sum of that image's pixels, so the distribution is far from flat.
    p[uint64(height / 4) * width + width / 3] = 1e4f;
    // From here on the pointer travels with the returned reference, and nothing in this function
    // deletes it.
    held.adopt(nullptr, image, -1);
    return held;
}

// The map's build on all cores; its twin is one serial pass summing the same pixels.
void IblMapCreate(benchmark::State& state) {
    Ibl dome;
    dome.emitter.image = domeImage(uint32(state.range(0)), uint32(state.range(1)));
    if (!dome.emitter.image) return state.SkipWithError("no memory for the image");
    for (auto _ : state) {
        // Rebuilds the same map object on every pass from an image that was made outside the loop,
        // so filling the image is not timed.
        dome.map.create(dome.emitter, 1);
        benchmark::DoNotOptimize(dome.map.cdf.total);
    }
    // Items are pixels, in the twin as well, so the two rates compare directly and also across the
    // two sizes, which differ 16-fold.
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(IblMapCreate)->Args({2048, 1024})->Args({8192, 4096})->Unit(benchmark::kMillisecond);

void SerialPixelSum(benchmark::State& state) {
    const ImageTextureRef image = domeImage(uint32(state.range(0)), uint32(state.range(1)));
    if (!image) return state.SkipWithError("no memory for the image");
    for (auto _ : state) benchmark::DoNotOptimize(imageStatistics(*image, false).sum);
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(SerialPixelSum)->Args({2048, 1024})->Args({8192, 4096})->Unit(benchmark::kMillisecond);

// A next-event sample of the dome's map; its twin is the table's own draw alone.
struct SampledDome {
    Ibl dome;
    SurfaceHit point;
    SampledDome() {
        dome.emitter.image = domeImage(2048, 1024);
        // The map is built from the image set just above, so the image has to come first; the
        // radius is set on the finished map.
        dome.map.create(dome.emitter, 1);
        dome.map.setRadius(10);
        point.geometricNormal = point.shadingNormal = float3(0, 0, 1);
        point.sideMode = SurfaceHit::kNoSides;
    }
};
// One dome shared by both benchmarks below, so the full sample and the bare draw use the same
// table.
SampledDome& sampledDome() {
    static SampledDome made;
    return made;
}

void IblSampleLight(benchmark::State& state) {
    SampledDome& made = sampledDome();
    uint32 i = 0;
    for (auto _ : state) {
        LightSample sample;
        // Steps through 0, 1/1024 and so on up to 1023/1024, all exact in a float and never 1. A
        // counter in place of a generator keeps random number cost out of the figure.
        const float u = float(i++ & 1023) * (1.0f / 1024);
        benchmark::DoNotOptimize(
            made.dome.map.sampleLight(sample, made.point, 0.5f, float2(u, 1 - u)));
        benchmark::DoNotOptimize(sample.pdf);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(IblSampleLight);

void CdfTree8SampleAlone(benchmark::State& state) {
    SampledDome& made = sampledDome();
    uint32 i = 0;
    for (auto _ : state) {
        uint32 cell;
        // The same sequence as in IblSampleLight.
        const float u = float(i++ & 1023) * (1.0f / 1024);
        benchmark::DoNotOptimize(made.dome.map.cdf.sample(cell, u));
        benchmark::DoNotOptimize(cell);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CdfTree8SampleAlone);

// A table of 37 x 73 values (5 degree steps) over 0-180 degrees, and directions to look up.
struct PhotometricBench {
    PhotometricTable table;
    std::vector<math::Vec2f> directions;

    PhotometricBench() {
        ds::Vector<float> values;
        // Scatters the values so that neighbours differ widely: the first three are 0, 919 and
        // 838. The largest product, 2700 x 7919, still fits an int.
        for (int i = 0; i < 37 * 73; ++i) values.push_back(float((i * 7919) % 1000));
        // 37 angles make 36 steps over 180 degrees and 73 make 72 steps over 360, 5 degrees each.
        table.assign(std::move(values), 37, 73);
        table.setAngles(0, 3.1415927f, 0, 6.2831855f, PhotometricTable::kFull);
        StandardRandomManager random = vessa::testing::seededRandom(11);
        for (int i = 0; i < 4096; ++i) {
            const math::Vec2f u = random.sample2DFloat();
            // The factors are slightly below pi and twice pi, the ends given to setAngles, so
            // rounding cannot push a direction past the table's edge. The 4096 entries match the
            // mask of 4095 in the loops.
            directions.emplace_back(u.x * 3.14159f, u.y * 6.28318f);
        }
    }
};

const PhotometricBench& photometricBench() {
    static const PhotometricBench* made = new PhotometricBench;
    return *made;
}

void PhotometricLookup(benchmark::State& state) {
    // A private copy, because the next line changes its symmetry. The shared table must stay as it
    // was built for PlainBilinearRead and for the other arguments.
    PhotometricTable table = photometricBench().table;
    table.setAngles(0, 3.1415927f, 0, 6.2831855f, uint8(state.range(0)));
    const std::vector<math::Vec2f>& directions = photometricBench().directions;
    size_t i = 0;
    for (auto _ : state) {
        const math::Vec2f& d = directions[i++ & 4095];
        benchmark::DoNotOptimize(table.lookup(d.x, d.y));
    }
    state.SetItemsProcessed(state.iterations());
}
// Each argument is handed to setAngles as the symmetry value.
BENCHMARK(PhotometricLookup)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// The same blend of the same table with the angles taken straight to indices: no symmetry, no
// shift.
void PlainBilinearRead(benchmark::State& state) {
    const PhotometricTable& table = photometricBench().table;
    const std::vector<math::Vec2f>& directions = photometricBench().directions;
    const float* values = table.values.data();
    const uint32 perRow = table.verticalCount;
    size_t i = 0;
    for (auto _ : state) {
        const math::Vec2f& d = directions[i++ & 4095];
        // Angles outside the table read nothing, as in any read from angles.
        const float u = d.x * 0.31830987f;
        // Written as a negated comparison so that a NaN is rejected too. It would fail the test,
        // whereas u < 0 would let it through to the integer conversion below.
        if (!(u >= 0) || u >= 1) continue;
        const float a = u * table.verticalScale;
        const float e = d.y * 0.15915494f * table.horizontalScale;
        const uint32 column = uint32(a), row = uint32(e);
        // Vertical angles are contiguous, with one row for each horizontal angle. With 37 per row,
        // column 2 of row 1 is index 39, and its neighbours in the blend are 40, 76 and 77.
        const uint32 k = column + row * perRow;
        const float fa = a - float(column), fe = e - float(row);
        // Blends along the vertical angle within both rows, then between the rows. For fa = 0.25
        // and fe = 0.5 the four weights are 0.375, 0.125, 0.375 and 0.125, which add up to 1.
        benchmark::DoNotOptimize(((1 - fa) * values[k] + fa * values[k + 1]) * (1 - fe) +
                                 ((1 - fa) * values[k + perRow] + fa * values[k + perRow + 1]) *
                                     fe);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainBilinearRead);

// An IES file of 101 vertical by 99 horizontal angles: 9,999 candela values and the angles.
struct IesBench {
    std::string path;
    std::vector<std::string> numbers;

    IesBench() {
        path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
               "/vessa-lights-bench.ies";
        std::string text = "IESNA:LM-63-2002\n[TEST] bench\nTILT=NONE\n";
        // Puts every number both in the list and in the file's text, so the parse twin works on
        // exactly the strings the file holds. The three text lines above go to the file only.
        const auto add = [&](const std::string& number, bool endLine) {
            numbers.push_back(number);
            text += number + (endLine ? "\n" : " ");
        };
        // The fourth and fifth numbers are the counts of vertical and horizontal angles. They must
        // match the loops below, or the file would announce a different number of values than it
        // holds.
        for (const char* header :
             {"1", "1000", "1", "101", "99", "1", "1", "0", "0", "0", "1", "1", "100"})
            add(header, false);
        // Angles from 0 to 90 degrees in steps of 0.9, broken into lines after every tenth number.
        for (int v = 0; v < 101; ++v) add(std::to_string(v * 0.9), v % 10 == 9);
        for (int h = 0; h < 99; ++h) add(std::to_string(h * 90.0 / 98), h % 10 == 9);
        // Candela values between 0 and 9999.9 in scattered order: n = 13 gives 102947, cut to
        // 2947, hence 294.7. With the 13 header numbers and 200 angles the list comes to 10,212
        // entries.
        for (int n = 0; n < 101 * 99; ++n)
            add(std::to_string((n * 7919) % 100000 / 10.0), n % 10 == 9);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }
};

const IesBench& iesBench() {
    static const IesBench* made = new IesBench;
    return *made;
}

void IesFileReadLarge(benchmark::State& state) {
    const String path(iesBench().path.c_str());
    for (auto _ : state) {
        // Made anew for each read, so every pass starts from an empty record and pays for its own
        // storage.
        IesFile record;
        String error, warning;
        benchmark::DoNotOptimize(IesFile::read(path, error, warning, record));
        benchmark::DoNotOptimize(record.candela.data());
    }
    // Counts numbers and not files, so the rate compares with that of the parse twin.
    state.SetItemsProcessed(state.iterations() * int64_t(iesBench().numbers.size()));
}
BENCHMARK(IesFileReadLarge);

void StringParseOfTheSameNumbers(benchmark::State& state) {
    std::vector<String> numbers;
    // Converted to the library's own string type before the loop, so that only the parsing is
    // timed.
    for (const std::string& number : iesBench().numbers) numbers.emplace_back(number.c_str());
    for (auto _ : state) {
        for (const String& number : numbers) {
            float value = 0;
            benchmark::DoNotOptimize(String::parse(number, value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(numbers.size()));
}
BENCHMARK(StringParseOfTheSameNumbers);

}  // namespace
}  // namespace lights_bench
