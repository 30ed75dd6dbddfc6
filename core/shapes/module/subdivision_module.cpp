// The refinement of subdivision_refiner.h through OpenSubdiv, in a module of its own.
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <algorithm>
#include <memory>
#include <new>

#include "core/shapes/subdivision_refiner.h"
#include "corelib/export.h"

namespace qm::vessa::subdiv {
namespace {

using namespace OpenSubdiv;

// A row of N floats that OpenSubdiv's interpolation can blend.
template <int N>
struct Row {
    // The only member, so a Row<N> is exactly N floats long and a plain float array can be read as
    // rows. Another member would shift every row after the first.
    float v[N];
    // The default argument lets the library call this with or without one.
    void Clear(void* = nullptr) { std::fill_n(v, N, 0.0f); }
    // A blended row is cleared and then summed from its sources: 2 and 4, weighted 0.5 each, give
    // 3.
    void AddWithWeight(const Row& source, float weight) {
        for (int i = 0; i < N; ++i) v[i] += source.v[i] * weight;
    }
};

// Calls `blend` with rows of `width` floats; widths other than 2, 3 and 4 blend nothing.
template <class Blend>
void withRows(int width, const float* from, float* to, const Blend& blend) {
    // Turns the run-time width into a row type fixed at compile time, which the library's
    // templates need.
    switch (width) {
        case 2:
            return blend(reinterpret_cast<const Row<2>*>(from), reinterpret_cast<Row<2>*>(to));
        case 3:
            return blend(reinterpret_cast<const Row<3>*>(from), reinterpret_cast<Row<3>*>(to));
        case 4:
            return blend(reinterpret_cast<const Row<4>*>(from), reinterpret_cast<Row<4>*>(to));
    }
}

// OpenSubdiv reports topology it can't refine through process-wide callbacks: to the library's
// log, through what the first refiner was given.
Report reportError = nullptr;
// Null until a refiner is created, and null again if the caller passes none; the forwarding
// functions check for that.
Report reportWarning = nullptr;

// Has the signature OpenSubdiv expects of an error callback. The error type is dropped and only
// the text goes on.
void forwardError(Far::ErrorType, const char* message) {
    if (reportError) reportError(message);
}
void forwardWarning(const char* message) {
    if (reportWarning) reportWarning(message);
}

// The enum values index these tables directly, without a range check. A change to the order of the
// enumerators in subdivision_refiner.h has to be made here too.
Sdc::Options sdcOptions(const Options& options) {
    static constexpr Sdc::Options::VtxBoundaryInterpolation kBoundary[] = {
        Sdc::Options::VTX_BOUNDARY_NONE, Sdc::Options::VTX_BOUNDARY_EDGE_ONLY,
        Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER};
    static constexpr Sdc::Options::FVarLinearInterpolation kLinear[] = {
        Sdc::Options::FVAR_LINEAR_NONE,          Sdc::Options::FVAR_LINEAR_CORNERS_ONLY,
        Sdc::Options::FVAR_LINEAR_CORNERS_PLUS1, Sdc::Options::FVAR_LINEAR_CORNERS_PLUS2,
        Sdc::Options::FVAR_LINEAR_BOUNDARIES,    Sdc::Options::FVAR_LINEAR_ALL};
    Sdc::Options sdc;
    sdc.SetVtxBoundaryInterpolation(kBoundary[int(options.vertexBoundary)]);
    sdc.SetFVarLinearInterpolation(kLinear[int(options.faceVaryingLinear)]);
    sdc.SetTriangleSubdivision(options.triangles == Triangles::smooth
                                   ? Sdc::Options::TRI_SUB_SMOOTH
                                   : Sdc::Options::TRI_SUB_CATMARK);
    sdc.SetCreasingMethod(Sdc::Options::CREASE_CHAIKIN);
    return sdc;
}

// Keeps the refined topology alive, so the caller can ask for counts, faces and blended values in
// any order. Level 0 is the input mesh.
class OsdRefined final : public Refined {
public:
    explicit OsdRefined(std::unique_ptr<Far::TopologyRefiner> refiner)
        : refiner_(std::move(refiner)), primvars_(*refiner_) {}

    // Tells the caller how many rows `to` must hold when interpolating to this level.
    int vertexCount(int level) const override { return refiner_->GetLevel(level).GetNumVertices(); }
    int valueCount(int level, int channel) const override {
        return refiner_->GetLevel(level).GetNumFVarValues(channel);
    }
    int faceCount() const override { return last().GetNumFaces(); }

