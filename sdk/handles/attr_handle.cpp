/*
 * Answers questions about an attribute for both the input and the output handle. Each method turns
 * the handle's pointer into its IAttr side through attrOf, where the pointer type selects the
 * overload, and forwards the call. When no attribute comes back, the method returns a fixed
 * fallback, so an orphan handle can be asked without a null check by the caller. The template
 * bodies live in this source and are instantiated at its end for the two interfaces.
 */
#include "sdk/api/attr_handle.h"

#include <type_traits>

#include "corelib/log.h"
#include "sdk/api/interfaces/i_attr.h"
#include "sdk/api/node_handle.h"
#include "sdk/handles/interface_of.h"
#include "sdk/model/input.h"
#include "sdk/model/output.h"

namespace qm::vessa_sdk {

namespace {

// The attribute side of an input or output; null for an orphan.
interfaces::IAttr* attrOf(interfaces::IInput* input) {
    return interfaceOf<impl::Input, interfaces::IAttr>(input);
}
interfaces::IAttr* attrOf(interfaces::IOutput* output) {
    return interfaceOf<impl::Output, interfaces::IAttr>(output);
}

}  // namespace

template <class Interface>
String AttrHandle<Interface>::name() const {
    const auto* attr = attrOf(this->m_impl);
    return attr ? attr->name() : String();
}

template <class Interface>
AttrType AttrHandle<Interface>::type() const {
    const auto* attr = attrOf(this->m_impl);
    return attr ? attr->type() : AttrType_Null;
}

template <class Interface>
String AttrHandle<Interface>::typeString() const {
    const auto* attr = attrOf(this->m_impl);
    // The fallback is the name of AttrType_Null, so on an orphan this text agrees with type().
    return attr ? attr->typeString() : String(attrTypeName(AttrType_Null));
}

template <class Interface>
String AttrHandle<Interface>::desc() const {
    const auto* attr = attrOf(this->m_impl);
    return attr ? attr->desc() : String();
}

template <class Interface>
Node AttrHandle<Interface>::node() const {
    const auto* attr = attrOf(this->m_impl);
    return attr ? Node(attr->node()) : Node();
}

template <class Interface>
String AttrHandle<Interface>::path() const {
    const auto* attr = attrOf(this->m_impl);
    return attr ? attr->path() : String();
}

// The one method that speaks on an orphan: a caller that asks where nothing sits has a bug.
template <class Interface>
uint64 AttrHandle<Interface>::index() const {
    if (const auto* attr = attrOf(this->m_impl)) return attr->index();
    // Zero can also be a real position, so the return value alone doesn't reveal an orphan; the
    // log line does.
    logError("index() called on orphan %s, returning 0",
             std::is_same_v<Interface, interfaces::IInput> ? "Input" : "Output");
    return 0;
}

// Only Buffer has a probe. Pasting the word onto the probe name gives two macro arguments for
// Buffer and one plain unexpanded name for any other word, and VESSA_SDK_WORD_CHOICE picks between
// the two definitions below by that difference.
#define VESSA_SDK_ATTR_HANDLE_IS_PROBE_Buffer ~, 1
#define VESSA_SDK_ATTR_HANDLE_IS(Word, Type)                                                  \
    VESSA_SDK_WORD_CHOICE(                                                                    \
        VESSA_SDK_ATTR_HANDLE_IS_PROBE_##Word,                                                \
        template <class Interface> bool AttrHandle<Interface>::is##Word() const {             \
            const auto* attr = attrOf(this->m_impl);                                          \
            return attr && attr->is##Word();                                                  \
        },                                                                                    \
        template <class Interface> bool AttrHandle<Interface>::is##Word(DataType elementType) \
            const {                                                                           \
                const auto* attr = attrOf(this->m_impl);                                      \
                return attr && attr->is##Word(elementType);                                   \
            })
// The pasted probe name is looked up during this expansion, so the probe has to stay defined until
// after this line.
VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_HANDLE_IS)
#undef VESSA_SDK_ATTR_HANDLE_IS
#undef VESSA_SDK_ATTR_HANDLE_IS_PROBE_Buffer

template <class Interface>
bool AttrHandle<Interface>::accepts(String nodeType) const {
    const auto* attr = attrOf(this->m_impl);
    return attr && attr->accepts(nodeType);
}

template <class Interface>
bool AttrHandle<Interface>::accepts(Node node) const {
    const auto* attr = attrOf(this->m_impl);
    return attr && attr->accepts(node.impl());
}

template <class Interface>
StringVector AttrHandle<Interface>::accepted() const {
    const auto* attr = attrOf(this->m_impl);
    return attr ? attr->accepted() : StringVector();
}

// An orphan has nothing to change, so this setter, like setLabel and setHelp, reports false for
// it.
template <class Interface>
bool AttrHandle<Interface>::setAccepted(StringVector nodeTypes) {
    auto* attr = attrOf(this->m_impl);
    return attr && attr->setAccepted(nodeTypes);
}

template <class Interface>
String AttrHandle<Interface>::label(String lang) const {
    const auto* attr = attrOf(this->m_impl);
    // On an orphan name() is empty as well, so the label comes out empty in any language.
    return attr ? attr->label(lang) : name();
}

template <class Interface>
bool AttrHandle<Interface>::setLabel(String text, String lang) {
    auto* attr = attrOf(this->m_impl);
    return attr && attr->setLabel(text, lang);
}

template <class Interface>
String AttrHandle<Interface>::help(String lang) const {
    const auto* attr = attrOf(this->m_impl);
    return attr ? attr->help(lang) : String("(no help available)");
}

template <class Interface>
bool AttrHandle<Interface>::setHelp(String text, String lang) {
    auto* attr = attrOf(this->m_impl);
    return attr && attr->setHelp(text, lang);
}

// An explicit instantiation covers the members defined before it, so these two lines have to stay
// below every definition, including those the macro generates.
template class AttrHandle<interfaces::IInput>;
template class AttrHandle<interfaces::IOutput>;

}  // namespace qm::vessa_sdk
