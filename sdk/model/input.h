#pragma once

#include <atomic>

#include "corelib/buf_ref.h"
#include "corelib/data_type.h"
#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/attr_info_blocks.h"
#include "sdk/api/interfaces/i_attr.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_input_container.h"
#include "sdk/api/interfaces/typed_value_choice.h"
#include "sdk/api/interfaces/typed_values.h"
#include "sdk/model/input_name.h"
#include "sdk/values/value.h"
#include "sdk/values/value_elements.h"

namespace qm::vessa_sdk::impl {

class AttrInfo;
class Node;
class Output;
class UndoScope;

// The most elements one path lookup may append to an array: paths come from scene files, and an
// index must not make the reader allocate without bound. An element may carry a description of
// some kilobytes, so the bound stays in the thousands; a file that fills an array in order grows
// it by one element per path and is never limited.
inline constexpr uint64 kMaxElementsAppendedByPath = uint64{1} << 12;

// While a scene holds an enabled node of this name, copies made from it take the host's buffers
// over instead of copying them. The library marks its own nested scenes so; scene files never
// make it.
inline constexpr const char* kTakeOwnershipNode = "__take_ownership__";

// The scene-side object behind one input of a node: a typed value (for Array and Object, the
// list of elements or members, one reference each), an optional connection to an output and an
// optional, shared attribute description. Born with one reference, owned by its creator (the
// node, the parent input); the node, parent and output pointers are never counted.
// The count is a member rather than a counted base: IInput is counted already, and a second
// counting base would add a table pointer to every input of a scene that holds millions.
class Input final : public interfaces::IInput,
                    public interfaces::IAttr,
                    public interfaces::IInputContainer {
public:
    // Stores the current value as the default of a new own description for the kinds Bool to
    // Mat4 and Node. `elementType` is kept for an Array only.
    Input(Node* node, Input* parent, const String& name, AttrType type, AttrType elementType);
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    // From the shared pool of inputs (block_pool.h): a scene holds millions of them.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    void incRef() override {
        if (!isLifelong()) m_count.fetch_add(1, std::memory_order_seq_cst);
    }
    void decRef() override {
        if (!isLifelong() && m_count.fetch_sub(1, std::memory_order_seq_cst) == 1) delete this;
    }
    int32 refCount() const { return m_count.load(std::memory_order_seq_cst); }
    // As LifelongCounted makes an object lifelong: from then on its holders take and release no
    // count, and nothing frees it. Only for the shared copies of inputs that the process's
    // built-in definitions keep for good (lifelong_definition.h), which every node of every scene
    // would otherwise count. Set before other threads see the input; marked by the count itself,
    // which a holder reads and would write to anyway.
    void makeLifelong() { m_count.store(kLifelong, std::memory_order_relaxed); }
    bool isLifelong() const { return m_count.load(std::memory_order_relaxed) == kLifelong; }

    // ---- IInput (input.cpp, input_tree.cpp, input_connections.cpp, input_values.cpp) ----
    uint64 hash(const StringVector& excludedTypes) const override;
    interfaces::IInput* meta(const String& name, AttrType type) override;
    bool isMeta() const override { return m_meta; }
    interfaces::IInput* parent() const override;
    bool canConnect(interfaces::IOutput* output) const override;
    bool connect(interfaces::IOutput* output) override;
    void disconnect() override;
    bool connected() const override { return m_output != nullptr; }
    interfaces::IOutput* output() const override;
    bool canDisableOutput() const override;
    bool outputDisabled() const override;
    bool disableOutput(bool disable) override;
    interfaces::IOutput* disabledOutput() const override;
    bool isDisabledOutputMeta() const override;
    interfaces::IInput* disabledInput() const override;
    AttrType arrayType() const override;
    DataType bufferType() const override;
    interfaces::IInput* appendElement() override;
    bool containsElement(interfaces::IInput* element) const override;

#define VESSA_SDK_INPUT_IMPL_READ(Word, Type) \
    bool as##Word(Type& out, bool evaluate, EvalCtx* ctx) const override;
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_IMPL_READ)
#undef VESSA_SDK_INPUT_IMPL_READ

    bool set(interfaces::IInput* other) override;
