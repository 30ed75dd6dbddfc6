/*
 * Writes the HTML help of one node type into a string stream, in page order: header with icon and
 * bases, help paragraph, inputs, outputs. The inputs follow the type's layout if it has one and
 * the plain input list otherwise. Labels, type names and help texts are escaped at the point where
 * they are joined to the markup, so a new piece of text written here needs the same step.
 */
#include "sdk/help/node_help.h"

#include "sdk/help/node_help_page.h"
#include "sdk/help/node_help_rows.h"

namespace qm::vessa_sdk::impl {

namespace {

// A type whose help is still the generic "Node is ..." text inherited from "node" is undocumented.
String helpParagraph(const Node& node) {
    const String help = node.help("auto");
    // The type "node" is exempt because there the generic text is its own help, not an inherited
    // one.
    if (help.startsWith("Node is") && node.type() != "node") return kUndocumentedTypeSentence;
    // Escaping comes before the line breaks are put in; the other way round, the "<br />" tags
    // would be escaped and shown as text.
    return htmlEscape(help).replace("\n", "<br />");
}

void writeSectionHead(StringIO& out, const Node& node) {
    // Serves as the section's id, which the side-bar links name, and as the name shown in
    // parentheses.
    const String type = htmlEscape(node.type());
    out << "<div class=vessa-node-header id=" << type << ">\n"
        << htmlHelpIcon(node) << "\n<div class=vessa-node-info>";
    if (node.isAbstract()) out << "[<span class=vessa-abstract>abstract</span>]";
    if (node.isInternal()) out << "[<span class=vessa-internal>internal</span>]";
    out << "[" << htmlEscape(node.bases().join(", ")) << "]</div>\n"
        << "<div class='vessa-node-label'>" << htmlEscape(node.type().titleCased(true))
        << "</div><br />\n<div class=vessa-node-name>(" << type << ")</div>\n</div>\n";
}

// The inputs as the type's layout arranges them: plain entries under one heading with the
// type's label, then every header group. The first entry, the name, is not listed.
void writeLayoutTable(StringIO& out, const Node& node, const Layout& root) {
    // Two lists keep the layout's order within each kind while moving the header groups behind the
    // plain entries.
    LayoutVector others;
    LayoutVector headers;
    for (uint64 i = 1; i < root.layoutCount(); ++i) {
        const Layout entry = root.layout(i);
        (entry.isHeader() ? headers : others).push_back(entry);
    }
    out << "<table>\n";
    if (!others.empty()) {
        out << "<tr>\n<th class=vessa-layout-header colspan=2>" << htmlEscape(node.label("auto"))
            << "</th>\n<th class=vessa-layout-header-type>Type</th>\n"
               "<th class=vessa-layout-header-def>Default</th>\n</tr>\n";
        for (const Layout& entry : others) {
            // The loop above skips only the entry at index 0, so a name placed elsewhere is caught
            // here.
            if (entry.isSeparator() || entry.name() == "name") continue;
            htmlHelpLayoutRows(out, node, node.parseInputPath(entry.path()), entry, 0);
        }
    }
    for (const Layout& entry : headers)
        htmlHelpLayoutRows(out, node, node.parseInputPath(entry.path()), entry, 0);
    out << "</table>\n";
}

void writePlainInputTable(StringIO& out, const Node& node) {
    out << "<table>\n<tr><th class=vessa-th-name>Input</th><th class=vessa-th-info>Info</th>"
           "<th class=vessa-th-type>Type</th><th class=vessa-th-def>Default</th></tr>\n";
    for (const Input& input : node.inputs()) htmlHelpInputRow(out, input, true, 0);
    out << "</table>\n";
}

void writeOutputTable(StringIO& out, const Node& node) {
    out << "<table>\n<tr>\n<th class=vessa-layout-header colspan=2>Outputs</th>\n"
           "<th class=vessa-layout-header-type>Type</th>\n</tr>\n";
    for (const Output& output : node.outputs()) out << htmlHelpOutputRow(output) << "\n";
    out << "</table>\n";
}

}  // namespace

String htmlEscape(const String& text) {
    // The ampersand must go first: "<" becomes "&lt;", and a later pass over "&" would turn that
    // into "&amp;lt;".
    return text.replace("&", "&amp;")
        .replace("<", "&lt;")
        .replace(">", "&gt;")
        .replace("\t", "&nbsp;")
        .replace("\"", "&quot;");
}

// Without standalone the result is a fragment to be joined into a page that already has its style
// sheet and open body.
String nodeHtmlHelp(interfaces::INode* type, bool standalone) {
    const Node node(type);
    StringIO out;
    if (standalone) out << htmlHelpDocumentStart(node.label("auto"));
    writeSectionHead(out, node);
    out << "<p class=vessa-node-help>" << helpParagraph(node) << "</p>\n";
    const Layout layout = node.layout();
    // A single layout entry is enough to choose the layout table. A type with neither layout nor
    // inputs gets no input table.
    if (layout.layoutCount() > 0)
        writeLayoutTable(out, node, layout);
    else if (node.inputCount() > 0)
        writePlainInputTable(out, node);
    if (!node.outputs().empty()) writeOutputTable(out, node);
    // Closes the two elements that htmlHelpDocumentStart left open.
    if (standalone) out << "</body></html>";
    return out.str();
}

}  // namespace qm::vessa_sdk::impl
