#include <algorithm>
#include <memory>
#include <tuple>

#include "corelib/log.h"
#include "nodes/framework/node_info.h"
#include "nodes/framework/texture_coords.h"
#include "sdk/defs/lib_info.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/values/eval_ctx.h"

// The node library's side of a node: the entry points bound from its library, the calls of
// them, the 3D-texture binding of "texture3d" nodes and the inputs its modifiers change.
namespace qm::vessa_sdk::impl {

namespace {

// Stashes `input` when `names` holds its name, then its elements or members, depth first. The
// stash copies may be appended to the list being walked, so it is walked by position.
void stashNamed(interfaces::IInput* input, const StringVector& names) {
    auto* own = static_cast<Input*>(input);
    if (names.contains(own->name(), true)) own->stash();
    for (uint64 i = 0; i < own->inputCount(); ++i) {
        if (interfaces::IInput* child = own->input(i)) stashNamed(child, names);
    }
}

// The input names that the modifier nodes of `modifiers` list in their "modifies" texts, each
// once (ignoring case); empty parts are skipped, blanks kept.
StringVector modifiedNames(Input& modifiers) {
    StringVector names;
    for (uint64 i = 0; i < modifiers.inputCount(); ++i) {
        interfaces::IInput* element = modifiers.input(i);
        interfaces::INode* modifier = nullptr;
        if (!element || !element->asNode(modifier, false, nullptr) || !modifier ||
            !modifier->isTypeOf(String("modifier"))) {
            continue;
        }
        auto* container = dynamic_cast<interfaces::IInputContainer*>(modifier);
        interfaces::IInput* modifies = container ? container->input("modifies") : nullptr;
        String text;
        if (!modifies || !modifies->asString(text, false, nullptr)) continue;
        for (const String& part : text.split(',', true)) {
            if (!names.contains(part, true)) names.push_back(part);
        }
    }
    return names;
}

}  // namespace

const Node::EntryPoints& Node::entryPoints() const {
    // Never destroyed: nodes released while the process ends still ask.
    static const auto* const kUnbound = new EntryPoints;
    return m_entryPoints ? *m_entryPoints : *kUnbound;
}

interfaces::ILibInfo* Node::libInfo() const {
    return const_cast<interfaces::ILibInfo*>(entryPoints().library.impl());
}

String Node::libPath() const {
    const RefersTo<interfaces::ILibInfo>& library = entryPoints().library;
    return library ? library->libPath() : String();
}

String Node::libID() const {
    const RefersTo<interfaces::ILibInfo>& library = entryPoints().library;
    return library ? library->id() : String();
}

// Nodes made from this one keep the record they were made with; this node takes a new one.
bool Node::bindEntryPoints(LibInfo* library) {
    if (!library) return false;
    auto* bound = new EntryPoints(entryPoints());
    bound->incRef();
    bound->library = library;
    // The own type first, then the bases from the last to the first.
    for (uint64 left = m_bases.size() + 1; left > 0; --left) {
        const String& type = left > m_bases.size() ? m_type : m_bases[left - 1];
        if (!bound->init && !bound->free) {
            const NodeInitFn init = library->findNodeInit(type);
            const NodeFreeFn free = library->findNodeFree(type);
            if (init && free) {
                bound->init = init;
                bound->free = free;
                bound->prep = library->findNodePrep(type);
                bound->eval = library->findNodeEval(type);
            } else if (init) {
                logWarning("Found %sInit but not %sFree for node type %s (%s).", type.buf(),
                           type.buf(), m_type.buf(), library->libPath().buf());
            } else if (free) {
                logWarning("Found %sFree but not %sInit for node type %s (%s).", type.buf(),
                           type.buf(), m_type.buf(), library->libPath().buf());
            }
        }
        if (!bound->changed) bound->changed = library->findNodeChanged(type);
        if (!bound->modify) bound->modify = library->findNodeModify(type);
    }
    if (m_entryPoints) m_entryPoints->decRef();
    m_entryPoints = bound;
    return (bound->init && bound->free) || bound->modify || bound->changed;
}

const nodes::Texture3dPlacement& Node::texture3d() const {
    static const nodes::Texture3dPlacement kNone;
    const nodes::Texture3dPlacement* placement = texture3dRecord();
    return placement ? *placement : kNone;
}

bool Node::texture3dActive() const {
    const nodes::Texture3dPlacement* placement = texture3dRecord();
    return placement && placement->projection.input && placement->space.input &&
           placement->xform.input;
}

// The node library's own binding step. Every binding is cleared first: one that a failure stops
// before must not keep an input of an earlier binding.
void Node::bindTexture3d() {
    nodes::Texture3dPlacement& placement = *texture3dRecord();
    std::apply([](auto&... binding) { (binding.clear(), ...); }, placement.bindings());
    nodes::bindAll(*this, placement.bindings());
}

bool Node::refreshTexture3dInputs() {
    nodes::Texture3dPlacement& placement = *texture3dRecord();
    if (!nodes::refreshAll(placement.bindings())) return false;
    placement.parseModes();
    return true;
}

void Node::readTexture3dImage() {
    nodes::Texture3dPlacement& placement = *texture3dRecord();
    if (hasOutput("outRes", AttrType_Vec2)) {
        const interfaces::IOutput* out = output("outRes");
        EvalCtx ctx = EvalCtx::make(out);
        if (!out->asVec2(placement.resolution, &ctx)) placement.resolution = math::Vec2(0.0, 0.0);
    }
    if (hasOutput("outAspect", AttrType_Real)) {
        const interfaces::IOutput* out = output("outAspect");
        EvalCtx ctx = EvalCtx::make(out);
        if (!out->asReal(placement.aspect, &ctx)) placement.aspect = 1.0;
    }
}

bool Node::nodeInit() {
    if (isTexture3dType()) {
        std::unique_ptr<nodes::Texture3dPlacement>& placement = extras().texture3d;
        if (!placement) placement = std::make_unique<nodes::Texture3dPlacement>();
        bindTexture3d();
    }
    const NodeInitFn init = entryPoints().init;
    return init ? init(this, &m_data) : true;
}

bool Node::nodePrep() {
    // A placement that Init set up is prepared even when one of its inputs was not found, so
    // that the missing one is named and the node fails instead of rendering unplaced.
    const bool texture3d = texture3dRecord() != nullptr;
    if (texture3d && !refreshTexture3dInputs()) return false;
    const NodePrepFn prep = entryPoints().prep;
    if (prep && !prep(this, m_data)) return false;
    if (texture3d) readTexture3dImage();
    return true;
}

// Runs per shading sample on every render thread: nothing here allocates, locks or logs.
bool Node::nodeEval(EvalCtx* ctx, void* out) {
    const NodeEvalFn eval = entryPoints().eval;
    if (!eval || !ctx || !out) return false;
    if (!texture3dActive() || texture3dRecord()->projectionCode == 0) return eval(ctx, out);
    return evalProjected(ctx, out, eval);
}

// A projected texture reads its projected pair through every UV set for the length of its Eval.
// The caller's UV pointer is kept here rather than in the context's one-level stash, so that a
// texture evaluated inside another's stash leaves that stash as it was; scratch sets the caller
// was reading come back too.
bool Node::evalProjected(EvalCtx* ctx, void* out, NodeEvalFn eval) {
    TextureCoords coords;
    textureCoords(coords, ctx, *texture3dRecord());
    const math::Vec2f uv(float(coords.finalPair.x), float(coords.finalPair.y));
    const math::Vec2f* callerUVs = ctx->uvs();
    math::Vec2f* scratch = ctx->scratchUVs();
    const bool onScratch = callerUVs == scratch;
    math::Vec2f kept[EvalCtx::kScratchUVCount];
    if (onScratch) std::copy_n(scratch, EvalCtx::kScratchUVCount, kept);
    // At least set 0: a context without sets would otherwise hand Eval stale scratch sets.
    const int count = std::clamp<int>(ctx->numUVs(), 1, EvalCtx::kScratchUVCount);
    std::fill_n(scratch, count, uv);
    ctx->useScratchUVs();
    const bool result = eval(ctx, out);
    ctx->setUVs(callerUVs);
    if (onScratch) std::copy_n(kept, EvalCtx::kScratchUVCount, scratch);
    return result;
}

bool Node::nodeModify(interfaces::ModifyFlags* flags, interfaces::INode* target) {
    const NodeModifyFn modify = entryPoints().modify;
    return modify && modify(this, flags, target);
}

bool Node::nodeChanged(interfaces::IInput* input) {
    const NodeChangedFn changed = entryPoints().changed;
    if (changed && input) changed(input);
    return true;
}

bool Node::nodeFree() {
    const NodeFreeFn free = entryPoints().free;
    return free ? free(this, &m_data) : true;
}

void Node::collectModifiedInputs() {
    if (!hasInput("modifiers", AttrType_Null)) return;
    const StringVector names = modifiedNames(*inputByName("modifiers"));
    if (names.empty()) return;
    for (uint64 i = 0; i < m_inputs.size(); ++i) {
        if (storedInput(i)->holdsNamed(names)) stashNamed(inputByIndex(i), names);
    }
}

}  // namespace qm::vessa_sdk::impl
