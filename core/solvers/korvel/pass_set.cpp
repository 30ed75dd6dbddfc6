/*
 * Turns the scene's pass nodes into Pass objects and keeps them in lists that run in step. A
 * node's type is looked up in a table, which gives the maker and the list that will own the pass;
 * build then sets the pass up and adopts it. matches walks the nodes with the same skipping rule
 * as build, so the stored names can be compared one by one.
 */
#include "core/solvers/korvel/pass_set.h"

#include "corelib/log.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa::korvel::cpu::Passes {

namespace {

enum class Fed { Camera, Shadow, Nothing };

template <class T>
std::unique_ptr<Pass> makePass() {
    return std::make_unique<T>();
}

// The pass of a node type, by the first type of the table below that the node is.
struct PassKind {
    constexpr PassKind(const char* name, Fed feeding, std::unique_ptr<Pass> (*maker)())
        : type(name), fed(feeding), make(maker) {}
    const char* type;
    Fed fed;
    std::unique_ptr<Pass> (*make)();
};

// Order matters: the first entry a node is a type of wins, so a derived type must stand before its
// base.
constexpr PassKind kPassTypes[] = {
    PassKind("zPass", Fed::Camera, makePass<Z>),
    PassKind("normalPass", Fed::Camera, makePass<Normal>),
    PassKind("tangentPass", Fed::Camera, makePass<Tangent>),
    PassKind("materialPass", Fed::Camera, makePass<Material>),
    PassKind("objectPass", Fed::Camera, makePass<Object>),
    PassKind("albedoPass", Fed::Camera, makePass<Albedo>),
    PassKind("alphaPass", Fed::Camera, makePass<Alpha>),
    PassKind("uvPass", Fed::Camera, makePass<UV>),
    PassKind("shadowPass", Fed::Shadow, makePass<Shadow>),
    // A pass of another solver's, made nothing of here.
    PassKind("falsePass", Fed::Nothing, nullptr),
};

const PassKind* kindOf(const vessa_sdk::Node& node) {
    for (const PassKind& kind : kPassTypes)
        if (node.isTypeOf(kind.type)) return &kind;
    return nullptr;
}

}  // namespace

void PassSet::release() {
    all.release();
    camera.release();
    shadow.release();
    names.release();
}

// The index n moves on only for nodes that have a pass here. With names {a, b}, a scene holding
// just a ends at n = 1, not 2, and does not match; a pass that build left out also causes a
// mismatch.
bool PassSet::matches(vessa_sdk::Scene scene) const {
    uint64 n = 0;
    for (vessa_sdk::Node node : scene.allPasses()) {
        const PassKind* kind = kindOf(node);
        if (!kind || kind->fed == Fed::Nothing) continue;
        if (n >= names.size() || !(names[n] == node.name())) return false;
        ++n;
    }
    return n == names.size();
}

// A slot is taken in each of the three vectors before any is filled, so a failure can be undone by
// popping the earlier ones. The rejected pass dies with the parameter.
bool PassSet::adopt(std::unique_ptr<Pass> pass, const String& name,
                    Vector<std::unique_ptr<Pass>>& owner) {
    String* named = names.push_back();
    if (!named) return false;
    Pass** listed = all.push_back();
    if (!listed) {
        names.pop_back();
        return false;
    }
    std::unique_ptr<Pass>* owned = owner.push_back();
    if (!owned) {
        all.pop_back();
        names.pop_back();
        return false;
    }
    *named = name;
    *listed = pass.get();
    *owned = std::move(pass);
    return true;
}

bool PassSet::build(vessa_sdk::Scene scene, math::Vec2u size) {
    release();
    bool complete = true;
    for (vessa_sdk::Node node : scene.allPasses()) {
        const PassKind* kind = kindOf(node);
        // Skipping Fed::Nothing also keeps the null maker of that entry from being called below.
        if (!kind || kind->fed == Fed::Nothing) continue;
        std::unique_ptr<Pass> pass = kind->make();
        // A failure in either step drops this pass alone; the loop goes on with the remaining
        // nodes.
        if (pass->setup(node, scene.outputPath(node), size) &&
            adopt(std::move(pass), node.name(), kind->fed == Fed::Camera ? camera : shadow))
            continue;
        logError("Cannot render pass '%s': no memory for its %u x %u pixels.", node.name().buf(),
                 size.x, size.y);
        complete = false;
    }
    return complete;
}

}  // namespace qm::vessa::korvel::cpu::Passes
