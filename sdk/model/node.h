#pragma once

#include <atomic>
#include <memory>
#include <typeinfo>

#include "corelib/buf_ref.h"
#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "nodes/texture3d_info.h"
#include "sdk/api/interfaces/i_input_container.h"
#include "sdk/api/interfaces/i_lib_info.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/model/input_list.h"
#include "sdk/model/node_entry_points.h"
#include "sdk/model/node_lock.h"
#include "sdk/model/point_cloud.h"
#include "sdk/model/referrer_list.h"
#include "sdk/model/replaced_inputs.h"
#include "sdk/values/byte_lock.h"
#include "sdk/values/enum_item.h"
#include "sdk/values/input_path.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::impl {

class Input;
class LibInfo;
class Output;
class SceneReactions;

// A list of nodes without references, as the scene and the node walks hand them around.
using NodeList = ds::Vector<interfaces::INode*>;

// The scene-side object behind a node of a scene or a node-type definition. Born with one
// reference, owned by its creator; its inputs and outputs point back to it without one.
// Every change of its inputs and outputs goes through one of its seven notifications.
// The count is a member rather than a counted base: INode is counted already, and a second
// counting base would add a table pointer to every node of a scene that may hold millions.
class Node final : public interfaces::INode, public interfaces::IInputContainer {
public:
    Node();
    // A definition node of the scene (type and name are usually the same text).
    Node(SceneReactions* scene, const String& type, const String& name);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // From the shared pool of nodes (block_pool.h): a scene may hold millions of them.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    void incRef() override { m_count.fetch_add(1, std::memory_order_seq_cst); }
    void decRef() override {
        if (m_count.fetch_sub(1, std::memory_order_seq_cst) == 1) delete this;
    }
    int32 refCount() const { return m_count.load(std::memory_order_seq_cst); }
    // A reference taken while no other thread can reach the node yet (a copy being made): a
    // plain store, where incRef's locked add would wait for the stores that built it.
    void takeReferenceUnshared() {
        m_count.store(m_count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    // ---- INode: observers, identity and type (node.cpp, node_notify.cpp) ----
    bool subscribe(NodeObserver* observer) override;
    bool unsubscribe(NodeObserver* observer) override;
    bool unsubscribeAll() override;
    interfaces::IInput* meta() override;
    interfaces::IScene* scene(bool host) const override;
    uint64 hash(const StringVector& excludedTypes) const override;
    bool dirty(bool deep) override;
    void setDirty(bool dirty) override;
    String type() const override { return m_type; }
    // The type without a counted copy, for the writers' walk over every node.
    const String& typeText() const { return m_type; }
    String typeDesc() const override;
    StringVector bases() const override { return m_bases; }
    interfaces::INode* convertTo(const String& type) override;
    bool isAbstract() const override { return (m_typeFacts & kAbstract) != 0; }
    bool isInternal() const override { return (m_typeFacts & kInternal) != 0; }
    bool isTypeOf(const String& type) const override;
    bool isTypeOf(const StringVector& types) const override;
    // isTypeOf("global"), isTypeOf("texture3d") and isTypeOf("texform"), answered when the type
    // and bases were set: every node that comes or goes, every Init and every texture coordinate
    // read asks.
    bool isGlobalType() const { return (m_typeFacts & kGlobalType) != 0; }
    bool isTexture3dType() const { return (m_typeFacts & kTexture3dType) != 0; }
    bool isTexformType() const { return (m_typeFacts & kTexformType) != 0; }
    // Whether the two nodes share one type text and one list of bases, as the nodes made from one
    // definition do: isTypeOf then answers alike for both.
    bool sharesTypeWith(const Node& other) const {
        return m_type.impl() == other.m_type.impl() && m_bases.impl() == other.m_bases.impl();
    }
    String id() const override { return m_name; }
    String name() const override { return m_name; }
    // The name without a counted copy, for the checks every new input makes and the writers.
    const String& nameText() const { return m_name; }

    // ---- INode: texts and layout ----
    String label(const String& lang) const override;
    String help(const String& lang) const override;
    interfaces::ILayout* layout() const override { return m_layout; }
    void setLayout(interfaces::ILayout* layout) override;
    String displayName() const override;
    bool setDisplayName(const String& text) override;

    // ---- INode: lookups by path and outputs (node_containers.cpp, node_outputs.cpp) ----
    interfaces::IInput* findInput(const String& path) const override;
    interfaces::IOutput* findOutput(const String& path) const override;
    interfaces::IInput* parseInputPath(const String& text) override;
    bool hasOutput(const String& name, AttrType type) const override;
    bool hasOutput(uint64 index, AttrType type) const override;
    uint64 outputCount() const override { return m_outputs.size(); }
    interfaces::IOutput* output(const String& name) const override;
    interfaces::IOutput* output(uint64 index) const override;
    interfaces::IOutput* createOutput(const String& name, AttrType type) override;
    bool removeOutput(const String& name) override;
    bool removeOutput(uint64 index) override;
    bool removeLastOutput() override;
    bool clearOutputs() override;

    // ---- INode: path nodes and the transform hierarchy (node_hierarchy.cpp) ----
    bool isPath() const override;
    String asPath() const override;
    bool setPath(const String& path) override;
    bool setPath(const String& dir, const String& file, const String& ext) override;
    interfaces::INodeIterator* children(int64 depth) override;
    int64 indexIn(interfaces::INode* parent) const override;
    bool parentTo(interfaces::INode* parent) override;
    bool unparentFrom(interfaces::INode* parent) override;
    interfaces::IPathIterator* paths(const String& type, bool visibleOnly) override;
    interfaces::IPathIterator* paths(const StringVector& types, bool visibleOnly) override;
    interfaces::IPathIterator* pathsTo(interfaces::INode* target, bool visibleOnly) override;
    interfaces::IPathIterator* pathsTo(const String& targetName, bool visibleOnly) override;
    interfaces::IPath* firstPathTo(interfaces::INode* target, bool visibleOnly) override;
    interfaces::IPath* firstPathTo(const String& targetName, bool visibleOnly) override;
    interfaces::INodeIterator* dependencies(bool ordered, bool downstream) override;

    // ---- INode: node library and entry points (node_entry_points.cpp) ----
    interfaces::ILibInfo* libInfo() const override;
    String libPath() const override;
    String libID() const override;
    bool hasNodeInit() const override { return entryPoints().init != nullptr; }
    bool hasNodePrep() const override { return entryPoints().prep != nullptr; }
    bool hasNodeEval() const override { return entryPoints().eval != nullptr; }
    bool hasNodeModify() const override { return entryPoints().modify != nullptr; }
    bool hasNodeChanged() const override { return entryPoints().changed != nullptr; }
    bool hasNodeFree() const override { return entryPoints().free != nullptr; }
    bool nodeInit() override;
    bool nodePrep() override;
    bool nodeEval(EvalCtx* ctx, void* out) override;
    bool nodeModify(interfaces::ModifyFlags* flags, interfaces::INode* target) override;
    bool nodeChanged(interfaces::IInput* input) override;
    bool nodeFree() override;
    NodeInitFn nodeInitFn() const override { return entryPoints().init; }
    NodePrepFn nodePrepFn() const override { return entryPoints().prep; }
    NodeEvalFn nodeEvalFn() const override { return entryPoints().eval; }
    NodeModifyFn nodeModifyFn() const override { return entryPoints().modify; }
    NodeChangedFn nodeChangedFn() const override { return entryPoints().changed; }
    void* data() const override { return m_data; }

    // ---- INode: icon, help, copies, meshes ----
    String svgIcon(bool ownOnly) const override;
    String htmlHelp(bool standalone, const String& lang) const override;
    String serialize(bool first, bool second) override;
    interfaces::INode* clone(bool withDependencies) override;
    String checkMesh() const override;
    uint64 pointCloudCount() const override;
    BufRef pointCloud(double density, int64 maxCount) override;
    interfaces::ISvg* renderSvg(int xres, int yres, uint32 background, bool bgr) const override;
    interfaces::IOutput* defineOutput(const String& name, DataType elementType) override;

    // ---- IInputContainer: the top-level inputs (node_containers.cpp) ----
    interfaces::IInput* createInput(const String& name, AttrType type) override;
    interfaces::IInput* createArray(const String& name, AttrType elementType) override;
    bool hasInput(const String& name, AttrType type) const override;
    bool hasInput(uint64 index, AttrType type) const override;
    uint64 inputCount() const override { return m_inputs.size(); }
    // A missing name is logged and then created ad hoc, of type Null.
    interfaces::IInput* input(const String& name) override;
    interfaces::IInput* input(uint64 index) override;
    bool removeInput(const String& name) override;
    bool removeInput(uint64 index) override;
    bool removeLastInput() override;
    bool clearInputs() override;

    // ---- Outside the interfaces ----
    // Logged lookups that never create.
    Input* inputByName(const String& name) const;
    // The input of that name, or null without a log line: one walk where a reader would ask
    // hasInput and then input.
    Input* findInputNamed(const String& name) const;
    Input* inputByIndex(uint64 index) const;
    // The entry at `index` as stored, a shared one not made the node's own: for walks that read
    // values and follow links (a shared entry has neither node values nor connections) and that
    // carry the node and the path themselves (a shared entry belongs to no node); never to be
    // handed out.
    Input* storedInput(uint64 index) const;
    Output* outputByName(const String& name) const;
    Output* outputByIndex(uint64 index) const;
    // The meta input when one of type Object exists; never creates it.
    Input* findMeta() const;
    // A parsed path whose first element names this node; array positions past the end are
    // appended on the way.
    interfaces::IInput* findInputByPath(InputPath path);
    // Appends an input made for this node elsewhere, such as a copy of another node's input; the
    // node takes over the caller's reference. Nothing for null.
    void appendInput(Input* input);
    // Orders the inputs and the outputs by name, ignoring case (for definitions with a layout).
    void sortByName();
    // Appends `node` and every node it depends on (through node values, elements, members and
    // connections; with `downstream` also the nodes its outputs feed, and theirs) that `list`
    // does not hold yet, depth first in order of discovery (node_dependencies.cpp).
    static void collectNodes(interfaces::INode* node, NodeList& list, bool downstream);
    // Whether `node` depends on `dependency` through node values, elements, members and
    // connections: the cycle test of a new reference or connection (node_dependencies.cpp).
    static bool dependsOn(Node* node, Node* dependency);
    // The inputs whose Node value holds this node, in no particular order, kept by those inputs
    // (node_dependencies.cpp).
    const ReferrerList& referrers() const { return m_referrers; }
    void addReferrer(Input* input);
    void dropReferrer(Input* input);
    // Raised while the scene lets go of this node among others (scene_remove.cpp): the node
    // values between the released nodes are cut from the held nodes' side, each asking the
    // holder whether it goes too, where a set of millions of nodes would cost a search each.
    bool releasing() const { return m_releasing; }
    void setReleasing(bool releasing) { m_releasing = releasing; }

    // ---- Entry points, modifiers and the 3D-texture binding (node_entry_points.cpp) ----
    // Takes `library` and the entry points of this node's type from it: the own type first,
    // then the bases from the last to the first; Init, Free, Prep and Eval only from a type
    // that has both Init and Free. True when an Init/Free pair, Modify or Changed was found.
    bool bindEntryPoints(LibInfo* library);
    // Raised by the render world while it applies this node's modifiers.
    void beginModifiers() { m_modifiersActive = true; }
    void endModifiers() { m_modifiersActive = false; }
    bool modifiersActive() const { return m_modifiersActive; }
    // Stashes the inputs that the node's modifiers name in their "modifies" texts.
    void collectModifiedInputs();
    // The placement a "texture3d" node binds in Init; an empty one for every other node.
    const nodes::Texture3dPlacement& texture3d() const;

    // A copy for `scene` under `name`, sharing this node's descriptions, texts, layout, library
    // and entry points, with new inputs and outputs; one reference, no notification
    // (node_clone.cpp).
    Node* cloneInto(SceneReactions* scene, const String& name) const;
    // Makes now the shared copies that copies of this node will hold, and makes them lifelong
    // (Input::makeLifelong): for a definition the process keeps unchanged for good.
    void shareInputsForGood() const;

    void setScene(SceneReactions* scene) { m_scene = scene; }
    // The node's place in its scene's list of nodes, kept by that list.
    uint64 scenePlace() const { return m_scenePlace; }
    void setScenePlace(uint64 place) { m_scenePlace = static_cast<uint32>(place); }
    void setHostScene(SceneReactions* scene);

    // The seven change notifications (node_notify.cpp). Each marks the node dirty; a quiet node
    // does nothing more.
    void notifyConverted(interfaces::INode* converted);
    void notifyRemoved();
    void notifyInputAdded(interfaces::IInput* input);
    void notifyInputChanged(interfaces::IInput* input, const Value& previous);
    void notifyInputConnected(interfaces::IInput* input, interfaces::IOutput* output,
                              interfaces::IOutput* previous);
    void notifyInputRemoved(interfaces::IInput* input);
    void notifyOutputsChanged();

    // Set while the node is destroyed or cloned, and around internal element copies.
    bool quiet() const { return m_quiet; }
    void setQuiet(bool quiet) { m_quiet = quiet; }
    bool serializing() const { return m_serializing; }

    // Filled by the definition parser.
    void setBases(const StringVector& bases);
    void setAbstract(bool value) { setTypeFact(kAbstract, value); }
    void setInternal(bool value) { setTypeFact(kInternal, value); }
    void setIcon(const String& svg) { ownTexts().icon = svg; }
    TextsByLanguage& labels() { return ownTexts().labels; }
    TextsByLanguage& helps() { return ownTexts().helps; }

private:
    // The texts of a node type. A definition shares its texts with every node made from it;
    // whoever changes them first takes a copy of its own, so each node still reads what it
    // was made with.
    // Counted by the nodes that share it, one word on each; a built-in definition's is lifelong.
    struct Texts : LifelongCounted {
        Texts() = default;
        Texts(TextsByLanguage labelTexts, TextsByLanguage helpTexts, String iconText)
            : labels(std::move(labelTexts)),
              helps(std::move(helpTexts)),
              icon(std::move(iconText)) {}
        TextsByLanguage labels;
        TextsByLanguage helps;
        String icon;
    };

    // What few nodes ever have: most nodes of a large scene are never observed, copied, placed in
    // another scene or sampled for points, and each of these would cost them a word.
    struct Extras {
        // Under m_mutex.
        ds::Vector<NodeObserver*> observers;
        SceneReactions* hostScene = nullptr;
        // Made by the first point-cloud request (point_cloud.cpp).
        std::unique_ptr<PointCloudCache> pointCloud;
        // Under m_inputsLock: the copy given for the input at each index (counted), null where
        // none was made yet; one that no longer matches its input is made anew, so a stale slot
        // costs sharing, never a result.
        ds::Vector<Input*> sharedCopies;
        // Made by Init for "texture3d" nodes only.
        std::unique_ptr<nodes::Texture3dPlacement> texture3d;
    };

    // The library of a node type and the entry points bound from it: one record shared by the
    // definition and every node made from it (counted, one word on each), replaced whole when the
    // node is bound again.
    struct EntryPoints : NodeEntryPoints, LifelongCounted {
        RefersTo<interfaces::ILibInfo> library;
    };

    // What the definition parser sets and what the type and bases answer, in one byte that a
    // copy takes whole from its source.
    enum TypeFact : uint8 {
        kAbstract = 1,
        kInternal = 2,
        kGlobalType = 4,
        kTexture3dType = 8,
        kTexformType = 16,
    };
    void setTypeFact(TypeFact fact, bool value) {
        m_typeFacts = value ? uint8(m_typeFacts | fact) : uint8(m_typeFacts & ~fact);
    }
    // The facts isTypeOf answers, found anew from the type and the bases.
    void refreshTypeTests();

    ~Node() override;
    // A copy's start: the scene, the name, and the type and bases of `source`, taken without a
    // list of bases made only to be replaced (cloneInto).
    Node(SceneReactions* scene, const String& name, const Node& source);

    // The extras, made by the first call from any thread (each part keeps its own lock); the
    // lookup alone never makes them.
    Extras& extras() const;
    Extras* findExtras() const { return m_extras.load(std::memory_order_acquire); }
    // The texts, held by this node alone from the call on.
    Texts& ownTexts();
    // The bound record, or an empty one before the node is bound.
    const EntryPoints& entryPoints() const;
    // The placement Init made, else null.
    nodes::Texture3dPlacement* texture3dRecord() const {
        const Extras* extra = findExtras();
        return extra ? extra->texture3d.get() : nullptr;
    }

    // Input creation behind createInput and createArray.
    // `entry` (from m_inputs, may be null) as an input of this node that may be handed out: a
    // shared entry is replaced by a copy of its own first.
    Input* ownInput(Input* entry) const;
    // The entry to give a copy of this node, one reference: a shared copy where it can be (the
    // same one for every node made from this one while the input is unchanged), else its own.
    Input* inputForCopy(uint64 index, const Input* entry, Node* copy) const;
    // Whether copies of this node share `entry`, one of its inputs, rather than copy it.
    bool sharesWithCopies(const Input& entry) const;
    // The shared copy of `entry`, the input at `index`, made anew when the entry no longer
    // matches the last one; one reference, taken under the lock so that a clone changing the
    // slot cannot free it first.
    Input* sharedCopyOf(uint64 index, const Input& entry) const;
    // Under the inputs lock, as the input at `index` leaves the node: its shared copy leaves its
    // slot (the later slots move down with their inputs), one reference for the caller to drop.
    Input* takeSharedCopyAt(uint64 index);
    interfaces::IInput* addInput(const String& name, AttrType type, AttrType elementType);
    interfaces::IInput* reuseInput(const String& name, AttrType type, AttrType elementType) const;
    // Output creation behind createOutput and defineOutput; `make` builds the new output.
    template <class Make>
    interfaces::IOutput* addOutput(const String& name, AttrType type, DataType dataType, Make make);
    Output* reuseOutput(const String& name, AttrType type, DataType dataType) const;
    bool checkName(const String& name, const char* kind) const;
    bool removeInputAt(Input* input);
    bool removeOutputAt(Output* output);
    template <class Body>
    void notify(bool concernsOthers, Body body);
    // Calls `handler` on every observer still subscribed, under the observer lock.
    template <class Handler>
    void callObservers(Handler handler);
    // The 3D-texture binding is live for "texture3d" nodes whose three inputs were found.
    bool texture3dActive() const;
    void bindTexture3d();
    // Before Prep: the bound inputs' own values and whether they are connected.
    bool refreshTexture3dInputs();
    // After Prep: the image's resolution and aspect from the node's own outputs.
    void readTexture3dImage();
    // `eval` with the projected texture coordinate in every UV set of `ctx`.
    bool evalProjected(EvalCtx* ctx, void* out, NodeEvalFn eval);
    // Calls `reached` with the owner of every input connected to an output of this node or
    // holding this node as its value.
    template <class Reached>
    void forEachDependant(Reached&& reached) const;
    // Whether an input refers to this node or is connected to one of its outputs: false means
    // forEachDependant reaches nothing.
    bool hasDependants() const;

    std::atomic<int32> m_count{1};  // born with one reference
    // Beside the count: 32 bits, as no scene holds four billion nodes (NodeOrder::append).
    uint32 m_scenePlace = 0;
    mutable NodeLock m_mutex;
    SceneReactions* m_scene = nullptr;
    String m_type;
    StringVector m_bases;
    String m_name;
    // The flags sit together, so that they share one word with the lock below.
    uint8 m_typeFacts = 0;  // TypeFact bits
    bool m_dirty = false;
    bool m_quiet = false;
    bool m_serializing = false;
    bool m_modifiersActive = false;
    bool m_releasing = false;
    // Raised while nodeChanged runs, against re-entry.
    std::atomic<uint8> m_changedGuard{0};
    // Taken by every change of m_inputs and the first hand-out of a shared copy, held for a few
    // stores and one input copy, and never while another lock is taken (one byte: it sits in the
    // padding).
    mutable ByteLock m_inputsLock;
    // One reference each. An entry that belongs to no node is a copy shared with the other
    // nodes made from the same source, until first handed out; see ownInput. Lookups read it
    // without the lock, beside appends (see InputList).
    mutable InputList m_inputs;
    ds::Vector<Output*> m_outputs;            // one reference each
    Texts* m_texts = nullptr;                 // counted; null while there are none
    interfaces::ILayout* m_layout = nullptr;  // counted
    EntryPoints* m_entryPoints = nullptr;     // counted; null until bound
    void* m_data = nullptr;
    // Made on first use, never taken back before the node goes (see extras()).
    mutable std::atomic<Extras*> m_extras{nullptr};
    // Apart from the shared copies: most nodes that replace one are never copied.
    mutable ReplacedInputs m_replacedInputs;
    ReferrerList m_referrers;
    // The last cycle test that reached this node from either side (node_dependencies.cpp); a
    // batch of references marks the nodes its one walk enters and leaves.
    uint64 m_upstreamMark = 0;
    uint64 m_downstreamMark = 0;
    friend class ReferenceBatch;
    // The definition image reads and rebuilds the built-in definitions field by field.
    friend struct DefsImageAccess;
    // A built-in definition's texts and entry points become lifelong with the rest of it.
    friend void makeLifelong(const Node& definition);
};

// The model's node behind `node`, null for null and for any other kind of node. The class is
// final, so its dynamic type answers without the walk through the bases that a cast takes: every
// node value set asks.
inline Node* modelNode(interfaces::INode* node) {
    return node && typeid(*node) == typeid(Node) ? static_cast<Node*>(node) : nullptr;
}

}  // namespace qm::vessa_sdk::impl

// The number of nodes constructed and not yet destroyed, clones included.
QM_C_API qm::int64 impl_nodeInstanceCount();
