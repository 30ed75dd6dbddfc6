// The mesh brought up to date with its node: the inputs read, compared with the update before,
// and only what changed redone.
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>

#include "core/shapes/mesh.h"
#include "core/shapes/mesh_subdivision.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/handles/optional_input.h"
#include "sdk/mesh/parallel_blocks.h"
#include "sdk/model/buffer_views.h"

namespace qm::vessa {
namespace {

using vessa_sdk::impl::optionalInput;

// 40 degrees and a little, so faces meeting at exactly 40 degrees still smooth.
constexpr float kDefaultSmoothAngle = 0.6981317f + 1e-4f;
// Levels arrive in four bits further down; more would refine nothing or wrap around.
constexpr int64 kMaxLevel = 15;

String textOf(const vessa_sdk::Input& input, const char* fallback) {
    return input ? input.asString() : String(fallback);
}

bool flagOf(const vessa_sdk::Input& input) {
    return input && input.asBool();
}

int64 intOf(const vessa_sdk::Input& input, int64 fallback) {
    return input ? input.asInt() : fallback;
}

// An absent input counts as 0, so one that appears or goes away normally changes the combined hash
// in readSettings.
uint64 hashOf(const vessa_sdk::Input& input) {
    return input ? input.hash() : 0;
}

// The boost-style mix of one more hash into h.
uint64 combine(uint64 h, uint64 value) {
    // The shifts of h make the order matter, so points and normals trading buffers is seen as a
    // change. Even a value of 0 moves h: 0 mixed into 0 gives 0x9e3779b9.
    return h ^ (value + 0x9e3779b9 + (h << 6) + (h >> 2));
}

BufRef bufferOf(const vessa_sdk::Input& input, DataType type) {
    return input ? vessa_sdk::viewAs(input.asBuffer(false), type) : BufRef();
}

template <class T>
void borrow(Vector<T>& array, const BufRef& view) {
    // The array points into the node's buffer and copies nothing, so the buffer has to outlive
    // that use. A null view wraps as zero elements.
    array.wrap(static_cast<T*>(view.element(0)), view.ptr ? view.count : 0);
}

// The first of `count` polygons that names a vertex past `pointCount`; `count` when none does.
uint64 firstPolygonPast(const math::Vec4u* polygons, uint64 count, uint64 pointCount) {
    // Starts from `count`, the answer when no polygon is out of range, and keeps the smaller of
    // two blocks' finds, so the lowest index comes out however the work is split. With no polygons
    // the body reads nothing, and the array may be null.
    return tbb::parallel_reduce(
        tbb::blocked_range<uint64>(0, count, Geometry::kMeshBlock), count,
        [&](const tbb::blocked_range<uint64>& range, uint64 first) {
            for (uint64 j = range.begin(); j < range.end() && j < first; ++j) {
                const math::Vec4u& q = polygons[j];
                // Indices run from 0, so one equal to the count is already out: with 4 points, (0,
                // 1, 2, 4) is caught.
                if (std::max({q.x, q.y, q.z, q.w}) >= pointCount) return j;
            }
            return first;
        },
        [](uint64 a, uint64 b) { return std::min(a, b); });
}

vessa_sdk::Node settingsNodeOf(const vessa_sdk::Input& input) {
    const vessa_sdk::Node holder = input ? input.node() : vessa_sdk::Node();
    return holder ? holder.scene().settings() : vessa_sdk::Node();
}

}  // namespace

vessa_sdk::Input subdivisionMember(const vessa_sdk::Input& subdivision, const char* name) {
    if (subdivision && subdivision.type() == vessa_sdk::AttrType_Node)
        return optionalInput(subdivision.asNode(false), name);
    return optionalInput(subdivision, name);
}

uint64 Mesh::subdivisionLevel(const vessa_sdk::Input& subdivision, bool interactive) {
    const vessa_sdk::Node scene = settingsNodeOf(subdivision);
    // Scene settings without these inputs neither subdivide nor cap the level.
    const int64 sceneLevel = intOf(optionalInput(scene, "subdivLevel"), 0);
    const int64 sceneIprLevel = intOf(optionalInput(scene, "iprSubdivLevel"), 0);
    const int64 maxLevel = intOf(optionalInput(scene, "maxSubdivLevel"), kMaxLevel);
    // -1 stands for a level not given. A negative level falls through to the scene's, while an
    // explicit 0 stays and turns subdivision off for this mesh.
    int64 wanted = interactive ? intOf(subdivisionMember(subdivision, "iprLevel"), -1)
                               : intOf(subdivisionMember(subdivision, "level"), -1);
    if (wanted < 0) wanted = interactive ? sceneIprLevel : sceneLevel;
    // The scene's cap comes first, then the range 0 to 15: a wanted 6 under a cap of 4 gives 4, 20
    // without a cap gives 15, and a negative cap gives 0, so the unsigned conversion can't wrap.
    return uint64(std::clamp<int64>(std::min(maxLevel, wanted), 0, kMaxLevel));
}

bool Mesh::displacementEnabled(const vessa_sdk::Input& displacement) {
    // A displacement input counts once something is connected to it. The scene can still turn
    // displacement off with the word "disabled"; other words, or none, leave it on.
    if (!displacement || !displacement.connected()) return false;
    return !isWord(textOf(optionalInput(settingsNodeOf(displacement), "displacement"), ""),
                   "disabled");
}

// Depends on `steps` and `interactive`, which createOrUpdate sets beforehand, and overwrites
// `settings`, so the copy for the comparison has to be taken earlier.
void Mesh::readSettings(vessa_sdk::Node leaf) {
    MeshSettings& s = settings;
    const vessa_sdk::Input polygons = optionalInput(leaf, "polygons");
    const vessa_sdk::Input step = steps && steps.isArray() && steps.inputCount() > 0
                                      ? steps.input(uint64(0))
                                      : vessa_sdk::Input();
    const vessa_sdk::Input points = optionalInput(step, "points"),
                           normalsInput = optionalInput(step, "normals"),
                           uvsInput = optionalInput(step, "uvs"),
                           tangentsInput = optionalInput(step, "tangents");
    s.polygonsView = bufferOf(polygons, DataType::Vec4u);
    s.pointsView = bufferOf(points, DataType::Pos3f);
    s.normalsView = bufferOf(normalsInput, DataType::Vec3f);
    s.uvsView = bufferOf(uvsInput, DataType::Vec2f);
    s.tangentsView = bufferOf(tangentsInput, DataType::Vec4f);
    s.bufferHash = 0;
    for (const vessa_sdk::Input& input : {polygons, points, normalsInput, uvsInput, tangentsInput})
        s.bufferHash = combine(s.bufferHash, hashOf(input));

    // An override node is handed on through an input of the mesh's own.
    const vessa_sdk::Input own = optionalInput(leaf, "subdivision");
    vessa_sdk::Input resolved =
        leaf.hasInput("__resolvedSubdivision__", vessa_sdk::AttrType_Node)
            ? leaf.input("__resolvedSubdivision__")
            : leaf.createInput("__resolvedSubdivision__", vessa_sdk::AttrType_Node);
    const vessa_sdk::Input override = optionalInput(own, "override");
    vessa_sdk::Node overrideNode = override ? override.asNode() : vessa_sdk::Node();
    // A node of another type is treated as no override, so the mesh's own settings apply.
    if (overrideNode && !overrideNode.isTypeOf("subdivision")) overrideNode = vessa_sdk::Node();
    // Written only when it differs, so an unchanged mesh reports no change of its own.
    if (resolved.asNode(false) != overrideNode) resolved.setNode(overrideNode);
    if (!overrideNode) resolved = own;
    const vessa_sdk::Node held = resolved && resolved.type() == vessa_sdk::AttrType_Node
                                     ? resolved.asNode()
                                     : vessa_sdk::Node();
    // With an override the hash is that of the node, so an edit inside it counts as a subdivision
    // change though the mesh's own input stays the same.
    s.subdivisionHash = held ? held.hash() : hashOf(own);
    s.subdivision = resolved;
    s.subdivisionLevel = subdivisionLevel(resolved, interactive);
    s.subdivide = s.subdivisionLevel > 0;
    const vessa_sdk::Input maxMemory = subdivisionMember(resolved, "maxMemory");
    s.maxMemory = maxMemory ? maxMemory.asUInt() : 128;

    s.displacement = optionalInput(leaf, "displacement");
    s.displacementHash = hashOf(s.displacement);
    s.displace = displacementEnabled(s.displacement);

    s.smoothTerminator = isWord(textOf(optionalInput(leaf, "terminator"), ""), "smooth");
    s.flipU = flagOf(optionalInput(leaf, "flipU"));
    s.flipV = flagOf(optionalInput(leaf, "flipV"));
    s.flipNormals = flagOf(optionalInput(leaf, "flipNormals"));
    s.renderAs = textOf(optionalInput(leaf, "renderAs"), "mesh");
    s.rounding = textOf(optionalInput(leaf, "rounding"), "relative");
    const vessa_sdk::Input radius = optionalInput(leaf, "radius");
    s.radius = radius ? radius.asReal() : 0;
    const vessa_sdk::Input boxFrame = optionalInput(leaf, "boxFrame"),
                           boxSize = optionalInput(leaf, "boxSize");
    s.boxFrame = boxFrame ? boxFrame.asMat4() : math::Mat4d::scale(1, 1, 1);
    s.boxSize = boxSize ? boxSize.asVec3() : double3(0, 0, 0);
    const String normalsMode = textOf(optionalInput(leaf, "normals"), "");
    s.flat = isWord(normalsMode, "flat");
    s.recompute = isWord(normalsMode, "recompute");

    const vessa_sdk::Input angle = optionalInput(leaf, "smoothAngle");
    s.smoothAngle = float((angle ? angle.asReal() : 0) * 0.017453292519943295);
    // Without "recompute" the angle given is ignored and the default holds, for refine may still
    // smooth a mesh that came without normals. A recompute at 30 degrees gives 0.5236 + 0.0001
    // radians, the margin keeping edges of exactly that angle smooth; an angle of 0, or none, can
    // smooth nothing and becomes flat shading.
    if (!s.recompute) {
        s.smoothAngle = kDefaultSmoothAngle;
    } else if (s.smoothAngle >= 1e-6f) {
        s.smoothAngle += 1e-4f;
    } else {
        s.flat = true;
        s.smoothAngle = 0;
    }
}

bool Mesh::checkBuffers() const {
    const MeshSettings& s = settings;
    const String nodeName = node.name();
    const char* meshName = nodeName.buf();
    const String report = node.checkMesh();
    if (!report.isEmpty()) {
        logError("%s", report.buf());
        return false;
    }
    const struct {
        const char* name;
        const BufRef& view;
        uint64 size;
    } views[] = {{"polygons", s.polygonsView, sizeof(math::Vec4u)},
                 {"points", s.pointsView, sizeof(float3)},
                 {"normals", s.normalsView, sizeof(float3)},
                 {"uvs", s.uvsView, sizeof(float2)},
                 {"tangents", s.tangentsView, sizeof(float4)}};
    for (const auto& each : views) {
        if (!each.view.ptr || each.view.count == 0) continue;
        const char* problem = each.view.validationError();
        // The kernel and the queries read the buffers in place, element after element.
        if (!problem && each.view.effectiveStride() != each.size) problem = "it is strided";
        if (problem) {
            logError("Mesh '%s': its %s buffer can't be read (%s).", meshName, each.name, problem);
            return false;
        }
    }
    const uint64 pointCount = s.pointsView.ptr ? s.pointsView.count : 0;
    const uint64 polygonCount = s.polygonsView.ptr ? s.polygonsView.count : 0;
    // Comes after the stride check, since it steps through the polygons as packed elements.
    const uint64 past = firstPolygonPast(static_cast<const math::Vec4u*>(s.polygonsView.element(0)),
                                         polygonCount, pointCount);
    if (past < polygonCount) {
        logError("Mesh '%s': polygon %llu names a vertex past its %llu points.", meshName,
                 static_cast<unsigned long long>(past),
                 static_cast<unsigned long long>(pointCount));
        return false;
    }
    const uint64 normalCount = s.normalsView.ptr ? s.normalsView.count : 0;
    // A mesh may come without normals, as refine can smooth new ones, but too few would be read
    // past their end. Extra ones pass.
    if (normalCount != 0 && normalCount < pointCount) {
        logError("Mesh '%s': %llu normals for %llu points.", meshName,
                 static_cast<unsigned long long>(normalCount),
                 static_cast<unsigned long long>(pointCount));
        return false;
    }
    // UVs hold one value per point and channel: 80 UVs for 4 points are 20 channels. Without
    // points the count is 0 and nothing is divided.
    const uint64 channels = pointCount ? (s.uvsView.ptr ? s.uvsView.count : 0) / pointCount : 0;
    const uint64 tangentCount = s.tangentsView.ptr ? s.tangentsView.count : 0;
    // Tangents are stored per point and UV channel, at least one set: 4 points with 2 channels
    // need 8, and 7 fail because 7 / 2 = 3 is below 4. The max keeps a mesh without UVs from
    // dividing by zero.
    if (tangentCount != 0 && tangentCount / std::max<uint64>(channels, 1) < pointCount) {
        logError("Mesh '%s': %llu tangents for %llu points in %llu UV channels.", meshName,
                 static_cast<unsigned long long>(tangentCount),
                 static_cast<unsigned long long>(pointCount),
                 static_cast<unsigned long long>(channels));
        return false;
    }
    return true;
}

// Drops whatever refinement made and goes back to the input arrays, which checkBuffers must have
// passed. The applied level returns to 0 with them, because the part table is widened by it.
void Mesh::resetFromInputs() {
    borrow(quads, settings.polygonsView);
    borrow(points, settings.pointsView);
    borrow(normals, settings.normalsView);
    borrow(uvs, settings.uvsView);
    borrow(tangents, settings.tangentsView);
    triangles.release();
    settings.appliedLevel = 0;
}

bool Mesh::createOrUpdate(vessa_sdk::Path path, bool isInteractive,
                          const DisplacementFieldMaker& makeField) {
    const vessa_sdk::Node leaf = path.leaf();
    if (!leaf || !(leaf.isTypeOf("mesh") || leaf.isTypeOf("gridSurface"))) {
        valid = false;
        logError("Mesh: the path '%s' does not lead to a mesh.", path.path().buf());
        return false;
    }
    node = leaf;
    if (name.isEmpty()) name = leaf.name();
    // Taken before `valid` is cleared; a mesh whose last update failed or gave no points is not
    // left standing by the shortcut below.
    const bool built = valid && (proxy || !points.empty());
    const bool leafChanged = leaf.dirty(true);
    // Cleared first, so a failure return below leaves the mesh marked invalid; the paths that
    // succeed set it again.
    valid = false;
    interactive = isInteractive;
    // The order counts: keep the old settings, set `steps`, read the new ones, then compare the
    // two.
    previousSettings = settings;
    steps = optionalInput(leaf, "steps");
    readSettings(leaf);
    settings.compare(previousSettings);
    const MeshChanges& c = settings.changed;
    // A path reached again though nothing the mesh is made of changed (a parent moved, a sibling
    // came): the mesh keeps its arrays, and its own scene stands.
    if (built && !leafChanged &&
        !(c.geometry || c.renderAs || c.subdivision || c.displacement || c.normals)) {
        valid = true;
        return true;
    }
    dirty = true;

    // Empties the mesh instead of leaving arrays from an earlier update, and returns false so its
    // result can be returned directly; `valid` stays false.
    const auto buildNothing = [&] {
        proxy.reset();
        quads.release();
        points.release();
        normals.release();
        uvs.release();
        tangents.release();
        triangles.release();
        computeBounds();
        return false;
    };
    if (leaf.isTypeOf("gridSurface")) {
        if (!updateGridSurface()) return false;
        valid = true;
        return true;
    }
    // Scene files are outside input: nothing below may see an index past the points.
    if (!checkBuffers()) return buildNothing();
    if (!settings.rendersAsMesh()) {
        resetFromInputs();
        if (!points.empty()) fitProxyPlacement();
    }
    updateProxy();
    // A proxy answers in the mesh's place, so the polygons are refined only without one.
    if (!proxy) refine(path, makeField);
    valid = true;
    return true;
}

// `format` must hold exactly one %s, for the node's name. The mesh goes on with its unrefined
// input arrays, so running out of memory costs detail and not the mesh.
void Mesh::fallBack(const char* format) {
    resetFromInputs();
    logWarning(format, node.name().buf());
}

void Mesh::refine(const vessa_sdk::Path& path, const DisplacementFieldMaker& makeField) {
    const MeshSettings& s = settings;
    const MeshChanges& c = s.changed;
    const auto smooth = [&] {
        if (!updateSmoothNormals(s.smoothAngle))
            fallBack("Insufficient memory to smooth normals for mesh '%s'.");
    };
    if (!s.subdivide && !s.displace) {
        logDevInfo("      no subd or displacement");
        resetFromInputs();
        // Normals the inputs bring are kept unless a recompute is asked for.
        if (s.recompute || normals.empty()) smooth();
        computeBounds();
        return;
    }
    logDevInfo("      redoing subd or displacement");
    // When none of these changed the refined arrays stay, so a new smoothing angle alone does not
    // discard them here. When one did, refining has to start from the inputs again, or it would
    // build on an already refined mesh.
    if (c.geometry || c.renderAs || c.subdivision || c.displacement) resetFromInputs();
    bool normalsUpdated = false;
    const bool redoSubdivision = s.redoSubdivision();
    const bool redoDisplacement = s.redoDisplacement();
    bool failed = false;
    if (redoSubdivision) {
        const bool displacementFollows =
            s.displace && (c.geometry || c.subdivision || c.displacement);
        if (!subdivide(!displacementFollows, normalsUpdated)) {
            // The arrays are the inputs again, so normals made before the failure no longer count,
            // and `failed` keeps the unrefined mesh from being displaced.
            normalsUpdated = false;
            fallBack("Insufficient memory to subdivide mesh '%s'.");
            failed = true;
        }
    }
    if (!failed && redoDisplacement) {
        // The field is made from `bounds`, which have to match the points as subdivision has just
        // left them.
        computeBounds();
        std::unique_ptr<DisplacementField> field =
            makeField ? makeField(path, s.displacement, bounds) : nullptr;
        if (!field) {
            logError("Mesh '%s': its displacement can't be evaluated.", node.name().buf());
            resetFromInputs();
        } else if (!displace(*field, normalsUpdated)) {
            normalsUpdated = false;
            fallBack("Insufficient memory to displace mesh '%s'.");
        }
    }
    // Smoothing is skipped when neither this update nor the one before redid subdivision or
    // displacement and the flat flag and angle are the same. Flat shading needs no smooth normals.
    if (!normalsUpdated && !s.flat) {
        const MeshSettings& p = previousSettings;
        const bool unchanged = !redoSubdivision && !p.redoSubdivision() && !redoDisplacement &&
                               !p.redoDisplacement() && s.flat == p.flat &&
                               s.smoothAngle == p.smoothAngle;
        if (!unchanged) smooth();
    }
    // Last, because displacement and the fallbacks change the points.
    computeBounds();
}

}  // namespace qm::vessa
