// What the definition image's writer reads and its reader sets of the model's objects beyond
// their public members: the image holds everything a definition holds, and the reader builds
// the objects as the parser leaves them, without the parser's checks and notifications. Internal
// to the image's writer and reader.
#pragma once

#include <memory>

#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/values/attr_info.h"
#include "sdk/values/layout.h"

namespace qm::vessa_sdk::impl {

struct DefsImageAccess {
    // ---- Definitions ----
    static bool hasTexts(const Node& node) { return node.m_texts != nullptr; }
    static const TextsByLanguage& labels(const Node& node) { return node.m_texts->labels; }
    static const TextsByLanguage& helps(const Node& node) { return node.m_texts->helps; }
    static const String& icon(const Node& node) { return node.m_texts->icon; }
    static void setTexts(Node& node, TextsByLanguage labels, TextsByLanguage helps, String icon) {
        auto* texts = new Node::Texts(std::move(labels), std::move(helps), std::move(icon));
        texts->incRef();
        if (node.m_texts) node.m_texts->decRef();
        node.m_texts = texts;
    }
    static bool dirty(const Node& node) { return node.m_dirty; }
    static void setDirty(Node& node, bool dirty) { node.m_dirty = dirty; }
    static void reserve(Node& node, uint64 inputs) { node.m_inputs.reserve(inputs); }
    // Quietly, while no other thread can see the node.
    static void appendInput(Node& node, Input* input) { node.m_inputs.push_back(input); }
    static void appendOutput(Node& node, Output* output) { node.m_outputs.push_back(output); }

    // ---- Inputs and outputs ----
    static const Value& value(const Input& input) { return input.m_value; }
    // Takes the value over whole; the input held nothing that needs releasing.
    static void setValue(Input& input, const Value& value) { input.m_value = value; }
    // The elements of `input` by index: a single one lives in the value itself
    // (value_elements.h), so there is no list to point at.
    struct Elements {
        const Input& input;
        Input* operator[](uint64 index) const { return input.element(index); }
    };
    static Elements elements(const Input& input) { return Elements{input}; }
    static uint64 elementCount(const Input& input) { return input.elementCount(); }
    // A Buffer output, or one of any other kind, built as Output::cloneFor builds one.
    static Output* makeOutput(Node* node, const String& name, AttrType type, DataType dataType) {
        auto* output = new Output(node, name, dataType);
        output->m_type = type;
        return output;
    }

    // ---- Descriptions ----
    static AttrType boundsKind(const AttrInfo& info) { return info.m_boundsKind; }
    static const Value* bounds(const AttrInfo& info, int which) {
        if (!info.m_bounds) return nullptr;
        const AttrInfo::Bounds& b = *info.m_bounds;
        const Value* all[] = {&b.min, &b.max, &b.softMin, &b.softMax};
        return all[which];
    }
    // Sets the four bounds from the values, which the description takes over.
    static void setBounds(AttrInfo& info, const Value (&values)[4]) {
        info.m_bounds.reset(new AttrInfo::Bounds{values[0], values[1], values[2], values[3]});
    }
    static const Value& defaultValue(const AttrInfo& info) { return info.m_defaultValue; }
    static const TextsByLanguage& helps(const AttrInfo& info) { return info.m_helps; }
    static TextsByLanguage& labelsToSet(AttrInfo& info) { return info.m_labels; }
    static TextsByLanguage& helpsToSet(AttrInfo& info) { return info.m_helps; }
    static StringVector& acceptedToSet(AttrInfo& info) { return info.m_accepted; }
    // The items as they are, without adding a list that waits for its first read.
    static const ds::Vector<EnumItem*>& storedItems(const AttrInfo& info) {
        return info.m_enumItems;
    }
    static AttrInfo::EnumItemsFn pendingItems(const AttrInfo& info) {
        return info.m_pendingItems.load(std::memory_order_acquire);
    }
    static void appendItem(AttrInfo& info, EnumItem* item) { info.m_enumItems.push_back(item); }

    // ---- Layouts ----
    static const TextsByLanguage& labels(const Layout& layout) { return layout.m_labels; }
    // An entry with those very fields, without a reference.
    static Layout* makeLayout(LayoutType type, const String& name, const String& path,
                              TextsByLanguage labels, bool expand, AttrType attrType,
                              AttrType arrayType) {
        auto* entry = new Layout();
        entry->m_type = type;
        entry->m_name = name;
        entry->m_path = path;
        entry->m_labels = std::move(labels);
        entry->m_expand = expand;
        entry->m_attrType = attrType;
        entry->m_arrayType = arrayType;
        return entry;
    }
    static void appendChild(Layout& parent, Layout* child) { parent.append(child); }
};

}  // namespace qm::vessa_sdk::impl
