// A node's help page is the help layer's work; the node model only names the operation.
#include "sdk/help/node_help.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk::impl {

String Node::htmlHelp(bool standalone, const String& /*lang*/) const {
    return nodeHtmlHelp(const_cast<Node*>(this), standalone);
}

}  // namespace qm::vessa_sdk::impl
