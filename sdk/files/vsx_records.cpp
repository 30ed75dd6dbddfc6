/*
 * Copies types, names and paths out of live nodes and inputs into the records, so that a record
 * needs its source only while it is constructed. The constructors taking an input first look for
 * its IAttr side and leave the fields at their defaults when there is none. Assign paths pass
 * through vsxAssignPath, which the scene writer also calls directly with a buffer of its own.
 */
#include "sdk/files/vsx_records.h"

#include "corelib/string_impl.h"
#include "corelib/time_stamp.h"
#include "sdk/api/interfaces/i_attr.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/api/interfaces/i_output.h"

namespace qm::vessa_sdk::impl {

namespace {

// Inputs and outputs name and type themselves through their second interface.
template <class Attr>
const interfaces::IAttr* attrOf(const Attr* attr) {
    // A null pointer casts to null, so callers test only the result.
    return dynamic_cast<const interfaces::IAttr*>(attr);
}

String pathOf(const interfaces::IInput* input) {
    const interfaces::IAttr* attr = attrOf(input);
    return attr ? attr->path() : String();
}

}  // namespace

VsxFileHeader::VsxFileHeader() : time(sys::Time::strftime(sys::Time::Fmt_Iso8601, true)) {}

VsxCreateCommand::VsxCreateCommand(const interfaces::INode* node) {
    if (!node) return;
    nodeType = node->type();
    nodeName = node->id();
}

VsxRemoveCommand::VsxRemoveCommand(const interfaces::INode* node) {
    if (node) nodeName = node->id();
}

VsxAssignCommand::VsxAssignCommand(const interfaces::IInput* input) {
    if (const interfaces::IAttr* attr = attrOf(input))
        *this = VsxAssignCommand(attr->type(), attr->path(), input->isArrayElement(AttrType_Node));
}

VsxAssignCommand::VsxAssignCommand(AttrType type, const String& path, bool nodeArrayElement)
    : valueType(type), inputPath(path) {
    std::string room;
    if (nodeArrayElement)
        inputPath = qm::impl::fromBytes(vsxAssignPath({path.buf(), path.len()}, true, room));
}

std::string_view vsxAssignPath(std::string_view path, bool nodeArrayElement, std::string& room) {
    // The returned view points into `path` or `room` and is valid only as long as that text stays
    // unchanged.
    if (!nodeArrayElement) return path;
    // Node references are written once for the whole array, whatever the element: the path up
    // to its last '[' (none without one), then "*]".
    const size_t bracket = path.rfind('[');
    // "h.layers[1].refs[0]" becomes "h.layers[1].refs[*]": only the last index is replaced, outer
    // ones stay.
    room.assign(path.substr(0, bracket == std::string_view::npos ? 0 : bracket + 1));
    room += "*]";
    return room;
}

VsxConnectCommand::VsxConnectCommand(const interfaces::IInput* input)
    : VsxConnectCommand(input, pathOf(input)) {}

// The caller's path is taken as given, since the writer may pass an input shared by several nodes,
// whose own path need not name the node being written.
VsxConnectCommand::VsxConnectCommand(const interfaces::IInput* input, const String& path) {
    const interfaces::IAttr* attr = attrOf(input);
    if (!attr) return;
    inputPath = path;
    if (const interfaces::IAttr* output = attrOf(input->output())) outputPath = output->path();
}

}  // namespace qm::vessa_sdk::impl