#define VESSA_SDK_INPUT_IMPL_WRITE_PROBE_Node ~, 1
#define VESSA_SDK_INPUT_IMPL_WRITE(Word, Type)                       \
    VESSA_SDK_WORD_CHOICE(VESSA_SDK_INPUT_IMPL_WRITE_PROBE_##Word, , \
                          bool set(const char* text) override;)      \
    bool set##Word(Type value) override;
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_IMPL_WRITE)
#undef VESSA_SDK_INPUT_IMPL_WRITE
#undef VESSA_SDK_INPUT_IMPL_WRITE_PROBE_Node

    String valueToString() const override {
        return m_value.toLiteral();
    }
    String defaultToString() const override;
    bool isArray(AttrType elementType) const override;
    bool isArrayElement(AttrType elementType) const override;
    bool isObject() const override {
        return m_value.tag == AttrType_Object;
    }
    bool isObjectArray() const override;

    // The description's default and bounds (input_attr_info.cpp).
#define VESSA_SDK_ATTR_INFO_READ(block, Block, Word, Type) \
    bool block##As##Word(Type& out) const override;
#define VESSA_SDK_ATTR_INFO_WRITE(block, Block, Word, Type) \
    bool set##Block##Word(Type value) override;
    VESSA_SDK_ATTR_INFO_BLOCKS
#undef VESSA_SDK_ATTR_INFO_READ
#undef VESSA_SDK_ATTR_INFO_WRITE

    // ---- IAttr ----
    String name() const override {
        return m_name.text();
    }
    // The name without the virtual call or a counted copy: by-name lookups and the writers read
    // it for every input they pass.
    const InputName& nameText() const {
        return m_name;
    }
    // The name's bytes without a counted copy: by-name lookups read them for every entry they
    // pass.
    std::string_view nameBytes() const {
        return m_name.bytes();
    }
    AttrType type() const override {
        return m_value.tag;
    }
    String typeString() const override;
    String desc() const override {
        return m_value.describe();
    }
    interfaces::INode* node() const override;
    // Made on demand from the node's name and the names down to this input; frozen as it was
    // when the input leaves its node or parent.
    String path() const override;
    uint64 index() const override;
    bool isInput() const override {
        return true;
    }
    bool isOutput() const override {
        return false;
    }
