#pragma once

#include "corelib/data_type.h"
#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_output.h"
#include "sdk/api/interfaces/typed_value_choice.h"
#include "sdk/api/interfaces/typed_values.h"

namespace qm::vessa_sdk {

// The type in which a handle method takes or gives a value of a word of VESSA_SDK_TYPED_VALUES:
// the list's own type, except the Node handle for Node.
#define VESSA_SDK_HANDLE_VALUE_PROBE_Node ~, 1
#define VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type) \
    VESSA_SDK_WORD_CHOICE(VESSA_SDK_HANDLE_VALUE_PROBE_##Word, Type, ::qm::vessa_sdk::Node)

// What the handles of inputs and outputs have in common: name, kind, path, description, labels
// and help, answered by the object's second interface (IAttr). An orphan answers "Null" for its
// kind text and "(no help available)" for its help; its index() logs.
template <class Interface>
class QM_API AttrHandle : public RefersTo<Interface> {
public:
    using RefersTo<Interface>::RefersTo;

    String name() const;
    AttrType type() const;
    // The kind's name; an array's element kind or a buffer's data type followed by "[]".
    String typeString() const;
    String desc() const;
    Node node() const;
    // The node's name, then each enclosing input, members after a ".", elements as "[index]".
    String path() const;
    // Position among the parent's elements or members, or among the node's inputs or outputs.
    uint64 index() const;

    // isBool() .. isNode(), then isBuffer(element type), where Null takes any buffer.
#define VESSA_SDK_ATTR_HANDLE_IS_PROBE_Buffer ~, 1
#define VESSA_SDK_ATTR_HANDLE_IS(Word, Type)                                            \
    VESSA_SDK_WORD_CHOICE(VESSA_SDK_ATTR_HANDLE_IS_PROBE_##Word, bool is##Word() const; \
                          , bool is##Word(DataType elementType = DataType::Null) const;)
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_HANDLE_IS)
#undef VESSA_SDK_ATTR_HANDLE_IS
#undef VESSA_SDK_ATTR_HANDLE_IS_PROBE_Buffer

    // Which node types may be assigned; an empty list takes any.
    bool accepts(String nodeType) const;
    bool accepts(Node node) const;
    StringVector accepted() const;
    bool setAccepted(StringVector nodeTypes);

    // Texts for a language (an empty one or "auto" chooses as the system does).
    String label(String lang = String()) const;
    bool setLabel(String text, String lang = String());
    String help(String lang = String()) const;
    bool setHelp(String text, String lang = String());
};

extern template class AttrHandle<interfaces::IInput>;
extern template class AttrHandle<interfaces::IOutput>;

}  // namespace qm::vessa_sdk
