#include "corelib/log.h"
#include "sdk/api/interfaces/i_layout.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"

// A copy of a node for a scene: a node made from its type's definition, or a copy of a node.
// The copy shares the definition's descriptions, texts, layout, library and entry points, owns
// new inputs and outputs, and gets its own data record from Init.
namespace qm::vessa_sdk::impl {

Node* Node::cloneInto(SceneReactions* scene, const String& name) const {
    auto* copy = new Node();
    copy->m_scene = scene;
    copy->m_name = name;
    copy->m_type = m_type;
    copy->m_bases = m_bases;
    copy->m_abstract = m_abstract;
    copy->m_internal = m_internal;
    copy->m_texts = m_texts;
    copy->m_dirty = m_dirty;
    copy->m_serializing = m_serializing;
    copy->m_modifiersActive = m_modifiersActive;
    copy->m_entryPoints = m_entryPoints;
    if (m_pointCloud) copy->m_pointCloud = std::make_unique<PointCloudCache>(*m_pointCloud);
    copy->setLayout(m_layout);

    // Built quietly: nobody hears of the new inputs, connections and node references.
    copy->m_quiet = true;
    for (const Input* input : m_inputs)
        copy->m_inputs.push_back(Input::clone(*input, copy, nullptr));
    for (Input* input : copy->m_inputs) input->relinkNodeRefs();
    for (const Output* output : m_outputs)
        copy->m_outputs.push_back(Output::cloneFor(*output, copy));
    copy->nodeInit();
    copy->m_quiet = m_quiet;
    return copy;
}

}  // namespace qm::vessa_sdk::impl
