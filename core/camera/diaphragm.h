#pragma once

#include "core/geometry/ray_records.h"
#include "core/geometry/sensor.h"
#include "core/image/exposure.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {

using double2 = math::Vec2d;

// The shape of a camera's aperture in the lens plane, centred on the optical axis: sampled for the
// lens point of every primary ray, its area giving the lens density. Immutable once built, so
// all render threads read it at once.
class Diaphragm {
public:
    enum Kind : int32 { kCircular = 0, kPolygonal = 1 };

    Diaphragm(const Diaphragm&) = delete;
    Diaphragm& operator=(const Diaphragm&) = delete;
    virtual ~Diaphragm() = default;

    virtual float area() const = 0;
    virtual float inverseArea() const = 0;
    // A point of the aperture for a point `u` of the unit square, uniform in area; returns the
    // density, 0 (point unwritten) for an aperture without area.
    virtual float sample(double2& point, const double2& u) const = 0;
    virtual float2* sampleFloat(float2& point, float2 u) const = 0;
    virtual bool contains(float2 p) const = 0;

    Kind kind() const { return m_kind; }
    float radius() const { return m_radius; }

protected:
    Diaphragm(Kind kind, float radius) : m_kind(kind), m_radius(radius) {}

    Kind m_kind;
    float m_radius;
    double m_area = 0;
    double m_inverseArea = 0;
};

// A disk, sampled by the concentric mapping so that strata of the square stay compact.
class CircularDiaphragm final : public Diaphragm {
public:
    explicit CircularDiaphragm(float radius);

    float area() const override { return float(m_area); }
    float inverseArea() const override { return float(m_inverseArea); }
    float sample(double2& point, const double2& u) const override;
    float2* sampleFloat(float2& point, float2 u) const override;
    bool contains(float2 p) const override { return m_radius * m_radius > p.x * p.x + p.y * p.y; }
};

// A regular polygon of straight blades, sampled through the fan of triangles about its first
// vertex, of at most kMaxApertureBlades blades. The fan's areas and their running sum depend on
// the vertices alone, so they are kept here rather than rebuilt per sample.
class StraightPolygonalDiaphragm final : public Diaphragm {
public:
    StraightPolygonalDiaphragm(float radius, uint32 blades, float rotation);

    float area() const override { return float(m_area); }
    float inverseArea() const override { return float(m_inverseArea); }
    float sample(double2& point, const double2& u) const override;
    float2* sampleFloat(float2& point, float2 u) const override;
    bool contains(float2 p) const override;

    const Vector<float2>& vertices() const { return m_vertices; }

private:
    Vector<float2> m_vertices;
    Vector<double> m_fanShare;       // each fan triangle's share of the total area
    Vector<double> m_fanCumulative;  // the running sum of the shares
    float m_fanSum = 0;
};

}  // namespace qm::vessa
