#pragma once

#include "corelib/string.h"
#include "corelib/string_io.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/layout_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"

// The table rows of a node type's help section.
namespace qm::vessa_sdk::impl {

// What the finished help page shows where a definition's author wrote no help: a marked word in
// an input's help cell and a marked sentence for a type, styled by one class, so that readers
// and authors see at a glance what a node library leaves undocumented. These are the page's
// published texts, not unfinished work of ours. A help text that is itself that word, in any
// letter case, is an author's own mark and is shown the same way.
inline constexpr const char* kUndocumentedClass = "vessa-todo";
inline constexpr const char* kUndocumentedHelpWord = "TODO";
inline constexpr const char* kUndocumentedTypeSentence =
    "<strong class=vessa-todo>TODO:</strong> there is not yet help for this node.";

// The help cell of an input or output: escaped, line breaks kept, an undocumented one marked.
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
