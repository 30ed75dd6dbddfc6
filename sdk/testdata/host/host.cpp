// A host's first steps with the SDK: handles and their vectors, through the installed headers
// and the shared library alone. Prints each failed check and exits non-zero on any.
#include <cstddef>
#include <cstdio>

#include "sdk/enum_item_handle.h"
#include "sdk/handle_vectors.h"
#include "sdk/input_handle.h"
#include "sdk/layout_handle.h"
#include "sdk/lib_info_handle.h"
#include "sdk/node_handle.h"
#include "sdk/output_handle.h"
#include "sdk/path_handle.h"
#include "sdk/scene_handle.h"

static_assert(__cplusplus >= 202002L, "the package target brings C++20");

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (ok) return;
    std::printf("failed: %s\n", what);
    ++failures;
}

}  // namespace

int main() {
    using namespace qm::vessa_sdk;

    const Path path;
    check(path.visible() && path.nodes().empty() && path.root().isNull(), "orphan path");
    const Layout layout;
    check(layout.expand() && layout.type() == LayoutType_Invalid && layout.layouts().empty(),
          "orphan layout");
    LibInfo library;
    check(!library.load("missing.vnf") && library.summary(Scene()).isEmpty(), "orphan library");
    const EnumItem item;
    check(item.index() == -1 && item.realValue() == -1.0, "orphan enum item");

    NodeVector nodes(3, Node());
    check(nodes.size() == 3 && nodes.find(Node()) == 0, "node vector of three orphans");
    const NodeVector shared = nodes;
    const NodeVector copied = nodes.dup();
    nodes.push_back(Node());
    check(shared.size() == 4 && copied.size() == 3, "shared and duplicated vectors");
    check(nodes[100].isNull() && nodes.extract(100).isNull() && nodes.size() == 4,
          "reads past the size");

    InputVector inputs{Input(), Input()};
    OutputVector outputs;
    outputs << Output() << Output();
    PathVector paths;
    paths.resize(2);
    LayoutVector layouts;
    layouts.reserve(5);
    EnumItemVector items;
    items.insert(9, EnumItem());
    check(inputs.size() == 2 && outputs.size() == 2 && paths.size() == 2 &&
              layouts.capacity() == 5 && items.size() == 1,
          "the other vectors");

    Node node;
    check(node.inputs().empty() && node.indexIn(Node()) == -1 && !node.svgIcon(false).isEmpty() &&
              node.svgIcon(true).isEmpty() && node.pointCloud(1.0, -1).ptr == nullptr,
          "orphan node");
    Input input;
    input = 0;
    input = std::size_t{1};
    input = "text";
    check(!input.set(2.5) && input.asQuat(true, nullptr).w == 1.0 && input.typeString() == "Null" &&
              input.help("en") == "(no help available)" && input.precision() == 3 &&
              input.step() == 1.0 && !input.connect(Output()),
          "orphan input");
    const Output output;
    check(output.sample(qm::math::Vec2(0.5, 0.5)).a == 1.0 && output.asMat4(nullptr).m[15] == 1.0 &&
              output.inputs().empty() && Output::instanceCount() >= 0,
          "orphan output");

    if (failures == 0) std::printf("host: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
