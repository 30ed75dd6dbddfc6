// Uniform subdivision of a mesh through the subdivision module: coincident points are welded
// first so the refined surface stays closed across split vertices, UVs and tangents ride along as
// face-varying data, and refined vertices are split again wherever their corners disagree.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "core/shapes/mesh.h"
#include "core/shapes/mesh_arrays.h"
#include "core/shapes/mesh_subdivision.h"
#include "core/shapes/subdivision_refiner.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"

namespace qm::vessa {

namespace {

// A row of N floats that the refinement blends.
template <int N>
struct Record {
    float v[N];
};

// An option's name in the node and its value.
template <class Value>
struct Choice {
    const char* name;
    Value value;
};

// Sets the value `text` names (ignoring case); false when none does.
template <class Value, size_t N, class Set>
bool choose(const Choice<Value> (&choices)[N], const String& text, const Set& set) {
    for (const Choice<Value>& choice : choices)
        if (isWord(text, choice.name)) return set(choice.value), true;
    return false;
}

uint64 saturatingTimes(uint64 a, uint64 b) {
    return b != 0 && a > std::numeric_limits<uint64>::max() / b ? std::numeric_limits<uint64>::max()
                                                                : a * b;
}

// Values of every refinement level, level after level: the vertex positions or one face-varying
// channel.
template <int N>
struct Levels {
    Vector<Record<N>> values;
    Vector<uint64> start;  // the first value of each level, then the total

    // Room for `level` + 1 levels, level l holding `countOf(l)` values.
    template <class Count>
    bool create(int level, const Count& countOf) {
        if (!start.create(uint64(level) + 2)) return false;
        uint64 total = 0;
        for (int l = 0; l <= level; ++l) {
            start[l] = total;
            total += uint64(countOf(l));
        }
        start[level + 1] = total;
        return values.create(total);
    }
    Record<N>* at(int l) { return values.data() + start[l]; }
    float* rows(int l) { return reinterpret_cast<float*>(at(l)); }
};

// A refined mesh: its topology and the positions, UVs and tangents of each level.
struct Refinement {
    int level = 0;
    uint64 uvChannels = 0;
    uint64 tangentChannels = 0;  // one per UV channel when the mesh has tangents
    std::unique_ptr<subdiv::Refined> refined;
    Levels<3> vertices;
    std::unique_ptr<Levels<2>[]> uvs;
    std::unique_ptr<Levels<4>[]> tangents;

