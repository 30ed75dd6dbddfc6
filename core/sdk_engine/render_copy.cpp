#include "core/sdk_engine/render_copy.h"

namespace qm::vessa_sdk::impl {

Node findRenderCopyNode(Scene renderCopy, const Node& node) {
    if (renderCopy.isNull() || node.isNull()) return Node();
    return renderCopy.findNode(node.id());
}

Input findRenderCopyInput(Scene renderCopy, const Input& input) {
    const Node twin = findRenderCopyNode(renderCopy, input.node());
    return twin.isNull() ? Input() : twin.parseInputPath(input.path());
}

Output findRenderCopyOutput(Scene renderCopy, const Output& output) {
    const Node twin = findRenderCopyNode(renderCopy, output.node());
    return twin.isNull() ? Output() : twin.findOutput(output.path());
}

void copyInputValue(const Input& from, Input to) {
    if (from.isNull() || to.isNull() || from.type() != to.type()) return;
    const Scene renderCopy = to.node().scene(true);
    switch (from.type()) {
        case AttrType_Node:
            // A host node in the render copy would tie the copy to the host's scene.
            to.setNode(findRenderCopyNode(renderCopy, from.asNode(false, nullptr)));
            break;
        case AttrType_Array:
            for (uint64 k = 0; k < from.inputCount(); ++k) {
                while (to.inputCount() <= k)
                    if (to.appendElement().isNull()) return;
                copyInputValue(from.input(k), to.input(k));
            }
            break;
        case AttrType_Object:
            for (uint64 k = 0; k < from.inputCount(); ++k) {
                const Input member = from.input(k);
                if (to.hasInput(member.name(), member.type())) copyInputValue(member, to.input(k));
            }
            break;
        default:
            to.set(from);
            break;
    }
    if (!from.connected()) return;
    const Output source = findRenderCopyOutput(renderCopy, from.output());
    if (!source.isNull()) to.connect(source);
}

}  // namespace qm::vessa_sdk::impl