    // Writes four vertices, then four values per channel, with channel c starting at 4 * c: two
    // channels need room for 8. Copying four is right because refine() insists on at least one
    // level, after which all faces are quads. The indices count within the last level.
    void face(int face, int* vertices, int* values) const override {
        const Far::TopologyLevel& level = last();
        const Far::ConstIndexArray corners = level.GetFaceVertices(face);
        std::copy_n(corners.begin(), 4, vertices);
        for (int c = 0, n = refiner_->GetNumFVarChannels(); c < n; ++c)
            std::copy_n(level.GetFaceFVarValues(face, c).begin(), 4, values + 4 * c);
    }

    // Goes one level at a time: `from` holds the rows of level - 1 and `to` receives those of
    // `level`. To reach level 2, the caller runs level 1 first and feeds its result back in.
    void interpolate(int level, int width, const float* from, float* to) const override {
        withRows(width, from, to, [&](const auto* source, auto* target) {
            primvars_.Interpolate(level, source, target);
        });
    }
    // The same step for one face-varying channel; here the rows are counted by valueCount().
    void interpolateValues(int level, int channel, int width, const float* from,
                           float* to) const override {
        withRows(width, from, to, [&](const auto* source, auto* target) {
            primvars_.InterpolateFaceVarying(level, source, target, channel);
        });
    }

private:
    const Far::TopologyLevel& last() const { return refiner_->GetLevel(refiner_->GetMaxLevel()); }

    // Must stay declared before `primvars_`, which is built from it and keeps referring to it;
    // members are initialised in the order they are declared.
    std::unique_ptr<Far::TopologyRefiner> refiner_;
    Far::PrimvarRefiner primvars_;
};

class OsdRefiner final : public Refiner {
public:
    // The caller owns the returned object. A null result comes with an outcome that tells a
    // refusal from a lack of memory.
    Refined* refine(const Topology& topology, const Options& options,
                    Outcome& outcome) const override {
        // The channel limit keeps the loop below inside its fixed array. At level 0 a triangle
        // would still have three corners, while face() copies four.
        if (topology.channelCount > kMostChannels || topology.level < 1) {
            outcome = Outcome::refused;
            return nullptr;
        }
        Far::TopologyDescriptor::FVarChannel channels[kMostChannels];
        // All channels share the same indices and value count; they differ only in the data passed
        // to interpolateValues().
        for (int c = 0; c < topology.channelCount; ++c) {
            channels[c].numValues = topology.valueCount;
            channels[c].valueIndices = topology.values;
        }
        // Holds only pointers to the caller's arrays and to `channels`, which must last until
        // Create() has built its own tables.
        Far::TopologyDescriptor descriptor;
        descriptor.numVertices = topology.vertexCount;
        descriptor.numFaces = topology.faceCount;
        descriptor.numVertsPerFace = topology.sides;
        descriptor.vertIndicesPerFace = topology.corners;
        descriptor.numFVarChannels = topology.channelCount;
        descriptor.fvarChannels = channels;
        using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
        const Sdc::SchemeType scheme =
            options.scheme == Scheme::bilinear ? Sdc::SCHEME_BILINEAR : Sdc::SCHEME_CATMARK;
        try {
            // Owned at once, so the refiner is freed if a later step throws. Topology that can't
            // be used gives null here.
            std::unique_ptr<Far::TopologyRefiner> refiner(
                Factory::Create(descriptor, Factory::Options(scheme, sdcOptions(options))));
            if (!refiner) {
                outcome = Outcome::refused;
                return nullptr;
            }
            // The first level cuts a face of n sides into n quads, each later one cuts a quad into
            // four: a triangle at level 2 gives 3 x 4 = 12.
            refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(topology.level));
            outcome = Outcome::done;
            return new OsdRefined(std::move(refiner));
        } catch (const std::bad_alloc&) {
            // Also replaces the `done` set just before, if creating the result itself runs out of
            // memory.
            outcome = Outcome::outOfMemory;
            return nullptr;
        }
    }
};

}  // namespace
}  // namespace qm::vessa::subdiv

// Both reports are process-wide, so each call replaces those of the call before, also for refiners
// that already exist.
QM_C_API qm::vessa::subdiv::Refiner* vessa_createSubdivisionRefiner(
    qm::vessa::subdiv::Report error, qm::vessa::subdiv::Report warning) {
    using namespace qm::vessa::subdiv;
    // Stored before the callbacks are installed, so a forwarded message finds its target.
    reportError = error;
    reportWarning = warning;
    OpenSubdiv::Far::SetErrorCallback(&forwardError);
    OpenSubdiv::Far::SetWarningCallback(&forwardWarning);
    // Gives null when memory runs out instead of throwing across the C interface, so the caller
    // has to check the result.
    return new (std::nothrow) OsdRefiner();
}
