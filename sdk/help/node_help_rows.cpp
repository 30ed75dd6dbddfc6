/*
 * Turns the inputs, outputs and layout entries of a node type into HTML table rows.
 * htmlHelpLayoutRows picks the writer for an entry, and the header and object writers call it
 * again for the entries nested in them, so a layout is walked depth first. Without a layout to
 * follow, memberRows and htmlHelpNestedInputRow call one another to list members. The nesting
 * depth is handed down as a parameter, and no state is kept between calls.
 */
#include "sdk/help/node_help_rows.h"

#include "sdk/help/node_help.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "corelib/log.h"
#include "sdk/api/enum_item_handle.h"

namespace qm::vessa_sdk::impl {

namespace {

constexpr const char* kInputRow =
    "<tr><td class=vessa-td-name><div style='padding-left:[INDENT]em'>[LABEL]<br "
    "/><span>([NAME])</span></div></td><td class=vessa-td-info>[HELP]</td><td "
    "class=vessa-td-type>[TYPE]</td><td class=vessa-td-def "
    "title=\"[DEF]\">[DEF]</td></tr>";

// An output has no default; the cell's title is plain text, as browsers show it.
constexpr const char* kOutputRow =
    "<tr><td class=vessa-td-name><div>[LABEL]<br /><span>([NAME])</span></div></td><td "
    "class=vessa-td-info>[HELP]</td><td class=vessa-td-type>[TYPE]</td><td "
    "class=vessa-td-def title=\"n/a\"><span class=vessa-italic>n/a</span></td></tr>";

constexpr const char* kEnumItemRow =
    "<tr class=vessa-tr-enum-row><td class=vessa-td-enum-name><div "
    "style='padding-left:[INDENT]em'>[LABEL]</div></td><td "
    "class=vessa-td-enum-info>[HELP]</td><td class=vessa-td-enum-value "
    "title=\"[VALUE]\">value = &quot;[VALUE]&quot;</td></tr>";

struct Field {
    const char* placeholder;
    // Inserted unchanged, so text from a definition must be escaped before it is put here.
    String text;
};

// The template with each placeholder replaced by its field's text, in one pass over the
// template: an inserted text is never searched again, so a definition's own text that looks
// like a placeholder shows as written.
String filled(const char* pattern, std::initializer_list<Field> fields) {
    std::string out;
    // With the label "Gain [HELP]", reaching [LABEL] appends that whole text and moves on seven
    // characters in the template, so the bracketed word now in the output is not looked at again.
    for (const char* at = pattern; *at;) {
        const Field* match = nullptr;
        for (const Field& field : fields)
            if (std::strncmp(at, field.placeholder, std::strlen(field.placeholder)) == 0) {
                match = &field;
                break;
            }
        if (!match) {
            out += *at++;
            continue;
        }
        out.append(match->text.buf(), match->text.len());
        at += std::strlen(match->placeholder);
    }
    return String(out.data(), out.size());
}

// The format prints six decimals: depth 1 gives 1.500000 and depth 2 gives 3.000000, and the tests
// look for exactly these texts.
String indent(int depth) {
    return String::format("%f", depth * 1.5);
}

// The row of an input without its enum items. An object array describes itself through its
// first element, which also stands in for it when the members are listed.
String inputRowText(const Input& input, int depth, Input& described) {
    // Must be set before the help is read: an object array's help comes from its first element,
    // while label, name, type and default come from the array itself.
    described = input.isObjectArray() ? input.input(uint64(0)) : input;
    const String help = htmlHelpCell(described.help("auto"));
    return filled(kInputRow, {{"[INDENT]", indent(depth)},
                              {"[LABEL]", htmlEscape(input.label("auto"))},
                              {"[NAME]", htmlEscape(input.name())},
                              {"[HELP]", help},
                              {"[TYPE]", htmlEscape(input.typeString().toLower(true))},
                              {"[DEF]", htmlEscape(input.defaultToString())}});
}

bool hasMembers(const Input& input) {
    return (input.isObject() || input.isObjectArray()) && input.inputCount() > 0;
}

// The depth is that of the members themselves; the callers have already added the level.
String memberRows(const Input& described, int depth) {
    String rows;
    for (uint64 i = 0; i < described.inputCount(); ++i)
        rows = rows + htmlHelpNestedInputRow(described.input(i), depth);
    return rows;
}

String enumItemRows(const Input& input, int depth) {
    String rows;
    for (uint64 i = 0; i < input.enumItemCount(); ++i) {
        const EnumItem item = input.enumItem(i);
        const String help = item.help("auto");
        if (help.isEmpty()) continue;
        rows = rows + filled(kEnumItemRow, {{"[INDENT]", indent(depth)},
                                            {"[LABEL]", htmlEscape(item.label("auto"))},
                                            {"[HELP]", htmlEscape(help)},
                                            {"[VALUE]", htmlEscape(item.strValue())}});
    }
    return rows;
}

// Entries under a header keep the header's depth, and their inputs are looked up by path from the
// node type, whereas writeObjectRows looks them up by name in the object.
void writeHeaderRows(StringIO& out, const Node& type, const Layout& header, int depth) {
    out << "<tr>\n<th class=vessa-layout-header colspan=4>" << htmlEscape(header.label("auto"))
        << "</th>\n</tr>\n";
    for (uint64 i = 0; i < header.layoutCount(); ++i) {
        const Layout child = header.layout(i);
        if (child.isSeparator()) continue;
        htmlHelpLayoutRows(out, type, type.parseInputPath(child.path()), child, depth);
    }
}

// An object's row, then the rows of the members its layout lists, one level deeper.
void writeObjectRows(StringIO& out, const Node& type, const Input& input, const Layout& entry,
                     int depth) {
    // Recursion is off because the loop below writes the members; with it on they would appear
    // twice.
    htmlHelpInputRow(out, input, false, depth);
    const Input object = entry.isObjectArray() ? input.input(uint64(0)) : input;
    for (uint64 i = 0; i < entry.layoutCount(); ++i) {
        const Layout child = entry.layout(i);
        if (child.isSeparator()) continue;
        htmlHelpLayoutRows(out, type, object.input(child.name()), child, depth + 1);
    }
}

}  // namespace

String htmlHelpCell(const String& help) {
    // Escaping comes first; done after the replacement, it would turn the inserted line-break tag
    // into visible text.
    const String text =
        htmlEscape(help.isEmpty() ? String(kUndocumentedHelpWord) : help).replace("\n", "<br />");
    if (text.compareNoCase(kUndocumentedHelpWord) == 0)
        return String::format("<span class=%s>%s</span>", kUndocumentedClass, text.buf());
    return text;
}

void htmlHelpInputRow(StringIO& out, const Input& input, bool recurse, int depth) {
    if (input.name().startsWith("_")) return;
    Input described;
    String row = inputRowText(input, depth, described) + enumItemRows(input, depth + 1);
    if (recurse && hasMembers(input)) row = row + memberRows(described, depth + 1);
    out << row;
}

// Adds the rows of the members below the input, one level deeper at a time. Unlike
// htmlHelpInputRow, it does not test the name for an underscore and adds no enum rows.
String htmlHelpNestedInputRow(const Input& input, int depth) {
    Input described;
    String row = inputRowText(input, depth, described);
    if (hasMembers(input)) row = row + memberRows(described, depth + 1);
    return row;
}

String htmlHelpOutputRow(const Output& output) {
    return filled(kOutputRow, {{"[LABEL]", htmlEscape(output.label("auto"))},
                               {"[NAME]", htmlEscape(output.name())},
                               {"[HELP]", htmlHelpCell(output.help("auto"))},
                               {"[TYPE]", htmlEscape(output.typeString().toLower(true))}});
}

// The input is not used for headers and separators; a header finds the inputs of its entries
// itself.
void htmlHelpLayoutRows(StringIO& out, const Node& type, const Input& input, const Layout& entry,
                        int depth) {
    switch (entry.type()) {
        case LayoutType_Header:
            writeHeaderRows(out, type, entry, depth);
            return;
        case LayoutType_Input:
            htmlHelpInputRow(out, input, false, depth);
            return;
        case LayoutType_Object:
        case LayoutType_ObjectArray:
            writeObjectRows(out, type, input, entry, depth);
            return;
        case LayoutType_Separator:
            return;
        // A default-constructed Layout ends up here. The log is the only trace, since nothing is
        // written to the output.
        default:
            logError("Invalid layout type.");
            return;
    }
}

}  // namespace qm::vessa_sdk::impl
