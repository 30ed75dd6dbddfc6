#pragma once

// Uniform refinement of a polygon mesh behind one interface of plain records: counts, corner
// indices and rows of floats. The implementation lies in a private module beside the library
// (vessa/vessa_subdivision.so) that links the subdivision library, opened on the first
// subdivision: that library and the OpenMP runtime it links would otherwise load in every program
// that links the SDK. The header stands alone (the module includes nothing else of ours).
namespace qm::vessa::subdiv {

enum class Scheme : int { bilinear, catmullClark };
enum class VertexBoundary : int { none, edgesOnly, edgesAndCorners };
enum class FaceVaryingLinear : int {
    none,
    cornersOnly,
    cornersPlus1,
    cornersPlus2,
    boundaries,
    all
};
enum class Triangles : int { catmullClark, smooth };

// How the surface is refined; creases always follow Chaikin's rule.
struct Options {
    Scheme scheme = Scheme::catmullClark;
    VertexBoundary vertexBoundary = VertexBoundary::none;
    FaceVaryingLinear faceVaryingLinear = FaceVaryingLinear::all;
    Triangles triangles = Triangles::catmullClark;
};

// The most face-varying channels a topology may have.
constexpr int kMostChannels = 32;

// The base mesh: faces of `sides[f]` corners listed one face after the other in `corners` (vertex
// indices) and in `values` (the face-varying value of each corner, the same for every channel).
struct Topology {
    int level = 0;
    int vertexCount = 0;
    int faceCount = 0;
    const int* sides = nullptr;
    const int* corners = nullptr;
    int channelCount = 0;
    int valueCount = 0;
    const int* values = nullptr;
};

enum class Outcome : int { done, outOfMemory, refused };

// A mesh refined to its topology's level. Rows of floats blend `width` (2, 3 or 4) at a time.
class Refined {
public:
    virtual ~Refined() = default;
    virtual int vertexCount(int level) const = 0;
    virtual int valueCount(int level, int channel) const = 0;
    // Quads of the last level.
    virtual int faceCount() const = 0;
    // The four vertices of the last level's face `face` and, four after four, their values in
    // each channel.
    virtual void face(int face, int* vertices, int* values) const = 0;
    // Level `level`'s vertex rows (or one channel's value rows) from level `level` - 1's.
    virtual void interpolate(int level, int width, const float* from, float* to) const = 0;
    virtual void interpolateValues(int level, int channel, int width, const float* from,
                                   float* to) const = 0;
};

class Refiner {
public:
    virtual ~Refiner() = default;
    // The refined mesh, or null with `outcome` saying why.
    virtual Refined* refine(const Topology& topology, const Options& options,
                            Outcome& outcome) const = 0;
};

// The module's entry point: a new refiner that reports what the subdivision library says of
// topology it cannot refine through `error` and `warning`.
using Report = void (*)(const char* message);
using CreateRefiner = Refiner* (*)(Report error, Report warning);
constexpr const char* kModule = "vessa_subdivision.so";
constexpr const char* kCreateRefiner = "vessa_createSubdivisionRefiner";

// The process's refiner, loaded once on first use from any thread; null, after one logged error,
// when the module cannot be loaded.
const Refiner* refiner();

}  // namespace qm::vessa::subdiv
