#include "sdk/model/input.h"
#include "sdk/values/attr_info.h"

// What an input holds besides its value lives in its attribute description: readers fall back
// to the description of the array the input is an element of; writers give the input a
// description of its own first.
namespace qm::vessa_sdk::impl {

interfaces::IAttrInfo* Input::readableInfo() const {
    if (m_info) return m_info;
    if (m_parent && m_parent->m_value.tag == AttrType_Array) return m_parent->m_info;
    return nullptr;
}

interfaces::IAttrInfo* Input::ownInfo(AttrType kind) {
    return AttrInfo::own(m_info, kind);
}

AttrInfo* Input::mutableInfo() {
    return AttrInfo::detachIfShared(m_info);
}

// An ad hoc (Null) input gets a description of the block's kind.
#define VESSA_SDK_ATTR_INFO_READ(block, Block, Word, Type)  \
    bool Input::block##As##Word(Type& out) const {          \
        out = typedDefault<Type>();                         \
        const interfaces::IAttrInfo* info = readableInfo(); \
        return info && info->block##As##Word(out);          \
    }
#define VESSA_SDK_ATTR_INFO_WRITE(block, Block, Word, Type)                                 \
    bool Input::set##Block##Word(Type value) {                                              \
        const AttrType kind = m_value.tag == AttrType_Null ? AttrType_##Word : m_value.tag; \
        return ownInfo(kind)->set##Block##Word(value);                                      \
    }
VESSA_SDK_ATTR_INFO_BLOCKS
#undef VESSA_SDK_ATTR_INFO_READ
#undef VESSA_SDK_ATTR_INFO_WRITE

bool Input::setAttrInfo(interfaces::IAttrInfo* info) {
    if (info) info->incRef();
    if (m_info) m_info->decRef();
    m_info = info;
    return true;
}

// The text and accepted-type writers keep the input's own kind, Null included.
bool Input::setAccepted(const StringVector& nodeTypes) {
    return ownInfo(m_value.tag)->setAccepted(nodeTypes);
}

bool Input::setLabel(const String& text, const String& lang) {
    return ownInfo(m_value.tag)->setLabel(text, lang);
}

bool Input::setHelp(const String& text, const String& lang) {
    return ownInfo(m_value.tag)->setHelp(text, lang);
}

}  // namespace qm::vessa_sdk::impl