#define VESSA_SDK_INPUT_IMPL_IS_PROBE_Buffer ~, 1
#define VESSA_SDK_INPUT_IMPL_IS(Word, Type)                                        \
    VESSA_SDK_WORD_CHOICE(                                                         \
        VESSA_SDK_INPUT_IMPL_IS_PROBE_##Word,                                      \
        bool is##Word() const override { return m_value.tag == AttrType_##Word; }, \
        bool is##Word(DataType elementType) const override;)
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_IMPL_IS)
#undef VESSA_SDK_INPUT_IMPL_IS
#undef VESSA_SDK_INPUT_IMPL_IS_PROBE_Buffer
    interfaces::IAttrInfo* attrInfo() const override {
        return m_info;
    }
    bool setAttrInfo(interfaces::IAttrInfo* info) override;
    // The description to change: this input's own, copied first when others share it; null
    // when the input has none.
    AttrInfo* mutableInfo();
    bool accepts(const String& nodeType) const override;
    bool accepts(interfaces::INode* node) const override;
    StringVector accepted() const override;
    bool setAccepted(const StringVector& nodeTypes) override;
    String label(const String& lang) const override;
    bool setLabel(const String& text, const String& lang) override;
    String help(const String& lang) const override;
    bool setHelp(const String& text, const String& lang) override;

    // ---- IInputContainer: elements and members (input_tree.cpp) ----
    interfaces::IInput* createInput(const String& name, AttrType type) override;
    interfaces::IInput* createArray(const String& name, AttrType elementType) override;
    bool hasInput(const String& name, AttrType type) const override;
    bool hasInput(uint64 index, AttrType type) const override;
    uint64 inputCount() const override {
        return elementCount();
    }
    // A missing member of an Object is logged and created ad hoc, of type Null.
    interfaces::IInput* input(const String& name) override;
    interfaces::IInput* input(uint64 index) override;
    bool removeInput(const String& name) override;
    bool removeInput(uint64 index) override;
    bool removeLastInput() override;
    bool clearInputs() override;

    // ---- Outside the interfaces ----
    Node* ownerNode() const {
        return m_node;
    }
    Input* parentInput() const {
        return m_parent;
    }
    Output* connectedOutput() const {
        return m_output;
    }
    // Kept by the output side of a connection, which owns the list of connected inputs.
    void setConnectedOutput(Output* output) {
        m_output = output;
    }
    // The place of this input in its output's list of connected inputs, kept by the output.
    uint64 outputPlace() const {
        return m_outputPlace;
    }
    void setOutputPlace(uint64 place) {
        m_outputPlace = static_cast<uint32>(place);
    }
    // The place of this input among the referrers of the node its value holds, kept by that
    // node; the node lets go of it when it dies first (input_values.cpp).
    uint64 referrerPlace() const {
        return m_referrerPlace;
    }
    void setReferrerPlace(uint64 place) {
        m_referrerPlace = static_cast<uint32>(place);
    }
    void forgetHeldNode() {
        m_listed = false;
    }
    // The owning node of this input and its elements; null detaches them.
    void attachTo(Node* node);
    // Before this input leaves its node or parent: it and its elements, where something else
    // holds them, keep the paths they had.
    void freezeHeldPaths();

    // A member of an Object: an existing one of that name and kind, else a new one.
    Input* createChild(const String& name, AttrType type, AttrType elementType);
    // The member of that name when `type` is Null or its kind; warns when its element or buffer
    // type differs from the request.
    Input* findExisting(const String& name, AttrType type, AttrType elementType,
                        DataType bufferType) const;
    // The element or member of that name, exact match first; `create` adds a missing member of
    // an Object ad hoc. A Node input looks the name up on the node it holds.
    interfaces::IInput* lookupChild(const String& name, bool create);
    // Adds `child` to the element list, which then holds the caller's reference.
    bool appendChild(Input* child);

    // Element or member `index`, below the count (value_elements.h): what input(index) hands out,
    // read without the interface's checks by the walks that visit every input of a node.
    Input* element(uint64 index) const {
        return elementAt(m_value, index);
    }
    bool hasElements() const {
        return m_value.tag == AttrType_Array || m_value.tag == AttrType_Object;
    }
    // The value's own count: an input keeps no second copy of it.
    uint64 elementCount() const {
        return hasElements() ? m_value.payload[Value::kCountWord] : 0;
    }

    // The stored value, read by the scene's undo records.
    const Value* value() const {
        return &m_value;
    }
    // Raw assignment for the file readers: the value is taken over whole (a Null input takes its
    // kind); no notification. False, changing nothing, for a value of another kind.
    bool assignValue(const Value& value);
    // The scene files' and undo's setter: the typed setter of the value's kind, under the kind
    // rules of inputs; an ad hoc input takes an Array or Object whole (input_set.cpp).
    bool setValue(const Value& value);
    // Disconnects and writes the description's defaults, down through the members.
    void resetToDefault();
    // Keeps the value in a sibling "<name>_stash" on the first call, restores it on later ones.
    bool stash();
    // Frees buffer data and array elements; an Object's members release their values.
    void releaseValue();
    // Writes the current value into the own description as its default.
    void storeValueAsDefault();
    // Recomputes the meta flag and forgets frozen paths, down through the elements.
    void refreshPath();

    // The meta input `name` of this input when it exists, else its meta object when that exists
    // (also for an empty name or a Null type); never creates (input_meta.cpp).
    Input* findMeta(const String& name, AttrType type) const;

    // Whether nodes made from this input's node may share a copy of it until they first hand it
    // out: nothing in it or its elements links to other objects (no connection, node reference
    // or buffer data).
    bool shareable() const;
    // Whether `other` has this input's name, description and value, its elements alike: a shared
    // copy still stands for this input.
    bool matches(const Input& other) const;
    // Whether this input or one of its elements or members has a name of `names` (ignoring
    // case): read without handing anything out.
    bool holdsNamed(const StringVector& names) const;

    // A copy of `source` for `node` as a member or element of `parent` (null: top level), with
    // its connection re-made in the node's scene; one reference, outside any list
    // (input_clone.cpp).
    static Input* clone(const Input& source, Node* node, Input* parent);
    // The same under another name (its elements keep theirs).
    static Input* cloneNamed(const Input& source, Node* node, Input* parent, const String& name);
    // After a clone into another scene: Node values refer to that scene's nodes of their names.
    void relinkNodeRefs();
    // After a clone whose values are reset next (an appended element): Node values let go of the
    // node they copied, never referenced, which is marked dirty as a relink and the reset would.
    void dropClonedNodeRefs();

