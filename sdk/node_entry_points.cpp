#include "sdk/node.h"

// The node library's side of a node. Entry points are bound from the library by the definition
// loader; the 3D-texture bindings of "texture3d" nodes come with the texture nodes.
namespace qm::vessa_sdk::impl {

interfaces::ILibInfo* Node::libInfo() const {
    return const_cast<interfaces::ILibInfo*>(m_library.impl());
}

String Node::libPath() const {
    return m_library ? m_library->libPath() : String();
}

String Node::libID() const {
    return m_library ? m_library->id() : String();
}

bool Node::nodeInit() {
    return m_init ? m_init(this, &m_data) : true;
}

bool Node::nodePrep() {
    return m_prep ? m_prep(this, m_data) : true;
}

bool Node::nodeEval(EvalCtx* ctx, void* out) {
    return m_eval && ctx && out && m_eval(ctx, out);
}

bool Node::nodeModify(interfaces::ModifyFlags* flags, interfaces::INode* target) {
    return m_modify && m_modify(this, flags, target);
}

bool Node::nodeChanged(interfaces::IInput* input) {
    if (m_changed && input) m_changed(input);
    return true;
}

bool Node::nodeFree() {
    return m_free ? m_free(this, &m_data) : true;
}

}  // namespace qm::vessa_sdk::impl
