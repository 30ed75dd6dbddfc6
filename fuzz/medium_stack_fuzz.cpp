// Arbitrary bytes as a script of hits over a fixed cast of objects (glasses of equal priority,
// water, an auto-boolean ice, fog, a wall, "remove", "subtract" and "cut" cutters with and
// without a material of their own), driving both medium stacks: camera entries, hits classified
// and crossed with and without medium data, shadow-path copies and crossings, refractions,
// boolean toggles and material priorities rewritten. Any crash or sanitizer report is a bug
// (an entry index of 255 read as an entry is one); so is a stack index past the eight entries
// or a NaN in a medium or the transmission estimate.
//
// Each byte is one step: the high four bits the operation, the low four the object; some
// operations take the bytes after them as numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/camera/path_eval_ctx.h"
#include "core/engine/path_instances.h"
#include "core/materials/material_boolean.h"
#include "core/materials/material_lambert.h"
#include "core/materials/material_std.h"
#include "core/materials/material_volumetric.h"
#include "core/solvers/korvel/medium_stack.h"
#include "core/testing/shading_hit_test_support.h"
#include "core/world/instance.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "sdk/api/scene_handle.h"

namespace medium_stack_fuzz {

using vessa_fuzz::check;

namespace {

namespace vessa = qm::vessa;

// The scene, materials and objects that every script shares. Objects hold raw pointers to
// materials, which stay valid because each material sits behind its own unique_ptr while the
// vector grows. objects[i] and indices[i] describe the same object.
struct Cast {
    qm::vessa_sdk::Scene scene;
    std::vector<std::unique_ptr<vessa::Material>> materials;
    std::vector<std::unique_ptr<vessa::Instance>> objects;
    std::vector<std::vector<float>> indices;
    vessa::MaterialBoolean cutter{qm::vessa_sdk::Node()};

    Cast() {
        check(scene.loadDefs("load-core-nodes-only"));
        // Sets the inputs before the material is constructed and prepared, both of which happen in
        // the return statement.
        const auto dielectric = [&](int64_t priority, double ior, bool autoBoolean) {
            qm::vessa_sdk::Node node = scene.createNode("dielectric");
            node.input("priority").setInt(priority);
            node.input("ior").setReal(ior);
            node.input("autoBoolean").setBool(autoBoolean);
            return add(std::make_unique<vessa::MaterialStd>(node));
        };
        vessa::Material* glass = dielectric(0, 1.5, false);
        vessa::Material* water = dielectric(0, 1.33, false);
        vessa::Material* ice = dielectric(1, 1.31, true);
        vessa::Material* fog = add(
            std::make_unique<vessa::MaterialVolumetric>(scene.createNode("volumetricMaterial")));
        vessa::Material* wall =
            add(std::make_unique<vessa::MaterialLambert>(scene.createNode("lambert")));
        // The cutter is not in `materials`, so it is prepared by hand here, and the step that
        // rewrites priorities cannot reach it.
        cutter.prepare();
        // Sixteen rows, one for each value of a step's low four bits, so runScript can index the
        // objects without a range check. Adding or removing a row breaks that, and moving one
        // changes what existing inputs mean.
        const struct {
            vessa::Material* material;
            const char* boolean;
            bool ownMaterial;
            float index;
        } placed[] = {
            {glass, "none", false, 1.5f},  {glass, "none", false, 1.5f},
            {water, "none", false, 1.33f}, {ice, "none", false, 1.31f},
            {fog, "none", false, 1},       {wall, "none", false, 1},
            {&cutter, "remove", false, 1}, {&cutter, "subtract", false, 1},
            {wall, "subtract", true, 1},   {&cutter, "cut", false, 1},
            {glass, "cut", true, 1.5f},    {fog, "none", false, 1},
            {wall, "none", false, 1},      {wall, "none", false, 1},
            {glass, "remove", true, 1.5f}, {water, "none", false, 1.33f},
        };
        for (const auto& object : placed) {
            // Each object gets a parent and a flags node of its own, so that its boolean mode is
            // not shared with another object.
            qm::vessa_sdk::Node parent = scene.createNode("xform");
            qm::vessa_sdk::Node flags = scene.createNode("renderFlags");
            flags.input("boolean").setString(object.boolean);
            parent.input("renderFlags").setNode(flags);
            objects.push_back(std::make_unique<vessa::Instance>(
                uint32_t(objects.size()), qm::vessa_sdk::Path(), 0, nullptr,
                qm::math::Mat4d::scale(1, 1, 1), object.material, vessa::PartMaterialMap(),
                vessa::readRenderFlags(parent, 1, object.ownMaterial)));
            // Eight equal floats, one per wavelength: an object of index 1.5 holds 1.5 eight
            // times.
            indices.emplace_back(8, object.index);
        }
    }
    vessa::Material* add(std::unique_ptr<vessa::Material> material) {
        material->prepare();
        materials.push_back(std::move(material));
        return materials.back().get();
    }
};

// Built once and never freed. runScript puts the priorities back at its end, so that one input
// does not influence the next.
Cast& cast() {
    static Cast* made = new Cast;
    return *made;
}

// Reads the next number of the script, 0 past its end.
template <class T>
T take(const uint8_t*& data, const uint8_t* end) {
    // When fewer bytes remain than T needs, the result is zero and `data` stays where it is, so
    // the leftover bytes still run as steps: a float asked for with three bytes left gives 0, then
    // three more steps follow. memcpy is used because the position in the script need not be
    // aligned for T.
    T value{};
    if (size_t(end - data) >= sizeof(T)) {
        std::memcpy(&value, data, sizeof(T));
        data += sizeof(T);
    }
    return value;
}

// A template because the two stacks have entry types of their own. `count` must be at most 8,
// which the caller checks first. Entries not in use are skipped, and extinction is read only where
// its flag is set. Infinite values pass; only NaN fails.
template <class Entry>
void checkEntries(const Entry (&entries)[8], uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!(entries[i].flags & vessa::MediumRecord::kInUse)) continue;
        for (float value : entries[i].indices) check(!std::isnan(value));
        if (entries[i].flags & vessa::MediumRecord::kHasExtinction)
            for (float value : entries[i].extinction) check(!std::isnan(value));
    }
}

