// The "flakes" node: the metallic flakes of a paint, small discs scattered one candidate per cell
// through space (3D) or over the texture coordinate (2D), each with a random radius and tilt. Its
// normal output tilts the shading normal on a flake; its colour gives the flake's tangent-space
// normal and its alpha a coverage mask.
#include <cmath>

#include "nodes/framework/procedural_texture_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/textures/cell_pattern_modes.h"
#include "nodes/textures/cell_random.h"
#include "nodes/textures/flake_tilts.h"
#include "nodes/textures/pattern_point.h"
#include "nodes/textures/tangent_frame_normal.h"

namespace qm::vessa_sdk::nodes {

namespace {

using cells::CellStream;

// Smaller sizes (0, negative, NaN) take this one.
constexpr double kSmallestSize = 1e-4;
// The cell-noise tilts of 3D flakes draw from a stream of their own.
constexpr uint32 kCellNoiseSalt3d = 132776891u;

// The winning flake of a shading point: the hash of its cell, before salt and the final 1.
struct FlakeSearch {
    bool found = false;
    uint32 hash = 0;
};

// Of the flakes covering the point, the one of lowest priority. The threshold of a cell is its
// squared radius in cell units: density^2 shrunk by variation times the cell's fraction.
FlakeSearch searchFlakes(const FlakesInfo& record, EvalCtx& ctx, double density, double variation,
                         double frequency) {
    const auto densitySquared = double(float(density * density));
    const auto threshold = [&](float fraction) {
        return float((1.0 - variation * fraction) * densitySquared);
    };
    FlakeSearch search;
    float best = 1.0f;
    if (record.is3d == 1) {
        const math::Vec3 p = patternPoint(record, ctx);
        const cells::CellCoordinate x = cells::cellOf(float(p.x * frequency)),
                                    y = cells::cellOf(float(p.y * frequency)),
                                    z = cells::cellOf(float(p.z * frequency));
        for (int dk = -1; dk <= 1; ++dk) {
            for (int dj = -1; dj <= 1; ++dj) {
                for (int di = -1; di <= 1; ++di) {
                    const uint32 hash = cells::cellHash(x.cell + uint32(di), y.cell + uint32(dj),
                                                        z.cell + uint32(dk));
                    CellStream stream(cells::seedOf(hash, cells::kSalt3d));
                    const float priority = stream.nextFraction();
                    // Only a cell that can still win draws its position and size.
                    if (!(priority < best)) continue;
                    const float u2 = stream.nextFraction();
                    const float u3 = stream.nextFraction();
                    const float u4 = stream.nextFraction();
                    const float px = float(di) + u4 - x.fraction;
                    const float py = float(dj) + u3 - y.fraction;
                    const float pz = float(dk) + u2 - z.fraction;
                    if (px * px + py * py + pz * pz < threshold(stream.nextFraction())) {
                        best = priority;
                        search = {true, hash};
                    }
                }
            }
        }
        return search;
    }
    const math::Vec2 uv = record.uvCoord.current(&ctx);
    const cells::CellCoordinate x = cells::cellOf(float(uv.x * frequency)),
                                y = cells::cellOf(float(uv.y * frequency));
    for (int dj = -1; dj <= 1; ++dj) {
        for (int di = -1; di <= 1; ++di) {
            const uint32 hash = cells::cellHash(x.cell + uint32(di), y.cell + uint32(dj));
            CellStream stream(cells::seedOf(hash, 0u));
            const float px = float(di) + stream.nextFraction() - x.fraction;
            const float py = float(dj) + stream.nextFraction() - y.fraction;
            const float priority = stream.nextFraction();
            if (priority < best && px * px + py * py < threshold(stream.nextFraction())) {
                best = priority;
                search = {true, hash};
            }
        }
    }
    return search;
}

// The flake at the shading point and its tangent-space normal.
struct Flake {
    bool found;
    math::Vec3 n;
};

Flake flakeAt(const FlakesInfo& record, EvalCtx& ctx) {
    double size = record.size.current(&ctx);
    const double density = record.density.current(&ctx);
    const double variation = record.variation.current(&ctx);
    const double deviation = record.deviation.current(&ctx);
    if (!(size >= kSmallestSize)) size = kSmallestSize;
    const FlakeSearch search =
        searchFlakes(record, ctx, density, variation, 5000.0 / size * density);
    if (!search.found) return {false, math::Vec3(0.0, 0.0, 1.0)};
    const bool is3d = record.is3d == 1;
    if (record.vonMisesFisher == 1) {
        // The stream the search drew the flake from.
        CellStream stream(cells::seedOf(search.hash, is3d ? cells::kSalt3d : 0u));
        const uint32 r1 = stream.next();
        const uint32 r2 = stream.next();
        return {true, vonMisesFisherTilt(r1, r2, flakeConcentration(deviation))};
    }
    CellStream stream(cells::seedOf(search.hash, is3d ? kCellNoiseSalt3d : cells::kSalt3d));
    return {true, cellNoiseTilt(stream, deviation)};
}

}  // namespace

bool prepareState(FlakesInfo& record, const interfaces::INode&) {
    record.parseModes();
    record.is3d = dimensionCode(record.dimension.current(nullptr));
    record.vonMisesFisher =
        String::compareNoCase(record.distribution.current(nullptr).buf(), "vonMisesFisher") == 0;
    return true;
}

// Per shading sample: no allocation, lock or log.
bool evaluate(const FlakesInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (output == &record.outNormal) {
        const Flake flake = flakeAt(record, ctx);
        const math::Mat3 frame = record.tangentFrame.current(&ctx);
        return answer(out, flake.found ? tiltedNormal(frame, flake.n) : frameNormal(frame));
    }
    if (output == &record.outColor || output == &record.outColorInv) {
        const Flake flake = flakeAt(record, ctx);
        const math::Vec3 n = flake.found ? flake.n : math::Vec3(0.5, 0.5, 1.0);
        if (output == &record.outColor) return answer(out, math::Rgba(n.x, n.y, n.z, 1.0));
        return answer(out, math::Rgba(1.0 - n.x, 1.0 - n.y, 1.0 - n.z, 1.0));
    }
    if (output == &record.outAlpha || output == &record.outAlphaInv) {
        const bool found = flakeAt(record, ctx).found;
        return answer(out, found == (output == &record.outAlpha) ? 1.0 : 0.0);
    }
    return answerTextureOutput(record, output, out, [&] {
        const Flake flake = flakeAt(record, ctx);
        return flake.found ? math::Rgba(flake.n.x, flake.n.y, flake.n.z, 1.0)
                           : math::Rgba(0.0, 0.0, 0.0, 1.0);
    });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(flakes, qm::vessa_sdk::nodes::FlakesInfo)
