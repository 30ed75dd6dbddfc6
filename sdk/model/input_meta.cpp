#include "sdk/model/input.h"
#include "sdk/model/node.h"

// The meta inputs of an input: bookkeeping members of an Object under the node's "_meta" input,
// one per input that has any, keyed by the input's path without the node's name.
namespace qm::vessa_sdk::impl {

namespace {

bool isAsciiAlphanumeric(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One key per path: a simple C identifier without "__" stays itself; any other text becomes "__"
// followed by the text with "_" and every byte outside [A-Za-z0-9] written as "_" and two hex
// digits. Kept keys never start with "__", so the two forms never meet and "a.b", "a_b",
// "list[2]" and "list_2_" all get their own records.
String metaKey(const String& path) {
    const String key = path.fromFirst('.');
    if (key.isSimpleCID() && !key.contains("__")) return key;
    String escaped = "__";
    for (const char* p = key.buf(); *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (isAsciiAlphanumeric(c))
            escaped += static_cast<char>(c);
        else
            escaped << "_" << String::toHex(c);
    }
    return escaped;
}

}  // namespace

interfaces::IInput* Input::meta(const String& name, AttrType type) {
    if (!m_node) return nullptr;
    auto* area = static_cast<Input*>(m_node->meta());
    if (!area) return nullptr;
    auto* perInput = static_cast<Input*>(area->createInput(metaKey(path()), AttrType_Object));
    if (perInput && !name.isEmpty() && type != AttrType_Null)
        return perInput->createInput(name, type);
    return perInput;
}

Input* Input::findMeta(const String& name, AttrType type) const {
    if (!m_node) return nullptr;
    Input* area = m_node->findMeta();
    if (!area) return nullptr;
    const String key = metaKey(path());
    if (!area->hasInput(key, AttrType_Object)) return nullptr;
    auto* perInput = static_cast<Input*>(area->lookupChild(key, false));
    if (!name.isEmpty() && type != AttrType_Null && perInput->hasInput(name, AttrType_Null))
        return static_cast<Input*>(perInput->lookupChild(name, false));
    return perInput;
}

}  // namespace qm::vessa_sdk::impl
