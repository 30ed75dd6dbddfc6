#pragma once

#include <string_view>

#include "corelib/data_type.h"
#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_impl.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/i_attr.h"
#include "sdk/api/interfaces/i_output.h"
#include "sdk/api/interfaces/typed_value_choice.h"
#include "sdk/api/interfaces/typed_values.h"

namespace qm::vessa_sdk::impl {

class AttrInfo;
class Input;
class Node;
class Output;
struct Value;

// Whether an output of `outputType` may feed an input of `inputType`: the same kind, or kinds
// that convert without losing the meaning (a Real does not feed a Bool).
bool typesConnect(AttrType inputType, AttrType outputType);
// Logs a refused connection; `format` takes the input's kind and path, then the output's.
void logConnectionRefusal(const char* format, const Input* input, const Output* output);

// The scene-side object behind one output of a node: a name and a kind without a stored value,
// and the inputs connected to it (one reference each). Born with one reference, owned by its
// node; the node pointer is not counted.
class Output : public RefCounted, public interfaces::IOutput, public interfaces::IAttr {
public:
    // Node, Buffer, Array and Object outputs are logged as unsupported and built all the same.
    Output(Node* node, const String& name, AttrType type);
    // A Buffer output whose elements have the data type.
    Output(Node* node, const String& name, DataType dataType);
    // A new output of the definition's kind for `node`, sharing its description and name;
    // connections are not copied (output.cpp).
    static Output* cloneFor(const Output& definition, Node* node);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void incRef() override { RefCounted::incRef(); }
    void decRef() override { RefCounted::decRef(); }

    // ---- IOutput ----
    uint64 hash(const StringVector& seen) const override;
    bool canConnect(interfaces::IInput* input) const override;
    bool connect(interfaces::IInput* input) override;
    bool disconnect(interfaces::IInput* input) override;
    bool connected() const override { return m_connectedCount != 0; }
    bool connectedTo(interfaces::IInput* input) const override;
    DataType bufferType() const override { return m_dataType; }
    uint64 inputCount() const override { return m_connectedCount; }
    interfaces::IInput* input(const String& name) const override;
    interfaces::IInput* input(uint64 index) const override;
#define VESSA_SDK_OUTPUT_IMPL_READ(Word, Type) \
    bool as##Word(Type& out, EvalCtx* ctx) const override;
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_OUTPUT_IMPL_READ)
#undef VESSA_SDK_OUTPUT_IMPL_READ
    bool isNull() const override {
        return m_type == AttrType_Null;
    }

    // ---- IAttr ----
    String name() const override {
        return m_name;
    }
    // The name without a counted copy: by-name lookups read it for every entry they pass.
    const String& nameText() const {
        return m_name;
    }
    std::string_view nameBytes() const {
        return qm::impl::bytesOf(m_name);
    }
    AttrType type() const override {
        return m_type;
    }
    String typeString() const override;
    String desc() const override;
    interfaces::INode* node() const override;
    String path() const override {
        return m_path;
    }
    uint64 index() const override;
    bool isInput() const override {
        return false;
    }
    bool isOutput() const override {
        return true;
    }
#define VESSA_SDK_OUTPUT_IMPL_IS_PROBE_Buffer ~, 1
#define VESSA_SDK_OUTPUT_IMPL_IS(Word, Type)                                  \
    VESSA_SDK_WORD_CHOICE(                                                    \
        VESSA_SDK_OUTPUT_IMPL_IS_PROBE_##Word,                                \
        bool is##Word() const override { return m_type == AttrType_##Word; }, \
        bool is##Word(DataType elementType) const override;)
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_OUTPUT_IMPL_IS)
#undef VESSA_SDK_OUTPUT_IMPL_IS
#undef VESSA_SDK_OUTPUT_IMPL_IS_PROBE_Buffer
    interfaces::IAttrInfo* attrInfo() const override {
        return m_info;
    }
    bool setAttrInfo(interfaces::IAttrInfo* info) override;
    // The description to change: this output's own, copied first when others share it; null
    // when the output has none.
    AttrInfo* mutableInfo();
    bool accepts(const String& nodeType) const override;
    bool accepts(interfaces::INode* node) const override;
    StringVector accepted() const override;
    bool setAccepted(const StringVector& nodeTypes) override;
    String label(const String& lang) const override;
    bool setLabel(const String& text, const String& lang) override;
    String help(const String& lang) const override;
    bool setHelp(const String& text, const String& lang) override;

    // ---- Outside the interfaces ----
    void updatePath();
    // Cleared when the node lets go of its outputs.
    void attachTo(Node* node) {
        m_node = node;
    }
    Node* ownerNode() const {
        return m_node;
    }
    // Connects `input`, which leaves its previous output first; `notified` (the node of the side
    // that asked) hears of it. The checks are the caller's.
    void link(Input* input, Node* notified);
    // Calls `visit` with every connected input, in connection order.
    template <class Visit>
    void forEachConnected(Visit&& visit) const {
        for (Input* input : m_inputs)
            if (input) visit(input);
    }
    // Evaluates the output as a value of its own kind (Bool to Mat4); false when it fails or the
    // output is of another kind.
    bool evaluateAsOwnKind(Value& value, EvalCtx* ctx) const;

private:
    // The definition image reads and rebuilds the built-in definitions field by field.
    friend struct DefsImageAccess;

    ~Output() override;

    // The typed reads: the node's Eval entry point fills `out` (output.cpp).
    bool evaluateInto(void* out, EvalCtx* ctx) const;

    interfaces::IAttrInfo* m_info = nullptr;  // counted
    String m_name;
    AttrType m_type = AttrType_Null;
    DataType m_dataType = DataType::Null;
    Node* m_node = nullptr;
    String m_path;
    // Takes `input` off the list in constant time: its place stays empty until the empty places
    // outnumber the inputs, or until a place is read by position.
    void unlist(Input* input);
    void squeeze() const;

    // The connected inputs in connection order (one reference each), with empty places left by
    // disconnections; every input knows its place.
    mutable ds::Vector<Input*> m_inputs;
    uint64 m_connectedCount = 0;
};

}  // namespace qm::vessa_sdk::impl

// The number of outputs constructed and not yet destroyed.
QM_C_API qm::int64 impl_outputInstanceCount();
