/*
 * Turns a scene path into instances: one for a plain path, one per element under an instancer, and
 * a grass instance beside each when the mesh grows grass. Their keys derive from the path's hash,
 * and by them placeInstance finds and updates an existing instance instead of making a new one.
 * pathInstanceKeys lists the same keys that addPathInstances places under, so both must derive
 * them alike. Surfaces and materials have to be in the scene's maps and lists beforehand, since
 * placing only looks them up.
 */
#include "core/engine/path_instances.h"

#include <algorithm>

#include "core/engine/engine_scene.h"
#include "core/shapes/mesh.h"
#include "corelib/log.h"
#include "corelib/log_progress.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/model/path.h"

namespace qm::vessa {

namespace {

// Each Boolean of a "renderFlags" node and the bit it sets or clears.
struct FlagInput {
    const char* name;
    uint32 bit;
};
constexpr FlagInput kFlagInputs[] = {
    {"visibleToCamera", kVisibleToCamera},
    {"visibleInReflection", kVisibleInReflection},
    {"visibleInRefraction", kVisibleInRefraction},
    {"visibleToIndirect", kVisibleToIndirect},
    {"castShadows", kCastShadows},
    {"captureShadows", kCaptureShadows},
};
// captureShadows is the one input in the table whose bit is off by default; it takes an explicit
// true to set it.
constexpr uint32 kDefaultFlags = kVisibleToCamera | kVisibleInReflection | kVisibleInRefraction |
                                 kVisibleToIndirect | kCastShadows;

// Consulted only for paths without an instancer; there, a leaf type found in neither list, other
// than a clip plane, is reported as unknown.
constexpr const char* kSurfaceTypes[] = {"mesh",   "gridSurface", "disk",  "cylinder", "polygon",
                                         "sphere", "box",         "plane", "fractal",  "spheres"};
constexpr const char* kLightTypes[] = {"areaLight", "pointLight", "spotLight", "directionalLight",
                                       "iesLight"};

template <uint64 N>
bool isAnyOf(const vessa_sdk::Node& node, const char* const (&types)[N]) {
    return std::any_of(std::begin(types), std::end(types),
                       [&](const char* type) { return node.isTypeOf(type); });
}

// The first "instancer" on the path from the world down, or a null node.
vessa_sdk::Node firstInstancer(const vessa_sdk::Path& path) {
    for (const vessa_sdk::Node& node : path.nodes())
        if (node.isTypeOf("instancer")) return node;
    return vessa_sdk::Node();
}

// The node model's path behind the handle, or null.
const vessa_sdk::impl::Path* modelPath(const vessa_sdk::Path& path) {
    return static_cast<const vessa_sdk::impl::Path*>(path.impl());
}

// How many elements the path's instancers place (all of them combined).
uint64 elementCount(const vessa_sdk::Path& path) {
    const vessa_sdk::impl::Path* impl = modelPath(path);
    const uint64 count = impl ? impl->instanceCount() : 0;
    if (count != ~uint64(0)) return count;
    // Nested instancers whose product does not fit: placing them could never end.
    logError("Cannot place the instances of %s: there are too many.", path.path().buf());
    return 0;
}

// The grass node a mesh leaf grows, or a null node.
vessa_sdk::Node grassOf(const vessa_sdk::Node& leaf) {
    if (!leaf.isTypeOf("mesh") || !leaf.hasInput("grass")) return vessa_sdk::Node();
    return leaf["grass"].asNode(false);
}

// addGrassInstance builds the same key from placement.grassHash. The two have to change together,
// or a placed grass instance would not be struck off the unseen keys.
uint64 grassKey(uint64 key, const vessa_sdk::Node& grass) {
    return combineKey(key, grass.hash());
}

}  // namespace

// Starts from the defaults, the visibility shifted up by 8 bits (1 becomes 256) and the material
// bit, then lets the parent's "renderFlags" node override single bits. Without a parent, that
// input or a node behind it, the starting value is returned as it is.
uint32 readRenderFlags(const vessa_sdk::Node& parent, uint8 visibility, bool hasMaterial) {
    uint32 flags = kDefaultFlags | uint32(visibility) << 8 | (hasMaterial ? kHasMaterial : 0);
    if (!parent || !parent.hasInput("renderFlags")) return flags;
    const vessa_sdk::Node settings = parent["renderFlags"].asNode(false);
    if (!settings) return flags;
    for (const FlagInput& input : kFlagInputs) {
        if (!settings.hasInput(input.name)) continue;
        if (settings[input.name].asBool(false))
            flags |= input.bit;
        else
            flags &= ~input.bit;
    }
    if (!settings.hasInput("boolean")) return flags;
    const String operation = settings["boolean"].asString(false);
    if (operation == "remove") flags |= kBooleanRemove;
    if (operation == "subtract") flags |= kBooleanSubtract;
    if (operation == "cut") flags |= kBooleanCut;
    return flags;
}

// Gives a frame only for a mesh leaf whose settings say it does not render as a mesh; otherwise
// null, which placedTransform takes as no extra transform. The pointer leads into the mesh's own
// settings, so it must not be used after the mesh is gone.
const math::Mat4d* proxyFrame(const vessa_sdk::Node& leaf, const Intersector* surface) {
    const Mesh* mesh = leaf.isTypeOf("mesh") ? dynamic_cast<const Mesh*>(surface) : nullptr;
    return mesh && !mesh->settings.rendersAsMesh() ? &mesh->settings.boxFrame : nullptr;
}

math::Mat4d placedTransform(const math::Mat4d* frame, const math::Mat4d& world) {
    using math::operator*;
    // No identity product without a frame: an instancer places a million of these per pass.
    return math::Mat4d::transpose(frame ? *frame * world : world);
}

// Puts the highest "priority" first, with 0 for nodes lacking the input: priorities 1, none and 5
// come out as 5, 1, none, and -2 would follow them. Each priority is read once into `ranked`, so
// the comparisons do not query nodes.
void sortNodesByPriority(vessa_sdk::NodeVector& nodes) {
    std::vector<std::pair<int64, vessa_sdk::Node>> ranked;
    ranked.reserve(nodes.size());
    for (const vessa_sdk::Node& node : nodes)
        ranked.emplace_back(node.hasInput("priority") ? node["priority"].asInt(false) : 0, node);
    std::sort(ranked.begin(), ranked.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    nodes.clear();
    for (const auto& entry : ranked) nodes.push_back(entry.second);
}

void UnseenKeys::add(uint64 key) {
    if (m_pending.insert(key).second) m_order.push_back(key);
}

// Order comes from m_order and membership from contains, so keys struck off are skipped and the
// rest keep the order in which they were added.
std::vector<uint64> UnseenKeys::remaining() const {
    std::vector<uint64> keys;
    for (uint64 key : m_order)
        if (contains(key)) keys.push_back(key);
    return keys;
}

// One key for a plain path, otherwise one per element, each followed by its grass key if the mesh
// has grass. An instancer path of 3 elements over a grassy mesh gives 6 keys. A path with 0
// elements, or too many to count, gives none.
std::vector<uint64> Scene::pathInstanceKeys(const vessa_sdk::Path& path) const {
    const vessa_sdk::Node grass = grassOf(path.leaf());
    const vessa_sdk::Node instancer = firstInstancer(path);
    std::vector<uint64> keys;
    const auto append = [&](uint64 key) {
        keys.push_back(key);
        if (grass) keys.push_back(grassKey(key, grass));
    };
    if (!instancer) {
        append(path.hash());
        return keys;
    }
    // The same list the instances are made from, so nested instancers get a key each.
    const uint64 count = elementCount(path);
    for (uint64 k = 0; k < count; ++k) append(combineKey(path.hash(), k));
    return keys;
}

// Returns false when the surface or a material is missing, in both cases after logging. An unknown
// type instead clears `success` and returns true. `success` is not set to true here, so the caller
// must initialise it.
bool Scene::addPathInstances(const vessa_sdk::Path& path, UnseenKeys& unseen, Material* material,
                             const PartMaterialMap& parts, bool hasMaterial, bool& success) {
    const vessa_sdk::Node leaf = path.leaf();
    const uint64 hash = path.hash();
    const vessa_sdk::Node instancer = firstInstancer(path);
    const bool underInstancer = bool(instancer);
    // A count too large to represent also arrives here as 0, already logged, and is treated as
    // nothing to place.
    if (underInstancer && elementCount(path) == 0) return true;
    // A blob system places nothing: the factory made it no surface to look up.
    if (leaf.isTypeOf("blobSystem")) return true;

    const auto* entry = surfaceMap.find(leaf);
    Surface* surface = entry ? entry->value : nullptr;
    if (!surface) {
        logError("Intersector for node %s not found.", leaf.name().buf());
        return false;
    }
    if (!material) {
        if (materials.empty()) {
            logError("Cannot get material for %s as there are zero materials.", path.path().buf());
            return false;
        }
        material = materials[0];
    }

    const math::Mat4d* frame = proxyFrame(leaf, surface);
    const auto place = [frame](const math::Mat4d& world) { return placedTransform(frame, world); };
    PathPlacement placement{path, material, parts, readRenderFlags(path.parent(0), 1, hasMaterial)};
    // Needs placement.material already resolved, as the grass falls back to it.
    readGrass(placement);

    if (underInstancer) {
        // Streamed rather than listed: an instancer of a million elements would otherwise fill
        // fresh memory with their matrices on every pass.
        const uint64 count = elementCount(path);
        LogProgress progress(String("Update ") + instancer.type(), count, 0, true);
        Instance* previous = nullptr;
        modelPath(path)->forEachInstanceTransform([&](uint64 k, const math::Mat4& world) {
            progress.step(-1);
            // The same derivation as in pathInstanceKeys, with k counting over all nested
            // instancers combined.
            const uint64 key = combineKey(hash, k);
            const math::Mat4d matrix = place(world);
            addGrassInstance(placement, key, matrix, int64(k), unseen);
            // A pass that changes nothing finds each element right after the one before.
            Instance* following = previous && previous->index + 1 < instances.size()
                                      ? instances[previous->index + 1]
                                      : nullptr;
            // `following` is only a hint: its key is compared before use, so when a grass instance
            // lies in between, the map decides.
            Instance* instance = placeInstance(path, key, surface, matrix, material, parts,
                                               placement.flags, false, following);
            instance->elementIndex = int64(k);
            previous = instance;
            unseen.remove(key);
        });
        return true;
    }

    if (isAnyOf(leaf, kSurfaceTypes)) {
        const math::Mat4d matrix = place(path.transform(0.0, ~uint64(0)));
        addGrassInstance(placement, hash, matrix, -1, unseen);
        placeInstance(path, hash, surface, matrix, material, parts, placement.flags, false);
        return true;
    }
    if (isAnyOf(leaf, kLightTypes) || leaf.isTypeOf("clipPlane")) {
        const math::Mat4d matrix = math::Mat4d::transpose(path.transform(0.0, ~uint64(0)));
        // Lights and clip planes get no part materials and always the material bit, whatever
        // `hasMaterial` says, so createInstance reads the flags anew instead of taking
        // placement.flags.
        createInstance(path, hash, surface, matrix, material, PartMaterialMap(), true, false);
        return true;
    }
    logError("Unknown procedural type: %s", leaf.type().buf());
    success = false;
    return true;
}

void Scene::readGrass(PathPlacement& placement) {
    const vessa_sdk::Node leaf = placement.path.leaf();
    const vessa_sdk::Node grass = grassOf(leaf);
    // Looked up by the mesh leaf, not by the grass node. Without a surface the grass fields stay
    // untouched, and addGrassInstance does nothing while placement.grass is null.
    const auto* entry = grass ? grassSurfaceMap.find(leaf) : nullptr;
    if (!entry || !entry->value) return;
    placement.grass = entry->value;
    placement.grassHash = grass.hash();
    placement.grassMaterial = placement.material;
    const vessa_sdk::Node material =
        grass.hasInput("material") ? grass["material"].asNode(false) : vessa_sdk::Node();
    const int32 index =
        resolveMaterialIndex(material, placement.path.path() + String("[\"grass\"].material"));
    // -1 is ruled out before the cast, which would turn it into the largest uint64. A failed
    // lookup keeps the mesh's material and is logged only when the grass names a material of its
    // own.
    if (index != -1 && uint64(index) < materials.size())
        placement.grassMaterial = materials[uint64(index)];
    else if (material)
        logError("Failed to find grass material %s.", material.name().buf());
}

void Scene::addGrassInstance(const PathPlacement& placement, uint64 key,
                             const math::Mat4d& transform, int64 elementIndex, UnseenKeys& unseen) {
    if (!placement.grass) return;
    const uint64 grassInstanceKey = combineKey(key, placement.grassHash);
    Instance* instance =
        placeInstance(placement.path, grassInstanceKey, placement.grass, transform,
                      placement.grassMaterial, placement.parts, placement.flags, false);
    instance->elementIndex = elementIndex;
    unseen.remove(grassInstanceKey);
}

Instance* Scene::createInstance(vessa_sdk::Path path, uint64 key, Surface* surface,
                                const math::Mat4d& transform, Material* material,
                                const PartMaterialMap& parts, bool hasMaterial, bool forceNew) {
    return placeInstance(path, key, surface, transform, material, parts,
                         readRenderFlags(path.parent(0), 1, hasMaterial), forceNew);
}

Instance* Scene::placeInstance(const vessa_sdk::Path& path, uint64 key, Surface* surface,
                               const math::Mat4d& transform, Material* material,
                               const PartMaterialMap& parts, uint32 flags, bool forceNew,
                               Instance* guess) {
    // Either flag skips the search, so a new instance is made even if the key is known, and the
    // map then points to the new one.
    if (!fullRebuild && !forceNew) {
        // Besides the caller's guess, only the map is asked: a scan of the list for a key it
        // lacks would make a large instancer quadratic.
        Instance* found = guess && guess->key == key ? guess : nullptr;
        if (!found) {
            const auto* entry = instanceMap.find(key);
            found = entry ? entry->value : nullptr;
        }
        if (found) {
            found->assign(surface, transform, material, parts, flags);
            return found;
        }
    }
    // The list's size before the push is passed as the index, so it equals the instance's
    // position; addPathInstances relies on that to find the following instance.
    auto* instance = new Instance(uint32(instances.size()), path, key, surface, transform, material,
                                  parts, flags);
    instances.push_back(instance);
    instanceMap.set(key, instance);
    return instance;
}

}  // namespace qm::vessa