    int tangentChannel(uint64 c) const { return int(uvChannels + c); }
};

using subdiv::Outcome;

// Refines the polygons over the welded points to the refinement's level; the face-varying
// channels keep the unwelded corners, so UVs and tangents may differ across a weld.
Outcome refineTopology(Refinement& r, const subdiv::Refiner& refiner,
                       const Vector<math::Vec4u>& quads, uint64 pointCount,
                       const Vector<uint32>& weldOf, uint64 weldedCount,
                       const subdiv::Options& options) {
    const uint64 faceCount = quads.size();
    Vector<int> sides, corners, unwelded;
    if (!sides.create(faceCount) || !corners.create(4 * faceCount) ||
        !unwelded.create(4 * faceCount))
        return Outcome::outOfMemory;
    uint64 cornerCount = 0;
    for (uint64 f = 0; f < faceCount; ++f) {
        const math::Vec4u& q = quads[f];
        sides[f] = q.w == q.z ? 3 : 4;
        const uint32 index[4] = {q.x, q.y, q.z, q.w};
        for (int k = 0; k < sides[f]; ++k, ++cornerCount) {
            corners[cornerCount] = int(weldOf[index[k]]);
            unwelded[cornerCount] = int(index[k]);
        }
    }
    subdiv::Topology topology;
    topology.level = r.level;
    topology.vertexCount = int(weldedCount);
    topology.faceCount = int(faceCount);
    topology.sides = sides.data();
    topology.corners = corners.data();
    topology.channelCount = int(r.uvChannels + r.tangentChannels);
    topology.valueCount = int(pointCount);
    topology.values = unwelded.data();
    Outcome outcome = Outcome::refused;
    r.refined.reset(refiner.refine(topology, options, outcome));
    return r.refined ? Outcome::done : outcome;
}

// Every level's positions (from the welded points), UVs and tangents (from the mesh's
// interleaved channels); false when their room can't be had.
bool interpolatePrimvars(Refinement& r, const Vector<math::Vec3f>& welded, const Mesh& mesh) {
    const subdiv::Refined& refined = *r.refined;
    const uint64 pointCount = mesh.points.size();
    const uint64 uvStride = mesh.uvChannelCount();
    const uint64 tangentStride = pointCount ? mesh.tangents.size() / pointCount : 0;
    if (!r.vertices.create(r.level, [&](int l) { return refined.vertexCount(l); })) return false;
    std::memcpy(r.vertices.values.data(), welded.data(), welded.size() * sizeof(Record<3>));
    r.uvs.reset(new (std::nothrow) Levels<2>[r.uvChannels]);
    r.tangents.reset(new (std::nothrow) Levels<4>[r.tangentChannels]);
    if (!r.uvs || !r.tangents) return false;
    const auto fvarCount = [&](int fvar) {
        return [&refined, fvar](int l) { return refined.valueCount(l, fvar); };
    };
    for (uint64 c = 0; c < r.uvChannels; ++c) {
        if (!r.uvs[c].create(r.level, fvarCount(int(c)))) return false;
        for (uint64 p = 0; p < pointCount; ++p)
            std::memcpy(r.uvs[c].values[p].v, &mesh.uvs[p * uvStride + c], sizeof(float2));
    }
    for (uint64 c = 0; c < r.tangentChannels; ++c) {
        if (!r.tangents[c].create(r.level, fvarCount(r.tangentChannel(c)))) return false;
        const uint64 from = std::min(c, tangentStride - 1);
        for (uint64 p = 0; p < pointCount; ++p)
            std::memcpy(r.tangents[c].values[p].v, &mesh.tangents[p * tangentStride + from],
                        sizeof(float4));
    }
    for (int l = 1; l <= r.level; ++l) {
        refined.interpolate(l, 3, r.vertices.rows(l - 1), r.vertices.rows(l));
        for (uint64 c = 0; c < r.uvChannels; ++c)
            refined.interpolateValues(l, int(c), 2, r.uvs[c].rows(l - 1), r.uvs[c].rows(l));
        for (uint64 c = 0; c < r.tangentChannels; ++c)
            refined.interpolateValues(l, r.tangentChannel(c), 4, r.tangents[c].rows(l - 1),
                                      r.tangents[c].rows(l));
    }
    return true;
}

// The mesh arrays subdivision hands back.
struct RefinedArrays {
    Vector<float3> points;
    Vector<float2> uvs;
    Vector<float4> tangents;
    Vector<math::Vec4u> quads;
};

// The last level's quads over its vertices; a vertex whose corners disagree on a UV or tangent
// gets a copy for each other set of values. False when the arrays can't be had.
bool collectLastLevel(Refinement& r, RefinedArrays& out) {
    const subdiv::Refined& refined = *r.refined;
    const uint64 vertexCount = uint64(refined.vertexCount(r.level));
    const uint64 faceCount = uint64(refined.faceCount());
    const uint64 uvChannels = r.uvChannels, tangentChannels = r.tangentChannels;
    Vector<uint8_t> seen;
    Vector<uint32> nextCopy;  // the chain of each vertex's copies
    if (!out.points.create(vertexCount) || !out.uvs.create(vertexCount * uvChannels) ||
        !out.tangents.create(vertexCount * tangentChannels) || !out.quads.create(faceCount) ||
        !seen.create(vertexCount) || !nextCopy.create(vertexCount))
        return false;
    for (uint64 v = 0; v < vertexCount; ++v) {
        const Record<3>& p = r.vertices.at(r.level)[v];
        out.points[v] = float3(p.v[0], p.v[1], p.v[2]);
    }
    std::fill_n(seen.data(), vertexCount, uint8_t(0));
    std::fill_n(nextCopy.data(), vertexCount, ~uint32(0));
    // The current face's vertices and, four by four, its corners' values in each channel.
    int face[4];
    int values[4 * subdiv::kMostChannels];
    const auto uvOf = [&](int k, uint64 c) {
        const Record<2>& v = r.uvs[c].at(r.level)[values[4 * c + k]];
        return float2(v.v[0], v.v[1]);
    };
    const auto tangentOf = [&](int k, uint64 c) {
        const Record<4>& v = r.tangents[c].at(r.level)[values[4 * r.tangentChannel(c) + k]];
        return float4(v.v[0], v.v[1], v.v[2], v.v[3]);
    };
    const auto matches = [&](uint64 vertex, int k) {
        for (uint64 c = 0; c < uvChannels; ++c)
            if (!(out.uvs[vertex * uvChannels + c] == uvOf(k, c))) return false;
        for (uint64 c = 0; c < tangentChannels; ++c)
            if (!(out.tangents[vertex * tangentChannels + c] == tangentOf(k, c))) return false;
        return true;
    };
    const auto take = [&](uint64 vertex, int k) {
        for (uint64 c = 0; c < uvChannels; ++c) out.uvs[vertex * uvChannels + c] = uvOf(k, c);
        for (uint64 c = 0; c < tangentChannels; ++c)
            out.tangents[vertex * tangentChannels + c] = tangentOf(k, c);
    };
    // A copy of `vertex` appended to every array; ~0 when an array can't grow.
    const auto copyOf = [&](uint32 vertex) {
        const uint32 copy = uint32(out.points.size());
        float3* point = out.points.push_back();
        uint32* chain = nextCopy.push_back();
        if (!point || !chain) return ~uint32(0);
        *point = out.points[vertex];
        *chain = nextCopy[vertex];
        nextCopy[vertex] = copy;
        for (uint64 c = 0; c < uvChannels; ++c)
            if (!out.uvs.push_back()) return ~uint32(0);
        for (uint64 c = 0; c < tangentChannels; ++c)
            if (!out.tangents.push_back()) return ~uint32(0);
        return copy;
    };
    for (uint64 f = 0; f < faceCount; ++f) {
        refined.face(int(f), face, values);
        uint32 index[4];
        for (int k = 0; k < 4; ++k) {
            uint32 vertex = uint32(face[k]);
            if (!seen[vertex]) {
                seen[vertex] = 1;
                take(vertex, k);
            } else if (uvChannels + tangentChannels != 0) {
                // The vertex itself or one of its copies with these values, else a new copy.
                uint32 found = vertex;
                while (found != ~uint32(0) && !matches(found, k)) found = nextCopy[found];
                if (found == ~uint32(0)) {
                    found = copyOf(vertex);
                    if (found == ~uint32(0)) return false;
                    take(found, k);
                }
                vertex = found;
            }
            index[k] = vertex;
        }
        out.quads[f] = math::Vec4u(index[0], index[1], index[2], index[3]);
    }
    return true;
}

}  // namespace

subdiv::Options readSubdivisionOptions(const vessa_sdk::Input& holder) {
    using namespace subdiv;
    Options options;
    // An option the settings lack keeps its value quietly.
    const auto apply = [&](const char* name, const auto& choices, auto& option) {
        const vessa_sdk::Input input = subdivisionMember(holder, name);
        if (input && !choose(choices, input.asString(), [&](auto v) { option = v; }))
            logError("Unknown SubD %s value: %s.", name, input.asString().buf());
    };
    static constexpr Choice<VertexBoundary> kBoundaries[] = {
        {"none", VertexBoundary::none},
        {"edgesOnly", VertexBoundary::edgesOnly},
        {"edgesAndCorners", VertexBoundary::edgesAndCorners}};
    static constexpr Choice<FaceVaryingLinear> kLinear[] = {
        {"none", FaceVaryingLinear::none},
        {"cornersOnly", FaceVaryingLinear::cornersOnly},
        {"cornersPlus1", FaceVaryingLinear::cornersPlus1},
        {"cornersPlus2", FaceVaryingLinear::cornersPlus2},
        {"boundaries", FaceVaryingLinear::boundaries},
        {"all", FaceVaryingLinear::all}};
    static constexpr Choice<Triangles> kTriangles[] = {{"smooth", Triangles::smooth},
                                                       {"catmark", Triangles::catmullClark}};
    apply("vtxBoundaryInterp", kBoundaries, options.vertexBoundary);
    apply("fvarLinearInterp", kLinear, options.faceVaryingLinear);
    apply("triSubdiv", kTriangles, options.triangles);
    const vessa_sdk::Input schemeInput = subdivisionMember(holder, "scheme");
    String scheme = schemeInput ? schemeInput.asString() : String("catmark");
    // Loop subdivision needs triangles only; every mesh here is refined as Catmull-Clark.
    if (scheme == String("loop")) scheme = "catmark";
    if (isWord(scheme, "bilinear"))
        options.scheme = Scheme::bilinear;
    else if (!isWord(scheme, "catmark"))
        logError("Unknown SubD scheme value: %s.", scheme.buf());
    return options;
}

uint64 budgetedSubdivisionLevel(uint64 level, uint64 baseBytes, uint64 maxMemory,
                                const char* meshName) {
    level = std::min<uint64>(level, 15);
    uint64 estimate = uint64(double(baseBytes) * 2.9);
    const uint64 budget = saturatingTimes(maxMemory, uint64(1) << 20);
    for (uint64 j = 0; j < level; ++j) {
        estimate = saturatingTimes(estimate, 4);
        if (budget < estimate) {
            logInfo("Mesh '%s': limiting subdiv level to %llu due to max. memory %lluMB.", meshName,
                    ull(j), ull(maxMemory));
            level = j;
            break;
        }
    }
    if (level != 0 && estimate > (uint64(1) << 30))
        logInfo("Mesh '%s': subdividing (requires ~%lluMB).", meshName, ull(estimate >> 20));
    return level;
}

bool Mesh::subdivide(bool recomputeNormals, bool& normalsResult) {
    logDevInfo("---> Mesh::subdivide");
    settings.appliedLevel = 0;
    normalsResult = false;
    if (!settings.subdivide || settings.subdivisionLevel == 0) return false;
    const String nodeName = node.name();
    const char* meshName = nodeName.buf();
    const subdiv::Options options = readSubdivisionOptions(settings.subdivision);

    const uint64 pointCount = points.size();
    // UV channels and their tangents share the refinement's face-varying channels.
    const uint64 uvChannels = std::min<uint64>(uvChannelCount(), subdiv::kMostChannels / 2);
    const uint64 base = (normals.size() + pointCount) * 12 + tangents.size() * 16 +
                        quads.size() * 16 + uvs.size() * 8;
    const uint64 faceCount = quads.size();
    int level = int(
        budgetedSubdivisionLevel(settings.subdivisionLevel, base, settings.maxMemory, meshName));
    // The refinement counts faces, vertices and values in ints.
    constexpr uint64 kMostFaces = uint64(INT32_MAX) / 8;
    if (pointCount > kMostFaces) level = 0;
    while (level > 0 && faceCount > (kMostFaces >> (2 * level))) --level;
    if (level == 0) return false;
    // The module loads with the first mesh refined; without it (one error logged) meshes stay
    // unrefined.
    const subdiv::Refiner* const refiner = subdiv::refiner();
    if (!refiner) return false;

    const auto fail = [&] {
        logInfo("Mesh '%s': failed to allocate memory for subdiv level %llu.", meshName,
                ull(uint64(level)));
        resetFromInputs();
        return false;
    };
    Vector<uint32> weldOf;
    Vector<math::Vec3f> welded;
    if (!searchDistinct(weldOf, welded, points)) return false;
    Refinement refinement;
    refinement.level = level;
    refinement.uvChannels = uvChannels;
    // Tangents ride along only when every point has them.
    refinement.tangentChannels =
        tangents.size() >= pointCount && !tangents.empty() ? uvChannels : 0;
    switch (
        refineTopology(refinement, *refiner, quads, pointCount, weldOf, welded.size(), options)) {
        case Outcome::done:
            break;
        case Outcome::outOfMemory:
            return fail();
        case Outcome::refused:
            logError("Mesh '%s': its polygons can't be subdivided.", meshName);
            return false;
    }
    RefinedArrays out;
    if (!interpolatePrimvars(refinement, welded, *this) || !collectLastLevel(refinement, out))
        return fail();

    const bool hadNormals = !normals.empty();
    quads = std::move(out.quads);
    points = std::move(out.points);
    uvs = std::move(out.uvs);
    tangents = std::move(out.tangents);
    // The old normals don't match the new points; the caller smooths when nothing here does.
    normals.release();
    settings.appliedLevel = uint64(level);
    if (recomputeNormals && !settings.flat && hadNormals) {
        normalsResult = updateSmoothNormals(settings.smoothAngle);
        return normalsResult;
    }
    return true;
}

}  // namespace qm::vessa
