// Uniform subdivision of a mesh through OpenSubdiv: coincident points are welded first so the
// refined surface stays closed across split vertices, UVs and tangents ride along as
// face-varying data, and refined vertices are split again wherever their corners disagree.
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "core/shapes/mesh.h"
#include "core/shapes/mesh_arrays.h"
#include "core/shapes/mesh_subdivision.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"

namespace qm::vessa {

using namespace OpenSubdiv;

namespace {

unsigned long long ull(uint64 value) {
    return static_cast<unsigned long long>(value);
}

bool is(const String& text, const char* word) {
    return text.compareNoCase(String(word)) == 0;
}

// A record of N floats that OpenSubdiv's interpolation can blend.
template <int N>
struct Record {
    float v[N];
    void Clear(void* = nullptr) { std::fill_n(v, N, 0.0f); }
    void AddWithWeight(const Record& source, float weight) {
        for (int i = 0; i < N; ++i) v[i] += source.v[i] * weight;
    }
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
        if (is(text, choice.name)) return set(choice.value), true;
    return false;
}

// OpenSubdiv reports topology it can't refine through process-wide callbacks.
void reportTopologyError(Far::ErrorType, const char* message) {
    logError("Subdivision: %s", message);
}
void reportTopologyWarning(const char* message) {
    logDevWarning("Subdivision: %s", message);
}

uint64 saturatingTimes(uint64 a, uint64 b) {
    return b != 0 && a > std::numeric_limits<uint64>::max() / b ? std::numeric_limits<uint64>::max()
                                                                : a * b;
}

// One face-varying channel's values for every level, level after level.
template <int N>
struct Channel {
    Vector<Record<N>> values;
    Vector<uint64> start;  // first value of each level
};

template <int N>
bool createChannel(Channel<N>& channel, const Far::TopologyRefiner& refiner, int fvar, int level) {
    if (!channel.start.create(uint64(level) + 2)) return false;
    uint64 total = 0;
    for (int l = 0; l <= level; ++l) {
        channel.start[l] = total;
        total += uint64(refiner.GetLevel(l).GetNumFVarValues(fvar));
    }
    channel.start[level + 1] = total;
    return channel.values.create(total);
}

template <int N>
void interpolateChannel(Channel<N>& channel, const Far::PrimvarRefiner& primvars, int fvar,
                        int level) {
    for (int l = 1; l <= level; ++l) {
        Record<N>* source = channel.values.data() + channel.start[l - 1];
        Record<N>* target = channel.values.data() + channel.start[l];
        primvars.InterpolateFaceVarying(l, source, target, fvar);
    }
}

}  // namespace

Sdc::SchemeType readSubdivisionOptions(Sdc::Options& options, const vessa_sdk::Input& holder) {
    options = Sdc::Options();
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_NONE);
    options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_ALL);
    options.SetTriangleSubdivision(Sdc::Options::TRI_SUB_CATMARK);
    // Creases always follow Chaikin's rule, whatever the node says.
    options.SetCreasingMethod(Sdc::Options::CREASE_CHAIKIN);
    // An option the settings lack keeps its value quietly.
    const auto apply = [&](const char* name, const auto& choose) {
        const vessa_sdk::Input input = subdivisionMember(holder, name);
        if (input && !choose(input.asString()))
            logError("Unknown SubD %s value: %s.", name, input.asString().buf());
    };
    apply("vtxBoundaryInterp", [&](const String& value) {
        static constexpr Choice<Sdc::Options::VtxBoundaryInterpolation> kChoices[] = {
            {"none", Sdc::Options::VTX_BOUNDARY_NONE},
            {"edgesOnly", Sdc::Options::VTX_BOUNDARY_EDGE_ONLY},
            {"edgesAndCorners", Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER}};
        return choose(kChoices, value, [&](auto v) { options.SetVtxBoundaryInterpolation(v); });
    });
    apply("fvarLinearInterp", [&](const String& value) {
        static constexpr Choice<Sdc::Options::FVarLinearInterpolation> kChoices[] = {
            {"none", Sdc::Options::FVAR_LINEAR_NONE},
            {"cornersOnly", Sdc::Options::FVAR_LINEAR_CORNERS_ONLY},
            {"cornersPlus1", Sdc::Options::FVAR_LINEAR_CORNERS_PLUS1},
            {"cornersPlus2", Sdc::Options::FVAR_LINEAR_CORNERS_PLUS2},
            {"boundaries", Sdc::Options::FVAR_LINEAR_BOUNDARIES},
            {"all", Sdc::Options::FVAR_LINEAR_ALL}};
        return choose(kChoices, value, [&](auto v) { options.SetFVarLinearInterpolation(v); });
    });
    apply("triSubdiv", [&](const String& value) {
        if (is(value, "smooth"))
            return options.SetTriangleSubdivision(Sdc::Options::TRI_SUB_SMOOTH), true;
        if (is(value, "catmark"))
            return options.SetTriangleSubdivision(Sdc::Options::TRI_SUB_CATMARK), true;
        return false;
    });
    const vessa_sdk::Input schemeInput = subdivisionMember(holder, "scheme");
    String scheme = schemeInput ? schemeInput.asString() : String("catmark");
    // Loop subdivision needs triangles only; every mesh here is refined as Catmull-Clark.
    if (scheme == String("loop")) scheme = "catmark";
    if (is(scheme, "bilinear")) return Sdc::SCHEME_BILINEAR;
    if (!is(scheme, "catmark")) logError("Unknown SubD scheme value: %s.", scheme.buf());
    return Sdc::SCHEME_CATMARK;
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
    static const bool routed = (Far::SetErrorCallback(&reportTopologyError),
                                Far::SetWarningCallback(&reportTopologyWarning), true);
    (void)routed;
    const String nodeName = node.name();
    const char* meshName = nodeName.buf();
    Sdc::Options options;
    const Sdc::SchemeType scheme = readSubdivisionOptions(options, settings.subdivision);

    const uint64 pointCount = points.size();
    const uint64 uvStride = uvChannelCount();
    const uint64 uvChannels = std::min<uint64>(uvStride, 16);
    const uint64 tangentStride = pointCount ? tangents.size() / pointCount : 0;
    const uint64 tangentChannels = tangents.empty() ? 0 : uvChannels;
    const uint64 base = (normals.size() + pointCount) * 12 + tangents.size() * 16 +
                        quads.size() * 16 + uvs.size() * 8;
    const uint64 faceCount = quads.size();
    int level = int(
        budgetedSubdivisionLevel(settings.subdivisionLevel, base, settings.maxMemory, meshName));
    // OpenSubdiv counts faces, vertices and values in ints.
    constexpr uint64 kMostFaces = uint64(INT32_MAX) / 8;
    if (pointCount > kMostFaces) level = 0;
    while (level > 0 && faceCount > (kMostFaces >> (2 * level))) --level;
    if (level == 0) return false;

    const auto fail = [&] {
        logInfo("Mesh '%s': failed to allocate memory for subdiv level %llu.", meshName,
                ull(uint64(level)));
        resetFromInputs();
        return false;
    };
    Vector<uint32> weldOf;
    Vector<math::Vec3f> welded;
    if (!searchDistinct(weldOf, welded, points)) return false;

    // The topology over the welded points; face-varying channels keep the unwelded corners.
    Vector<int> sides, corners, unwelded;
    if (!sides.create(faceCount) || !corners.create(4 * faceCount) ||
        !unwelded.create(4 * faceCount))
        return fail();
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
    const int fvarCount = int(uvChannels + tangentChannels);
    Far::TopologyDescriptor::FVarChannel fvarChannels[32];
    for (int c = 0; c < fvarCount; ++c) {
        fvarChannels[c].numValues = int(pointCount);
        fvarChannels[c].valueIndices = unwelded.data();
    }
    Far::TopologyDescriptor descriptor;
    descriptor.numVertices = int(welded.size());
    descriptor.numFaces = int(faceCount);
    descriptor.numVertsPerFace = sides.data();
    descriptor.vertIndicesPerFace = corners.data();
    descriptor.numFVarChannels = fvarCount;
    descriptor.fvarChannels = fvarChannels;
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    std::unique_ptr<Far::TopologyRefiner> refiner;
    try {
        refiner.reset(Factory::Create(descriptor, Factory::Options(scheme, options)));
        if (refiner) refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(level));
    } catch (const std::bad_alloc&) {
        return fail();
    }
    if (!refiner) {
        logError("Mesh '%s': its polygons can't be subdivided.", meshName);
        return false;
    }

    // Vertex positions of every level, then the face-varying channels.
    Vector<Record<3>> vertices;
    Vector<uint64> vertexStart;
    if (!vertexStart.create(uint64(level) + 2)) return fail();
    uint64 totalVertices = 0;
    for (int l = 0; l <= level; ++l) {
        vertexStart[l] = totalVertices;
        totalVertices += uint64(refiner->GetLevel(l).GetNumVertices());
    }
    vertexStart[level + 1] = totalVertices;
    if (!vertices.create(totalVertices)) return fail();
    std::memcpy(vertices.data(), welded.data(), welded.size() * sizeof(Record<3>));
    std::unique_ptr<Channel<2>[]> uvData(new (std::nothrow) Channel<2>[uvChannels]);
    std::unique_ptr<Channel<4>[]> tangentData(new (std::nothrow) Channel<4>[tangentChannels]);
    if (!uvData || !tangentData) return fail();
    for (uint64 c = 0; c < uvChannels; ++c) {
        if (!createChannel(uvData[c], *refiner, int(c), level)) return fail();
        for (uint64 p = 0; p < pointCount; ++p)
            std::memcpy(uvData[c].values[p].v, &uvs[p * uvStride + c], sizeof(float2));
    }
    for (uint64 c = 0; c < tangentChannels; ++c) {
        if (!createChannel(tangentData[c], *refiner, int(uvChannels + c), level)) return fail();
        const uint64 from = std::min(c, tangentStride - 1);
        for (uint64 p = 0; p < pointCount; ++p)
            std::memcpy(tangentData[c].values[p].v, &tangents[p * tangentStride + from],
                        sizeof(float4));
    }
    const Far::PrimvarRefiner primvars(*refiner);
    for (int l = 1; l <= level; ++l) {
        Record<3>* source = vertices.data() + vertexStart[l - 1];
        Record<3>* target = vertices.data() + vertexStart[l];
        primvars.Interpolate(l, source, target);
    }
    for (uint64 c = 0; c < uvChannels; ++c)
        interpolateChannel<2>(uvData[c], primvars, int(c), level);
    for (uint64 c = 0; c < tangentChannels; ++c)
        interpolateChannel<4>(tangentData[c], primvars, int(uvChannels + c), level);

    // The last level's quads; a vertex whose corners disagree on a value gets copies.
    const Far::TopologyLevel& last = refiner->GetLevel(level);
    const uint64 lastVertices = uint64(last.GetNumVertices());
    const uint64 lastFaces = uint64(last.GetNumFaces());
    const uint64 values = uvChannels + tangentChannels;
    Vector<float3> outPoints;
    Vector<float2> outUvs;
    Vector<float4> outTangents;
    Vector<math::Vec4u> outQuads;
    Vector<uint32> firstSeen, nextCopy;  // per vertex: 0 unseen, 1 seen; chain of its copies
    if (!outPoints.create(lastVertices) || !outUvs.create(lastVertices * uvChannels) ||
        !outTangents.create(lastVertices * tangentChannels) || !outQuads.create(lastFaces) ||
        !firstSeen.create(lastVertices) || !nextCopy.create(lastVertices))
        return fail();
    for (uint64 v = 0; v < lastVertices; ++v) {
        const Record<3>& r = vertices[vertexStart[level] + v];
        outPoints[v] = float3(r.v[0], r.v[1], r.v[2]);
    }
    std::fill_n(firstSeen.data(), lastVertices, 0u);
    std::fill_n(nextCopy.data(), lastVertices, ~uint32(0));
    const auto uvOf = [&](uint64 f, int k, uint64 c) {
        const Record<2>& r =
            uvData[c]
                .values[uvData[c].start[level] + last.GetFaceFVarValues(Far::Index(f), int(c))[k]];
        return float2(r.v[0], r.v[1]);
    };
    const auto tangentOf = [&](uint64 f, int k, uint64 c) {
        const Record<4>& r =
            tangentData[c].values[tangentData[c].start[level] +
                                  last.GetFaceFVarValues(Far::Index(f), int(uvChannels + c))[k]];
        return float4(r.v[0], r.v[1], r.v[2], r.v[3]);
    };
    const auto matches = [&](uint64 vertex, uint64 f, int k) {
        for (uint64 c = 0; c < uvChannels; ++c)
            if (!(outUvs[vertex * uvChannels + c] == uvOf(f, k, c))) return false;
        for (uint64 c = 0; c < tangentChannels; ++c)
            if (!(outTangents[vertex * tangentChannels + c] == tangentOf(f, k, c))) return false;
        return true;
    };
    const auto take = [&](uint64 vertex, uint64 f, int k) {
        for (uint64 c = 0; c < uvChannels; ++c) outUvs[vertex * uvChannels + c] = uvOf(f, k, c);
        for (uint64 c = 0; c < tangentChannels; ++c)
            outTangents[vertex * tangentChannels + c] = tangentOf(f, k, c);
    };
    for (uint64 f = 0; f < lastFaces; ++f) {
        const Far::ConstIndexArray face = last.GetFaceVertices(Far::Index(f));
        uint32 index[4];
        for (int k = 0; k < 4; ++k) {
            uint32 vertex = uint32(face[k]);
            if (!firstSeen[vertex]) {
                firstSeen[vertex] = 1;
                take(vertex, f, k);
            } else if (values != 0) {
                // The vertex itself or one of its copies with these values, else a new copy.
                uint32 found = vertex;
                while (found != ~uint32(0) && !matches(found, f, k)) found = nextCopy[found];
                if (found == ~uint32(0)) {
                    const uint32 copy = uint32(outPoints.size());
                    float3* point = outPoints.push_back();
                    uint32* chain = nextCopy.push_back();
                    if (!point || !chain) return fail();
                    *point = outPoints[vertex];
                    *chain = nextCopy[vertex];
                    nextCopy[vertex] = copy;
                    for (uint64 c = 0; c < uvChannels; ++c)
                        if (!outUvs.push_back()) return fail();
                    for (uint64 c = 0; c < tangentChannels; ++c)
                        if (!outTangents.push_back()) return fail();
                    take(copy, f, k);
                    found = copy;
                }
                vertex = found;
            }
            index[k] = vertex;
        }
        outQuads[f] = math::Vec4u(index[0], index[1], index[2], index[3]);
    }

    const bool hadNormals = !normals.empty();
    quads = std::move(outQuads);
    points = std::move(outPoints);
    uvs = std::move(outUvs);
    tangents = std::move(outTangents);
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
