#pragma once

#include "corelib/ds_vector.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/api/interfaces/i_layout.h"
#include "sdk/values/enum_item.h"

namespace qm::vessa_sdk::impl {

// One entry of a node type's layout tree. An entry owns its children (one reference each), so
// releasing the root releases the whole tree. Built once while definitions are parsed.
class Layout : public RefCounted, public interfaces::ILayout {
public:
    // A new entry with one reference, owned by the caller. Every "[0]" of `path` becomes "[*]",
    // so an entry made for an array's first element stands for every element; an entry without
    // an English label reads as its name in title case.
    static Layout* create(LayoutType type, const String& name, const String& path,
                          TextsByLanguage labels, AttrType attrType, AttrType arrayType);
    // A root, "layout", with no reference yet: the node type's layout handle takes the first.
    static Layout* createRoot();
    // A copy would release the same children twice.
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    void incRef() override { RefCounted::incRef(); }
    void decRef() override { RefCounted::decRef(); }

    LayoutType type() const override { return m_type; }
    String name() const override { return m_name; }
    String path() const override { return m_path; }
    String label(const String& lang) const override;
    bool expand() const override { return m_expand; }
    AttrType attrType() const override { return m_attrType; }
    AttrType arrayType() const override { return m_arrayType; }
    uint64 layoutCount() const override { return m_entries.size(); }
    // Null for an index at or past layoutCount.
    interfaces::ILayout* layout(uint64 index) const override;
    bool isInvalid() const override { return m_type == LayoutType_Invalid; }
    bool isLayout() const override { return m_type == LayoutType_Layout; }
    bool isHeader() const override { return m_type == LayoutType_Header; }
    bool isInput() const override { return m_type == LayoutType_Input; }
    bool isObject() const override { return m_type == LayoutType_Object; }
    bool isObjectArray() const override { return m_type == LayoutType_ObjectArray; }
    bool isSeparator() const override { return m_type == LayoutType_Separator; }

    // Builders: each appends a new child and returns it; the reference stays with this entry.
    Layout* addHeader(const String& text, const TextsByLanguage& labels);
    // An entry for the input: an object, an object array or a plain input. Null, appending
    // nothing, for a null input or one without a description.
    Layout* addInput(interfaces::IInput* input);
    Layout* addSeparator();

    // Set by the layout parser on the entry it has just appended.
    void setExpand(bool expand) { m_expand = expand; }

private:
    // The definition image reads and rebuilds the built-in definitions field by field.
    friend struct DefsImageAccess;

    Layout() = default;
    ~Layout() override;

    // The entry of create, without any reference yet.
    static Layout* build(LayoutType type, const String& name, const String& path,
                         TextsByLanguage labels, AttrType attrType, AttrType arrayType);

    Layout* append(Layout* child);

    LayoutType m_type = LayoutType_Invalid;
    String m_name;
    String m_path;
    TextsByLanguage m_labels;
    bool m_expand = true;
    AttrType m_attrType = AttrType_Null;
    AttrType m_arrayType = AttrType_Null;
    ds::Vector<Layout*> m_entries;  // one reference each
};

}  // namespace qm::vessa_sdk::impl
