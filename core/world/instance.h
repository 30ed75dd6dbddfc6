#pragma once

#include "core/geometry/embree.h"
#include "core/geometry/ray_records.h"
#include "corelib/ds_vector.h"
#include "corelib/hash_map.h"
#include "corelib/math_types.h"
#include "corelib/vessa_vector.h"
#include "sdk/api/path_handle.h"

namespace qm::vessa {

class Intersector;
class Material;
struct LightRecord;

// The parts (polygons or faces) each material of a surface is used on.
using PartMaterialMap = ds::HashMap<Material*, ds::Vector<uint32>>;

// One surface placed in the world for a visible path (or one element of an instancer on it),
// with its materials, render flags and the world transform in every form the per-ray code
// needs, so that code never converts or inverts a matrix. Aligned for the vector loads of the
// float matrices.
class alignas(32) Instance {
public:
    Instance(uint32 index, vessa_sdk::Path path, uint64 key, Intersector* surface,
             const math::Mat4d& transform, Material* material, const PartMaterialMap& parts,
             uint32 flags);
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    ~Instance();

    // Rebinds the instance to a surface, default material, part materials and flags, and sets
    // the transform.
    bool assign(Intersector* surface, const math::Mat4d& transform, Material* material,
                const PartMaterialMap& parts, uint32 flags);
    // Stores `matrix` (rows, translation in the last column) and every form derived from it;
    // the base copy too when `alsoBase`.
    bool setTransform(const math::Mat4d& matrix, bool alsoBase);
    // Reads the path's transform at `time` again; false, unchanged, for sun and directional
    // lights, which keep the transform they were placed with.
    bool updateTransform(double time);
    // The world box of the surface's local box: the local box itself when that is empty, and an
    // empty box when the transform is not finite.
    math::Aabbf bounds() const;
    // Places the surface's scene in the top-level scene; none for a surface without a scene of
    // its own or for a transform that is not finite. The geometry the top level holds already
    // for the same scene of the same surface is kept: a moved instance hands it its new
    // transform, an unmoved one costs nothing.
    void attachEmbree(RTCDevice device, RTCScene topLevel);
    void detachEmbree(RTCScene topLevel);

    // Whether every entry of the transform is finite; an instance that is not stays out of the
    // world.
    bool finiteTransform() const { return m_finite; }

    // Takes another handle of the same node chain, and the transform node above the leaf again.
    void setPath(vessa_sdk::Path newPath);
    // The transform node right above the leaf (null for a path of one node), read once when the
    // path is set: per hit, asking the path would count references on every shading sample. The
    // path holds the node, so the pointer lives as long as the path does.
    const vessa_sdk::interfaces::INode* parentXform() const { return m_parentXform; }

    vessa_sdk::Path path;  // set through setPath, which keeps parentXform in step
    uint64 key = 0;
    int64 elementIndex = -1;  // the k-th element of an instancer, -1 for an ordinary path
    Intersector* surface = nullptr;
    Material* material = nullptr;  // the default material
    int32 embreeGeometryId = -1;
    LightRecord* lightRecord = nullptr;
    uint32 index = ~uint32(0);  // position in the instance list: the top-level geometry id
    math::Mat4d transform;
    // The transform's transpose: the path's own layout, which every hit's evaluation context
    // takes, kept here so that no hit transposes it.
    math::Mat4d pathTransform;
    math::Mat4d baseTransform;
    math::Mat4d inverse;
    math::Mat4f transformF;
    math::Mat4f inverseF;
    math::Vec3f planeNormal;  // world normal of the local z = 0 plane
    float meanScale = 0;
    math::Vec3f axisScale;  // lengths of the upper 3 x 3's columns
    math::RgbaT<float> displayColor;
    uint32 flags = 0;
    bool assigned = false;
    Vector<Material*> partMaterials;  // by part; a part beyond the end uses `material`

private:
    // Whether the top level holds this instance's geometry for the surface's current scene.
    bool placedIn(RTCScene topLevel) const;
    // Hands the transform to the geometry and commits it.
    void handTransform();
    // Lets go of the geometry and of the scene it was made for.
    void releaseGeometry();

    bool m_finite = true;
    const vessa_sdk::interfaces::INode* m_parentXform = nullptr;
    // The geometry, the top level it was attached to and the surface scene it instances; the
    // geometry and that scene are held, so no later scene can take the address while the
    // geometry may still refer to it.
    RTCGeometry m_geometry = nullptr;
    RTCScene m_topLevel = nullptr;
    RTCScene m_instancedScene = nullptr;
    // The geometry holds the current transform.
    bool m_transformHanded = false;
};

}  // namespace qm::vessa
