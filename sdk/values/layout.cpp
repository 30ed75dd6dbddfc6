/*
 * Creates layout entries, links them into a tree and looks up their labels and children. Entries
 * are made in one place with no reference; those meant as children take one before they are
 * appended, while a root is handed out without any. Appending stores the pointer along with that
 * reference, and the parent's destructor gives it back, so release runs from the root downwards.
 */
#include "sdk/values/layout.h"

#include "corelib/os/locale.h"
#include "sdk/values/attr_info.h"
#include "sdk/api/interfaces/i_attr.h"
#include "sdk/api/interfaces/i_input.h"

namespace qm::vessa_sdk::impl {

namespace {

// The root's name; its English label reads "Layout".
const char* const kRootName = "layout";

}  // namespace

Layout* Layout::build(LayoutType type, const String& name, const String& path,
                      TextsByLanguage labels, AttrType attrType, AttrType arrayType) {
    auto* entry = new Layout();
    entry->m_type = type;
    entry->m_name = name;
    entry->m_path = path.replace("[0]", "[*]");
    entry->m_labels = std::move(labels);
    entry->m_attrType = attrType;
    entry->m_arrayType = arrayType;
    // An empty English text counts as missing: "colorMode" then reads "Color Mode". A separator
    // has no name, so its label stays empty.
    const auto* english = entry->m_labels.find("en");
    if (!english || english->value.isEmpty()) entry->m_labels.set("en", name.titleCased(true));
    return entry;
}

Layout* Layout::create(LayoutType type, const String& name, const String& path,
                       TextsByLanguage labels, AttrType attrType, AttrType arrayType) {
    Layout* entry = build(type, name, path, std::move(labels), attrType, arrayType);
    entry->incRef();
    return entry;
}

// Handed over without a reference: the node type's layout handle takes the only one.
Layout* Layout::createRoot() {
    return build(LayoutType_Layout, kRootName, String(), TextsByLanguage(), AttrType_Null,
                 AttrType_Null);
}

Layout::~Layout() {
    // A child that someone else still references outlives its parent, which is why this is not a
    // delete.
    for (Layout* entry : m_entries) entry->decRef();
}

String Layout::label(const String& lang) const {
    return os::localizedItem(m_labels, lang);
}

interfaces::ILayout* Layout::layout(uint64 index) const {
    return index < m_entries.size() ? m_entries[index] : nullptr;
}

// Takes over the reference that create made. Another incRef here would keep the child from ever
// being freed.
Layout* Layout::append(Layout* child) {
    m_entries.push_back(child);
    return child;
}

Layout* Layout::addHeader(const String& text, const TextsByLanguage& labels) {
    return append(create(LayoutType_Header, text, String(), labels, AttrType_Null, AttrType_Null));
}

Layout* Layout::addInput(interfaces::IInput* input) {
    // Name, path and description belong to the input's IAttr side.
    auto* attr = dynamic_cast<interfaces::IAttr*>(input);
    // dynamic_cast turns a null input into null, so this test covers that case as well.
    if (!attr || !attr->attrInfo()) return nullptr;
    const LayoutType type = input->isObject()        ? LayoutType_Object
                            : input->isObjectArray() ? LayoutType_ObjectArray
                                                     : LayoutType_Input;
    // This cast is unchecked: the description of an input passed here must really be an AttrInfo.
    const auto* info = static_cast<const AttrInfo*>(attr->attrInfo());
    return append(
        create(type, attr->name(), attr->path(), info->labels(), attr->type(), input->arrayType()));
}

Layout* Layout::addSeparator() {
    return append(create(LayoutType_Separator, String(), String(), TextsByLanguage(), AttrType_Null,
                         AttrType_Null));
}

}  // namespace qm::vessa_sdk::impl