private:
    // The definition image reads and rebuilds the built-in definitions field by field.
    friend struct DefsImageAccess;

    ~Input() override;
    // A copy of `source` named `rename` (null: the source's name), for `node` under `parent`,
    // with the source's description and its value word for word: the caller makes what the
    // value holds its own (copied). The meta flag is this input's; its elements get theirs as
    // they are copied.
    Input(const Input& source, Node* node, Input* parent, const String* rename);
    // clone and cloneNamed: a copy named `rename` (null: the source's name).
    static Input* copied(const Input& source, Node* node, Input* parent, const String* rename);

    void renameElements();
    // Whether this input's part of its path follows a dot (not an array's "[n]"), and whether the
    // meta mark lies above it: in its parent's path, or in its node's name (refreshPath).
    bool dotted() const;
    bool metaAbove() const;
    // The own description, created (of kind `kind`) when the input has none.
    interfaces::IAttrInfo* ownInfo(AttrType kind);
    // The description readers consult: the own one, else the parent array's.
    interfaces::IAttrInfo* readableInfo() const;
    // Whether an array element without its own accepted types answers through its array.
    bool acceptsThroughParent() const;
    // The setters (input_set.cpp, input_values.cpp). An ad hoc input takes `kind` for good,
    // announced to the node with the info line when `announce` is set.
    void typeAdHoc(AttrType kind, bool announce);
    // The setters of Bool to Mat4: `incoming` holds the new value in the setter's own kind, and
    // is taken over: stored with its matrix block, or released.
    bool setComponents(const Value& incoming);
    // Stores `value`, taking over what it holds, and tells the node, with `previous` for undo.
    void storeChanged(const Value& value, const Value& previous);
    // A buffer set from outside replaces what a stash would restore.
    void dropStash();
    // setBuffer with the block this input already holds.
    bool resetStoredBuffer(const BufRef& buffer);
    // A clone's connection after the source's, in the clone's scene (input_clone.cpp).
    void connectLike(const Input& source);
    // The meta input that holds a parked connection: "_od", when it is connected; else null
    // (input_connections.cpp).
    Input* disabledOutputRecord() const;
    // Brings a parked connection back before the connection changes, inside one undo group that
    // `scope` then holds.
    void restoreDisabledOutput(UndoScope& scope);
    // After every change of the value: the node a Node value holds knows this input among its
    // referrers, and no other node does (input_values.cpp). `held` is that node as the model's
    // own class (null for another class), for a caller that has cast it already.
    void trackHeldNode();
    void trackHeldNode(Node* held);
    // The node that lists this input among its referrers: the one its value holds, while listed.
    Node* heldNode() const;
    // Before the value lets go of the node it holds: that node no longer lists this input.
    void releaseHeldNode();

    // Beyond any count of references that fits in memory.
    static constexpr int32 kLifelong = int32{1} << 30;
    std::atomic<int32> m_count{1};
    // Places in lists of inputs: 32 bits each, as no list of 2^32 inputs fits in memory (an
    // input alone takes well over 100 bytes), and a scene holds millions of inputs. The first
    // sits beside the count.
    uint32 m_outputPlace = 0;
    interfaces::IAttrInfo* m_info = nullptr;  // counted
    InputName m_name;
    Node* m_node = nullptr;
    Input* m_parent = nullptr;
    Output* m_output = nullptr;
    Value m_value;
    uint32 m_referrerPlace = 0;
    // Whether the node the value holds lists this input among its referrers (heldNode): the value
    // names that node already, so the input keeps no pointer of its own beside it.
    bool m_listed = false;
    bool m_meta = false;
    bool m_busy = false;  // while disableOutput runs, against re-entry through connect
    // Whether the path is kept as it was when the input left (frozen_paths.h): only inputs that a
    // handle or record keeps past their removal have one, and a scene holds millions of inputs.
    bool m_pathFrozen = false;
};

}  // namespace qm::vessa_sdk::impl

// The number of inputs constructed and not yet destroyed, clones included.
QM_C_API qm::int64 impl_inputInstanceCount();
