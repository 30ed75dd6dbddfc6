#pragma once

#include <cmath>

#include "core/sampling/cdf_tree8.h"
#include "core/world/intersector.h"
#include "corelib/math_types.h"
#include "corelib/types.h"

namespace qm::vessa {

class IblEmitter;
struct ImageTexture;

// Where an escaping ray meets the image dome: its map cell and the cell's image uv.
struct EnvironmentHit {
    double distance = 0;
    int32 id = -1;
    float2 uv;
    uint32 cell = 0;
};

// The sum and the brightest of the pixel values R + G + B of an image, invalid values as 0.
struct ImageStatistics {
    double sum = 0;
    float maximum = 0;
};

// The importance map of an image dome: the image's uv square in 2048 x 1024 cells, each weighted
// by the brightest pixel it covers, drawn through a cumulative table. As an Intersector the
// solvers sample it as one more emitting surface whose points lie at infinity (at the world
// radius R); it also turns world directions into image uv and cells through the dome's
// rotation, scale and offset. Lookups and sampling are read-only and run on every render thread.
class IblSphericalMap : public Intersector {
public:
    static constexpr uint32 kColumns = 2048;
    static constexpr uint32 kRows = 1024;
    static constexpr uint32 kCells = kColumns * kRows;
    // The largest float below 1, which keeps uv inside the image.
    static constexpr float kBelowOne = 0.99999994f;
    // Images with more pixels than this gather their statistics on all cores.
    static constexpr uint64 kSerialPixels = 1023;

    IblSphericalMap();

    // The uv transform and the rotation of the dome (row-major, world to image). A scale
    // component below 1e-9 in magnitude is taken as 0.0001; a rotation that cannot be inverted
    // is ignored.
    void setTransform(const math::Vec2d& scale, const math::Vec2d& offset,
                      const double (&xform)[9]);
    // Rebuilds the tables from the emitter's image; only the illumination slot (1) has any.
    void create(const IblEmitter& emitter, int illuminationType);
    // The world radius the dome's points stand at.
    void setRadius(float worldRadius);

    // Image uv of a world direction; with a rotation the rotated direction is written back.
    float2 directionToUv(double3& direction) const;
    // A direction inside the cell (jitter in [0, 1)^2) and its image uv.
    float3 cellToDirection(float2& uv, uint32 cell, const float2& jitter) const;
    // The cell of an image uv; uv outside [0, 1) (NaN too) is held at the image's edge.
    static uint32 cellOf(const float2& uv) {
        return uint32(clampedUv(uv.y) * float(kRows)) * kColumns +
               uint32(clampedUv(uv.x) * float(kColumns));
    }
    // A uv coordinate in [0, 1); NaN gives 0.
    static float clampedUv(float c) { return std::fmin(std::fmax(c, 0.0f), kBelowOne); }

    // The cell's density by area on the sphere of radius R; -1 when the cell has no weight.
    double cellDensity(uint32 cell) const;
    // True once the tables hold a positive total: the dome can be importance sampled.
    bool sampled() const { return cdf.scale > 0; }

    uint32 primitiveCount() const override { return kCells; }
    void normalsAt(float3&, float3&, const RayHit&, const math::Mat4d&) const override {}
    bool facingAt(float3&, UvChannels, const RTCRayHit&, const Instance&, bool) const override {
        return false;
    }
    bool interactionAt(float3&, SurfaceHit&, Frame&, UvChannels, const RTCRayHit&,
                       const Instance&) const override {
        return false;
    }
    double pdfArea(uint32 primitive, const Instance& instance) const override;
    bool samplePoint(SurfaceSample& sample, const Instance& instance, float u1,
                     const float2& u2) const override;
    void computeAreas(Instance& instance) const override;
    bool samplePointFrom(SurfaceSample& sample, const Instance& instance,
                         const Footprint* footprint, float u1, const float2& u2) const override;
    double pdfFrom(const Instance& instance, uint32 primitive,
                   const Footprint* footprint) const override;
    bool sampleLight(LightSample& sample, const SurfaceHit& shadingPoint, float u1,
                     const float2& u2) const override;
    bool lightPdf(LightSample&) const override { return false; }
    void buildEmbreeScene(RTCDevice) override {}
    float4& tangentAt(float4& tangent, const RayHit&, const math::Mat4d&, uint32) const override;
    bool overlapsHemisphere(const float3&, const float3&, const Instance&, bool,
                            bool) const override {
        return true;
    }
    bool isInFront(const float3&, const Instance&) const override { return true; }
    bool overlapsHemisphereFront(const float3&, const float3&, const Instance&,
                                 bool) const override {
        return true;
    }
    bool spreadFootprint(Footprint&, const float3&, float, const Instance&) const override {
        return true;
    }
    void updateLightGeometry(Instance&) const override {}
    void directionToCell(EnvironmentHit& hit, const double3& direction, int id) const override;

    CdfTree8 cdf;
    // Half the z extent of each cell row on the unit sphere: a cell of row r spans
    // rowWeight[r] * pi/512 steradians.
    float rowWeight[kRows] = {};
    float radius = 0;
    float areaFactor = 0;  // R^2 pi/512
    float2 uvScale{1, 1};
    float2 invUvScale{1, 1};
    float2 uvOffset{0, 0};
    bool hasUvTransform = false;
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float inverseRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool hasRotation = false;

private:
    // The sampled cell for u, its direction, uv and area density.
    float3 drawCell(uint32& cell, float2& uv, double& density, float j, const float2& u) const;
    // A drawn direction written as the point `distance` from `from` along it.
    bool sampleOnDome(SurfaceSample& sample, const double3& from, double distance, float u1,
                      const float2& u2) const;
    // The uv transform applied to a plain lat-long uv.
    float2 transformedUv(float2 uv) const;
};

// The plain lat-long mapping, z up: v = 0 at the zenith, u = 0 a quarter turn from +x; both
// kept below 1.
float2 latLongUv(const double3& direction);
double3 latLongDirection(const float2& uv);

// The statistics of the image, on a pool of all cores when `parallel`, else in one pass.
ImageStatistics imageStatistics(const ImageTexture& image, bool parallel);
// The 2^21 cell weights of the image (cell = row * 2048 + column): the brightest pixel a cell
// covers, times the part of it that the cell covers; pixels darker than the image's mean (within
// a relative 1e-6) count as black. False, with no weights, for an image without pixels or
// memory that can't be had.
bool cellWeights(Vector<double>& weights, const ImageTexture& image, bool parallel);

}  // namespace qm::vessa
