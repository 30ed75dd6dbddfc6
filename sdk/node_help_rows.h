#pragma once

#include "corelib/string.h"
#include "corelib/string_io.h"
#include "sdk/input_handle.h"
#include "sdk/layout_handle.h"
#include "sdk/node_handle.h"
#include "sdk/output_handle.h"

// The table rows of a node type's help section.
namespace qm::vessa_sdk::impl {

// The help cell of an input or output: escaped, line breaks kept, a missing help marked TODO.
String htmlHelpCell(const String& help);
// The row of one input (nothing for names starting with "_"), its enum items with help, and
// with `recurse` the rows of its members.
void htmlHelpInputRow(StringIO& out, const vessa_sdk::Input& input, bool recurse, int depth);
String htmlHelpNestedInputRow(const vessa_sdk::Input& input, int depth);
String htmlHelpOutputRow(const vessa_sdk::Output& output);
// The rows of one layout entry whose input (when it has one) is `input`.
void htmlHelpLayoutRows(StringIO& out, const vessa_sdk::Node& type, const vessa_sdk::Input& input,
                        const vessa_sdk::Layout& entry, int depth);

}  // namespace qm::vessa_sdk::impl
