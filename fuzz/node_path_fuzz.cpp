// Feeds arbitrary text to a node's input-path resolution, which scene files drive: the text may
// name the node by its name, its type or a base, and array positions past the end are appended.
// Any crash or sanitizer report is a bug; so is a found input outside the node, an array grown
// past the path limit, or an input, output or node left alive after the node is released.
#include <cstddef>
#include <cstdint>

#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"

namespace node_path_fuzz {

namespace impl = qm::vessa_sdk::impl;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
using vessa_fuzz::check;

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const qm::int64 nodes = impl_nodeInstanceCount();
    const qm::int64 inputs = impl_inputInstanceCount();
    {
        auto* node = new impl::Node(nullptr, "xform", "n");
        node->setBases(qm::StringVector{"transform"});
        node->createInput("x", AttrType_Real);
        node->createArray("list", AttrType_Int);
        auto* object = static_cast<impl::Input*>(node->createInput("obj", AttrType_Object));
        object->createArray("items", AttrType_Object);
        object->createInput("gain", AttrType_Real);
        node->createInput("link", AttrType_Node);

        const qm::String text = vessa_fuzz::fuzzText(data, size);
        for (qm::vessa_sdk::interfaces::IInput* found :
             {node->parseInputPath(text), node->findInput(text)}) {
            if (!found) continue;
            auto* input = static_cast<impl::Input*>(found);
            check(input->node() == node);
            check(input->path().startsWith("n.", false));
        }
        for (qm::uint64 i = 0; i < node->inputCount(); ++i)
            check(node->input(i)->isArray(AttrType_Null) == false ||
                  static_cast<impl::Input*>(node->input(i))->inputCount() <=
                      impl::kMaxElementsAppendedByPath);
        node->decRef();
    }
    check(impl_nodeInstanceCount() == nodes);
    check(impl_inputInstanceCount() == inputs);
    return 0;
}

}  // namespace node_path_fuzz

VESSA_FUZZ_TARGET(node_path_fuzz, node_path_fuzz::initialize, node_path_fuzz::run);