void runScript(const uint8_t* data, size_t size) {
    Cast& c = cast();
    // Priorities the script rewrites are restored for the next input.
    std::vector<int32_t> priorities;
    for (const auto& material : c.materials) priorities.push_back(material->priority);

    // Declared before the stack that keeps its address, so it is destroyed after it.
    std::atomic<uint64_t> refused{0};
    auto slot = std::make_unique<vessa::MediumStack>();
    auto light = std::make_unique<vessa::LightMediumStack>();
    vessa::MediumStack& media = *slot;
    media.booleanMaterial = &c.cutter;
    media.refusedEntries = &refused;
    media.startOutside();
    light->transmission = 1;
    light->booleanId = -1;
    const vessa::WavelengthSet& wavelengths = vessa::testing::builtWavelengthSets()[0];
    qm::vessa::PathEvalCtx ctx;
    // No scattering value exceeds its extinction, and the ratios cover a half, one and, in the
    // last place, zero.
    const float extinction[8] = {0.5f, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1};
    const float scattering[8] = {0.25f, 0.25f, 0.25f, 0.25f, 1, 1, 1, 0};
    vessa::MediumHit hit;
    uint64_t id = 0;

    const uint8_t* end = data + size;
    while (data < end) {
        const uint8_t step = *data++;
        const uint32_t which = step & 0xf;
        const vessa::Instance& object = *c.objects[which];
        // Starts from a fresh MediumHit so that nothing from an earlier step's hit carries over.
        // The id rises before use, so hits are numbered from 1 and no two in a script share a
        // number.
        const auto aim = [&] {
            hit = vessa::MediumHit();
            hit.instance = &object;
            hit.material = object.material;
            hit.hitIds = ++id;
            hit.interfaceIndices = c.indices[which].data();
        };
        switch (step >> 4) {
            case 0:
            case 1:
            case 2:
            case 3: {
                aim();
                // classifyHit runs for all four operations; operation 0 stops after it, and so
                // does a hit it returns false for.
                if (!media.classifyHit(hit) || (step >> 4) == 0) break;
                const vessa::MediumSource sources[] = {
                    {}, {extinction, nullptr, 0, 0}, {extinction, scattering, 0.5f, 1}};
                // Operations 1 to 3 choose the row: no medium data, extinction alone, or
                // extinction with scattering. Byte 0x23 is operation 2 on object 3, the ice, and
                // so crosses with sources[1].
                media.crossSurface(hit, sources[(step >> 4) - 1]);
                break;
            }
            case 4:
                media.enterCameraMedium(object, wavelengths);
                break;
            case 5:
                media.startOutside();
                break;
            case 6:
                aim();
                // The current interface's indices may be the stack's own.
                if (which & 1) hit.interfaceIndices = media.entries[media.current].indices;
                media.classifyHit(hit);
                // Crosses whatever classifyHit returned, unlike operations 0 to 3.
                media.crossSurface(hit, {});
                break;
            case 7:
                aim();
                // The low bit picks the flag as well as being part of the object number, so odd
                // objects are copied as crossed and even ones are not.
                hit.interfaceFlags = which & 1 ? vessa::MediumStack::kCrossedInterface : 0;
                light->copyFrom(media, hit, ctx, wavelengths);
                break;
            case 8:
            case 9:
            case 10: {
                // Taken before the hit is classified, so the script advances by the same amount
                // whatever the result. The value is not reduced to a range: 0 to 255 can all
                // arrive.
                const uint8_t wavelength = take<uint8_t>(data, end);
                if (light->classifyHit(&object, object.material, &c.cutter))
                    light->crossSurface(ctx, wavelengths, qm::math::Vec3f(0.6f, 0, 0.8f),
                                        (step >> 4) == 10 ? 0.5f : 1, wavelength, (step >> 4) == 9);
                break;
            }
            case 11: {
                // Two separate declarators, so `left` is read first. The bytes may form any float,
                // NaN and infinity included, yet the transmission checked below must not become
                // NaN.
                const float left = take<float>(data, end), entered = take<float>(data, end);
                light->recordRefraction(qm::math::Vec3f(0, float(which) / 15, 1), left, entered);
                break;
            }
            case 12:
                light->toggleBooleanId(object);
                break;
            case 13: {
                // Object 15 stands for a null instance here, so this operation never looks up the
                // real one.
                const vessa::Instance* asked = which == 15 ? nullptr : &object;
                // The comparison with kNone comes first so that it is never used to index the
                // entries.
                check(media.find(asked) == vessa::MediumStack::kNone ||
                      media.entries[media.find(asked)].instance == asked);
                check(light->find(asked) == vessa::MediumStack::kNone ||
                      light->entries[light->find(asked)].instance == asked);
                check(media.nextPrevious() < vessa::MediumStack::kEntries);
                check(light->nextPrevious() < vessa::MediumStack::kEntries);
                break;
            }
            case 14: {
                const int32_t priority = take<int32_t>(data, end);
                // The low bits select from the five materials, not the object's own: 0xE7 gives 7
                // % 5 = 2, the ice, although object 7 uses the cutter.
                c.materials[which % c.materials.size()]->priority = priority;
                break;
            }
            // Operation 15 resets these three fields of the light stack and leaves its entries and
            // count as they are.
            default:
                light->transmission = 1;
                light->crossings = 0;
                light->booleanId = -1;
                break;
        }
        check(media.current < vessa::MediumStack::kEntries);
        check(media.previous < vessa::MediumStack::kEntries);
        // The counts must be checked before checkEntries, which trusts them as loop bounds over
        // arrays of eight.
        check(media.count <= vessa::MediumStack::kEntries);
        check(light->count <= vessa::MediumStack::kEntries);
        // The light stack's indices are held to the range only once it has an entry.
        if (light->count > 0) {
            check(light->current < vessa::MediumStack::kEntries);
            check(light->previous < vessa::MediumStack::kEntries);
        }
        check(!std::isnan(light->transmission));
        checkEntries(media.entries, media.count);
        checkEntries(light->entries, light->count);
    }
    // Relies on `materials` keeping its size and order since the priorities were saved.
    for (size_t i = 0; i < priorities.size(); ++i) c.materials[i]->priority = priorities[i];
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    // Builds the cast ahead of the first input, so that its cost, or a failure to load the
    // definitions, is not put down to an input.
    cast();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    runScript(data, size);
    return 0;
}

}  // namespace medium_stack_fuzz

VESSA_FUZZ_TARGET(medium_stack_fuzz, medium_stack_fuzz::initialize, medium_stack_fuzz::run);
