// Stand-ins for the scene model's interfaces, for tests of the code that only forwards to them.
// Every operation answers the neutral value of its result (false, 0, empty, null, the typed
// default) and does nothing else; a test derives from a double and overrides the operations that
// should succeed, fail or count. Reference counting comes from Counted, which makes the doubles
// behave like the implementation objects: born with count 0, destroyed by the last release.
#pragma once

#include <atomic>
#include <utility>
#include <vector>

#include "sdk/api/interfaces/i_attr.h"
#include "sdk/api/interfaces/i_enum_item.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_input_container.h"
#include "sdk/api/interfaces/i_layout.h"
#include "sdk/api/interfaces/i_lib_info.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/interfaces/i_output.h"
#include "sdk/api/interfaces/i_path.h"
#include "sdk/api/interfaces/i_path_iterator.h"
#include "sdk/api/interfaces/i_scene.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::testing {

// A double with an atomic count: the release from 1 to 0 deletes it and adds one to
// `destroyed`, so a test sees how often an object was destroyed after the fact. Made with new.
template <class Double>
class Counted final : public Double {
public:
    // The destruction counter comes first and the rest is forwarded to the double's constructor,
    // so a test that passes constructor arguments without counting must write nullptr first. With
    // no arguments at all, the double is default-constructed and its destruction is not counted.
    template <class... Arguments>
    explicit Counted(std::atomic<int>* destroyed = nullptr, Arguments&&... arguments)
        : Double(std::forward<Arguments>(arguments)...), m_destroyed(destroyed) {}

    // The first handle brings the count from 0 to 1; until then nothing owns the object, and it
    // leaks if no handle ever takes it.
    void incRef() override { m_count.fetch_add(1); }
    // fetch_sub returns the count before the release, so exactly one of several releasing threads
    // sees 1 and deletes. Nothing may touch a member after the delete. A release without a
    // matching incRef, at count 0, would give -1 and delete nothing.
    void decRef() override {
        if (m_count.fetch_sub(1) == 1) delete this;
    }
    // Not part of the interfaces, so a test must keep a pointer of the Counted type to ask for it,
    // as well as a handle that keeps the object alive.
    int32 refCount() const { return m_count.load(); }

private:
    // Private, so that a double can be neither a local variable nor deleted from outside: decRef
    // is the one way to end it. This body runs before the destructor of the double, so a list is
    // counted as destroyed before it releases its items.
    ~Counted() override {
        if (m_destroyed) m_destroyed->fetch_add(1);
    }

    // Starting at 0 rather than 1 means that the maker holds no reference and has none to give
    // back.
    std::atomic<int32> m_count{0};
    // Borrowed from the test and written in the destructor, so it must outlive the object; null
    // when the test does not count.
    std::atomic<int>* m_destroyed;
};

// ---- The second interfaces of inputs, outputs and nodes ----

class AttrDouble : public interfaces::IAttr {
public:
    String name() const override { return {}; }
    // The null type agrees with the is-questions below, which answer false for each type.
    AttrType type() const override { return AttrType_Null; }
    String typeString() const override { return {}; }
    String desc() const override { return {}; }
    interfaces::INode* node() const override { return nullptr; }
    String path() const override { return {}; }
    uint64 index() const override { return 0; }
    bool isInput() const override { return false; }
    bool isOutput() const override { return false; }
// Marks Buffer as the exception for the word choice below: for this word the probe expands to two
// arguments, while for another word the pasted name is no macro and stays a single token.
#define VESSA_TEST_ATTR_IS_PROBE_Buffer ~, 1
// Declares one type question per word. Buffer takes the third argument of the choice, the form
// with a DataType parameter, and the other words take the form without parameters, for instance
// isReal().
#define VESSA_TEST_ATTR_IS(Word, Type)                                                     \
    VESSA_SDK_WORD_CHOICE(                                                                 \
        VESSA_TEST_ATTR_IS_PROBE_##Word, bool is##Word() const override { return false; }, \
        bool is##Word(DataType) const override { return false; })
    // Expands the macro once for each pair of word and type in the SDK's list, so the methods here
    // follow that list without being written out. The helper macros are needed only up to this
    // point and are undefined afterwards.
    VESSA_SDK_TYPED_VALUES(VESSA_TEST_ATTR_IS)
#undef VESSA_TEST_ATTR_IS
#undef VESSA_TEST_ATTR_IS_PROBE_Buffer
    interfaces::IAttrInfo* attrInfo() const override {
        return nullptr;
    }
    // The pointer is neither kept nor released, and attrInfo() stays null after the call.
    bool setAttrInfo(interfaces::IAttrInfo*) override {
        return false;
    }
    // Both overloads refuse, so code that asks before it assigns a node takes its refusing branch
    // unless a test overrides them.
    bool accepts(const String&) const override {
        return false;
    }
    bool accepts(interfaces::INode*) const override {
        return false;
    }
    StringVector accepted() const override {
        return {};
    }
    bool setAccepted(const StringVector&) override {
        return false;
    }
    String label(const String&) const override {
        return {};
    }
    bool setLabel(const String&, const String&) override {
        return false;
    }
    String help(const String&) const override {
        return {};
    }
    bool setHelp(const String&, const String&) override {
        return false;
    }
};

class InputContainerDouble : public interfaces::IInputContainer {
public:
    // Creation fails with null, so code under test that uses the result unchecked will crash here;
    // a test that needs an input overrides this.
    interfaces::IInput* createInput(const String&, AttrType) override { return nullptr; }
    interfaces::IInput* createArray(const String&, AttrType) override { return nullptr; }
    bool hasInput(const String&, AttrType) const override { return false; }
    bool hasInput(uint64, AttrType) const override { return false; }
    // The count of 0 agrees with hasInput() and input() below and above it: the container looks
    // consistently empty, and a loop over the count runs zero times.
    uint64 inputCount() const override { return 0; }
    interfaces::IInput* input(const String&) override { return nullptr; }
    interfaces::IInput* input(uint64) override { return nullptr; }
    bool removeInput(const String&) override { return false; }
    bool removeInput(uint64) override { return false; }
    // Removing and clearing report false because nothing was changed.
    bool removeLastInput() override { return false; }
    bool clearInputs() override { return false; }
};

// ---- Counted interfaces; incRef and decRef come from Counted ----

class NodeDouble : public interfaces::INode, public InputContainerDouble {
public:
    // The observer is not stored, so it gets no calls from the double and may be destroyed at any
    // time.
    bool subscribe(NodeObserver*) override { return false; }
    bool unsubscribe(NodeObserver*) override { return false; }
    bool unsubscribeAll() override { return false; }
    interfaces::IInput* meta() override { return nullptr; }
    interfaces::IScene* scene(bool) const override { return nullptr; }
    uint64 hash(const StringVector&) const override { return 0; }
    // Stays false even after setDirty(true), since the setter stores nothing; a test of dirty
    // state has to override both.
    bool dirty(bool) override { return false; }
    void setDirty(bool) override {}
    String type() const override { return {}; }
    String typeDesc() const override { return {}; }
    StringVector bases() const override { return {}; }
    interfaces::INode* convertTo(const String&) override { return nullptr; }
    bool isAbstract() const override { return false; }
    bool isInternal() const override { return false; }
    bool isTypeOf(const String&) const override { return false; }
    bool isTypeOf(const StringVector&) const override { return false; }
    String id() const override { return {}; }
    String name() const override { return {}; }
    String label(const String&) const override { return {}; }
    String help(const String&) const override { return {}; }
    interfaces::ILayout* layout() const override { return nullptr; }
    // The layout is dropped without taking a reference, and layout() goes on answering null.
    void setLayout(interfaces::ILayout*) override {}
    String displayName() const override { return {}; }
    bool setDisplayName(const String&) override { return false; }
    interfaces::IInput* findInput(const String&) const override { return nullptr; }
    interfaces::IOutput* findOutput(const String&) const override { return nullptr; }
    interfaces::IInput* parseInputPath(const String&) override { return nullptr; }
    bool hasOutput(const String&, AttrType) const override { return false; }
    bool hasOutput(uint64, AttrType) const override { return false; }
    uint64 outputCount() const override { return 0; }
    interfaces::IOutput* output(const String&) const override { return nullptr; }
    interfaces::IOutput* output(uint64) const override { return nullptr; }
    interfaces::IOutput* createOutput(const String&, AttrType) override { return nullptr; }
    bool removeOutput(const String&) override { return false; }
    bool removeOutput(uint64) override { return false; }
    bool removeLastOutput() override { return false; }
    bool clearOutputs() override { return false; }
    bool isPath() const override { return false; }
    String asPath() const override { return {}; }
    bool setPath(const String&) override { return false; }
    bool setPath(const String&, const String&, const String&) override { return false; }
    // A null iterator, not an empty list: the caller must check it before calling first(). To give
    // a list that can be walked, a test returns a Counted<NodeIteratorDouble>.
    interfaces::INodeIterator* children(int64) override { return nullptr; }
    // 0 is merely the neutral integer and does not show that the node was found at the first
    // place; a test that depends on a position overrides this.
    int64 indexIn(interfaces::INode*) const override { return 0; }
    bool parentTo(interfaces::INode*) override { return false; }
    bool unparentFrom(interfaces::INode*) override { return false; }
    // The path queries answer null in the same way as children(), so the caller checks before it
    // walks or releases the result.
    interfaces::IPathIterator* paths(const String&, bool) override { return nullptr; }
    interfaces::IPathIterator* paths(const StringVector&, bool) override { return nullptr; }
    interfaces::IPathIterator* pathsTo(interfaces::INode*, bool) override { return nullptr; }
    interfaces::IPathIterator* pathsTo(const String&, bool) override { return nullptr; }
    interfaces::IPath* firstPathTo(interfaces::INode*, bool) override { return nullptr; }
    interfaces::IPath* firstPathTo(const String&, bool) override { return nullptr; }
    interfaces::ILibInfo* libInfo() const override { return nullptr; }
    String libPath() const override { return {}; }
    String libID() const override { return {}; }
    // These questions agree with the null function pointers further down. A test that overrides
    // one side should override the other too, or the node contradicts itself.
    bool hasNodeInit() const override { return false; }
    bool hasNodePrep() const override { return false; }
    bool hasNodeEval() const override { return false; }
    bool hasNodeModify() const override { return false; }
    bool hasNodeChanged() const override { return false; }
    bool hasNodeFree() const override { return false; }
    // False reads as a failed call, not as a skipped one. No entry point is run, whatever the
    // matching has-question says.
    bool nodeInit() override { return false; }
    bool nodePrep() override { return false; }
    // Neither the context nor the result pointer is touched, so the caller's result memory keeps
    // its previous content.
    bool nodeEval(EvalCtx*, void*) override { return false; }
    bool nodeModify(interfaces::ModifyFlags*, interfaces::INode*) override { return false; }
    bool nodeChanged(interfaces::IInput*) override { return false; }
    bool nodeFree() override { return false; }
    // Null means that the caller must test the pointer before it calls through it.
    NodeInitFn nodeInitFn() const override { return nullptr; }
    NodePrepFn nodePrepFn() const override { return nullptr; }
    NodeEvalFn nodeEvalFn() const override { return nullptr; }
    NodeModifyFn nodeModifyFn() const override { return nullptr; }
    NodeChangedFn nodeChangedFn() const override { return nullptr; }
    void* data() const override { return nullptr; }
    String svgIcon(bool) const override { return {}; }
    String htmlHelp(bool, const String&) const override { return {}; }
    interfaces::INodeIterator* dependencies(bool, bool) override { return nullptr; }
    String serialize(bool, bool) override { return {}; }
    interfaces::INode* clone(bool) override { return nullptr; }
    String checkMesh() const override { return {}; }
    uint64 pointCloudCount() const override { return 0; }
    // An empty description without elements, in step with the count of 0 above.
    BufRef pointCloud(double, int64) override { return {}; }
    interfaces::ISvg* renderSvg(int, int, uint32, bool) const override { return nullptr; }
    interfaces::IOutput* defineOutput(const String&, DataType) override { return nullptr; }
};

class InputDouble : public interfaces::IInput, public AttrDouble, public InputContainerDouble {
public:
    uint64 hash(const StringVector&) const override { return 0; }
    // Unlike node meta(), this takes a name and a type, but it too creates nothing and answers
    // null.
    interfaces::IInput* meta(const String&, AttrType) override { return nullptr; }
    bool isMeta() const override { return false; }
    interfaces::IInput* parent() const override { return nullptr; }
    // The connection methods describe one consistent state: no connection can be made, none
    // exists, and output() is null. A test of a connected input has to override connected() and
    // output() together.
    bool canConnect(interfaces::IOutput*) const override { return false; }
    bool connect(interfaces::IOutput*) override { return false; }
    void disconnect() override {}
    bool connected() const override { return false; }
    interfaces::IOutput* output() const override { return nullptr; }
    bool canDisableOutput() const override { return false; }
    bool outputDisabled() const override { return false; }
    // Fails without recording the request, so outputDisabled() remains false afterwards.
    bool disableOutput(bool) override { return false; }
    interfaces::IOutput* disabledOutput() const override { return nullptr; }
    bool isDisabledOutputMeta() const override { return false; }
    interfaces::IInput* disabledInput() const override { return nullptr; }
    AttrType arrayType() const override { return AttrType_Null; }
    DataType bufferType() const override { return DataType(); }
    // The list stays empty after the call, and a chained call such as appendElement()->setNode()
    // would go through null.
    interfaces::IInput* appendElement() override { return nullptr; }
    bool containsElement(interfaces::IInput*) const override { return false; }
// Writes the type's default before it reports failure, so a caller that ignores the result still
// reads a defined value: the identity for a matrix, alpha 1 for a colour. Whatever `out` held
// before is lost. The flag and the context are ignored, so a null context is fine.
#define VESSA_TEST_INPUT_READ(Word, Type)                     \
    bool as##Word(Type& out, bool, EvalCtx*) const override { \
        out = typedDefault<Type>();                           \
        return false;                                         \
    }
    VESSA_SDK_TYPED_VALUES(VESSA_TEST_INPUT_READ)
#undef VESSA_TEST_INPUT_READ
    bool set(interfaces::IInput*) override {
        return false;
    }
// Picks Node as the one word that also brings the overload set(const char*). The overload belongs
// to no type in the list, and declaring it for more than one word would be a redeclaration error.
#define VESSA_TEST_INPUT_WRITE_PROBE_Node ~, 1
// Gives each word its setter, such as setReal() or setMat4(). The second argument of the choice is
// left empty on purpose, so words other than Node add nothing more.
#define VESSA_TEST_INPUT_WRITE(Word, Type)                                                       \
    VESSA_SDK_WORD_CHOICE(                                                                       \
        VESSA_TEST_INPUT_WRITE_PROBE_##Word, , bool set(const char*) override { return false; }) \
    bool set##Word(Type) override {                                                              \
        return false;                                                                            \
    }
    // Must come after both macros above and before their #undef, because the list is expanded
    // here.
    VESSA_SDK_TYPED_VALUES(VESSA_TEST_INPUT_WRITE)
#undef VESSA_TEST_INPUT_WRITE
#undef VESSA_TEST_INPUT_WRITE_PROBE_Node
    String valueToString() const override {
        return {};
    }
    String defaultToString() const override {
        return {};
    }
    // False whatever element type is asked for, matching the null arrayType() above.
    bool isArray(AttrType) const override {
        return false;
    }
    bool isArrayElement(AttrType) const override {
        return false;
    }
    bool isObject() const override {
        return false;
    }
    bool isObjectArray() const override {
        return false;
    }
// The SDK's block list calls this macro by its fixed name, so the name cannot be changed here.
// `block` starts the method name: softMax with the word Quat gives softMaxAsQuat(). As with the
// plain reads, `out` gets the type's default before the failure is reported.
#define VESSA_SDK_ATTR_INFO_READ(block, Block, Word, Type) \
    bool block##As##Word(Type& out) const override {       \
        out = typedDefault<Type>();                        \
        return false;                                      \
    }
// Uses the capitalised form of the block's name, because here it follows "set": SoftMax with Quat
// gives setSoftMaxQuat().
#define VESSA_SDK_ATTR_INFO_WRITE(block, Block, Word, Type) \
    bool set##Block##Word(Type) override {                  \
        return false;                                       \
    }
    // Expands both macros above for the blocks and their types. They are undefined right after it,
    // so that another header can define the same names for its own use of the list.
    VESSA_SDK_ATTR_INFO_BLOCKS
#undef VESSA_SDK_ATTR_INFO_READ
#undef VESSA_SDK_ATTR_INFO_WRITE
};

class OutputDouble : public interfaces::IOutput, public AttrDouble {
public:
    uint64 hash(const StringVector&) const override { return 0; }
    // Refuses from the output's side as InputDouble does from the input's side; the two doubles do
    // not know of each other, so a test that joins them overrides both.
    bool canConnect(interfaces::IInput*) const override { return false; }
    bool connect(interfaces::IInput*) override { return false; }
    bool disconnect(interfaces::IInput*) override { return false; }
    bool connected() const override { return false; }
    bool connectedTo(interfaces::IInput*) const override { return false; }
    DataType bufferType() const override { return DataType(); }
    // No connected inputs, so both input() overloads answer null and a loop over the count does
    // nothing.
    uint64 inputCount() const override { return 0; }
    interfaces::IInput* input(const String&) const override { return nullptr; }
    interfaces::IInput* input(uint64) const override { return nullptr; }
// A separate macro from the one for inputs, because an output's reads have no flag between the
// value and the context. The default is again written before failing.
#define VESSA_TEST_OUTPUT_READ(Word, Type)              \
    bool as##Word(Type& out, EvalCtx*) const override { \
        out = typedDefault<Type>();                     \
        return false;                                   \
    }
    VESSA_SDK_TYPED_VALUES(VESSA_TEST_OUTPUT_READ)
#undef VESSA_TEST_OUTPUT_READ
    bool isNull() const override {
        return false;
    }
};

// The scene operations that neither the node model nor the definition parser calls: neutral
// answers, for the doubles of both (`Scene` is IScene or the scene's reaction interface).
template <class Scene>
class NeutralSceneOperations : public Scene {
public:
    // The answers below are final for neither double: the methods stay virtual, so a test can
    // override a single one and keep the rest. The `override` on each makes the compiler reject a
    // signature that no longer matches the base, instead of quietly adding a new method.
    int64 id() const override { return 0; }
    uint64 fileVersion() const override { return 0; }
    String fileTime() const override { return {}; }
    StringVector fileComments() const override { return {}; }
    bool subscribe(SceneObserver*) override { return false; }
    bool unsubscribe(SceneObserver*) override { return false; }
    bool unsubscribeAll() override { return false; }
    uint64 nodeCount() const override { return 0; }
    // Null means that nothing was made, and nodeCount() stays 0.
    interfaces::INode* createNode(const String&, const String&, const String&) override {
        return nullptr;
    }
    // Only the overload by name lives here. The one that takes a node is left to the derived
    // double, which must then bring this one back into view.
    interfaces::INode* cloneNode(const String&, bool, bool) override { return nullptr; }
    interfaces::INodeIterator* cloneNodes(const StringVector&, bool, bool) override {
        return nullptr;
    }
    interfaces::INodeIterator* findNodes(const StringVector&, bool, bool) const override {
        return nullptr;
    }
    StringVector nodeNames(const String&) const override { return {}; }
    StringVector nodeNames(const StringVector&) const override { return {}; }
    interfaces::INodeIterator* nodes(const String&, bool) const override { return nullptr; }
    interfaces::INodeIterator* nodes(const StringVector&, bool) const override { return nullptr; }
    interfaces::INodeIterator* nodes(interfaces::ILibInfo*) const override { return nullptr; }
    interfaces::IInput* parseInputPath(const String&) const override { return nullptr; }
    StringVector libIDs() const override { return {}; }
    StringVector libPaths() const override { return {}; }
    interfaces::ILibInfo* libInfo(const String&) const override { return nullptr; }
    uint64 defCount() const override { return 0; }
    StringVector defCategories() const override { return {}; }
    interfaces::INodeIterator* defs(const String&) const override { return nullptr; }
    interfaces::INodeIterator* defs(interfaces::ILibInfo*) const override { return nullptr; }
    // The number of definitions removed, 0 in agreement with defCount().
    uint64 clearDefs() override { return 0; }
    bool parseDefs(const String&) override { return false; }
    bool loadDefs(const String&) override { return false; }
    String htmlHelp(const String&) override { return {}; }
    // The String reference is left as the caller passed it, so it carries no result.
    String writeHtmlHelp(String&, const String&) override { return {}; }
    bool showHtmlHelp(String&, const String&) override { return false; }
    interfaces::IPathIterator* paths(const String&, bool) const override { return nullptr; }
    interfaces::IPathIterator* paths(const StringVector&, bool) const override { return nullptr; }
    interfaces::IPathIterator* pathsTo(interfaces::INode*, bool) const override { return nullptr; }
    interfaces::IPathIterator* pathsTo(const String&, bool) const override { return nullptr; }
    interfaces::IPath* firstPathTo(interfaces::INode*, bool) const override { return nullptr; }
    interfaces::IPath* firstPathTo(const String&, bool) const override { return nullptr; }
    // Null even when the flag is true; callers have to cope with a scene that has none of these
    // nodes.
    interfaces::INode* global(bool) override { return nullptr; }
    interfaces::INode* state(bool) override { return nullptr; }
    interfaces::INode* world(bool) override { return nullptr; }
    interfaces::INode* settings(bool) override { return nullptr; }
    interfaces::INode* camera() const override { return nullptr; }
    interfaces::INode* environment() const override { return nullptr; }
    interfaces::INode* sun() const override { return nullptr; }
    interfaces::INode* solarContext() const override { return nullptr; }
    interfaces::INode* groundPlane() const override { return nullptr; }
    // The typed default of a matrix, the identity, so axes pass through unchanged.
    math::Mat4d axisSystem() const override { return typedDefault<math::Mat4d>(); }
    // Ones rather than zeros: a scale of zero would flatten whatever is multiplied by it and break
    // a division by it.
    math::Vec3d scale() const override { return math::Vec3d(1.0, 1.0, 1.0); }
    interfaces::INode* beautyPass() const override { return nullptr; }
    interfaces::INodeIterator* beautyPasses() const override { return nullptr; }
    interfaces::INodeIterator* extraPasses() const override { return nullptr; }
    interfaces::INodeIterator* allPasses() const override { return nullptr; }
    interfaces::INode* defaultMaterial() const override { return nullptr; }
    interfaces::INode* overrideMaterial() const override { return nullptr; }
    interfaces::INodeIterator* stateDependencies(const StringVector&, bool) const override {
        return nullptr;
    }
    interfaces::INodeIterator* unreferencedNodes(const StringVector&) const override {
        return nullptr;
    }
    String location(bool) const override { return {}; }
    String setLocation(const String&) override { return {}; }
    // 1 rather than 0, so that code which shares work among the threads still has one to use and
    // does not divide by zero.
    uint64 numThreads(bool) const override { return 1; }
    uint64 clearNodes(bool, const StringVector&) override { return 0; }
    // Agrees with the removals that follow, which report false or an empty list of names.
    bool canRemoveNode(interfaces::INode*) const override { return false; }
    bool removeNode(interfaces::INode*) override { return false; }
    bool removeNode(const String&) override { return false; }
    StringVector removeNodes(const String&) override { return {}; }
    StringVector removeNodes(const StringVector&) override { return {}; }
    interfaces::INode* restoreNode(const String&) override { return nullptr; }
    void enableUndo() override {}
    void disableUndo() override {}
    // Stays -1 after setUndoLimit(), because the setter stores nothing.
    int64 undoLimit() const override { return -1; }
    void setUndoLimit(int64) override {}
    void clearUndo() override {}
    // With canUndo() and canRedo() false, undo() and redo() fail for any number of steps, and both
    // lists are empty.
    bool canUndo() const override { return false; }
    bool canRedo() const override { return false; }
    bool undo(uint64) override { return false; }
    bool redo(uint64) override { return false; }
    StringVector undoList() const override { return {}; }
    StringVector redoList() const override { return {}; }
    // Not const, unlike the hash of nodes, inputs and outputs; with const added, this would
    // override nothing and fail to compile.
    uint64 hash(const StringVector&) override { return 0; }
    bool isDirty() override { return false; }
    bool parse(const String&) override { return false; }
    String serialize(bool, SceneProgress*) override { return {}; }
    StringVector supportedFileTypes() const override { return {}; }
    bool canRead(const String&) const override { return false; }
    // Null stands for a failed read. The progress object is not called, so a test that waits for
    // progress needs its own override.
    interfaces::INode* read(const String&, bool, SceneProgress*) override { return nullptr; }
    interfaces::INode* import(const String&, SceneProgress*, bool) override { return nullptr; }
    bool write(const String&, SceneProgress*) override { return false; }
    interfaces::IScene* clone() override { return nullptr; }
    // Hands the text back unchanged instead of empty, so a path or name that goes through macro
    // expansion keeps its value: "a/b.png" stays "a/b.png".
    String applyMacros(const String& text) const override { return text; }
    String ocioConfig() const override { return {}; }
    String applyOcioConfig() override { return {}; }
    String colorSpace() const override { return {}; }
    String outputName(bool) const override { return {}; }
    String outputDir(bool) const override { return {}; }
    String outputPath(interfaces::INode*) const override { return {}; }
    // Empty, not the path that was asked about; unlike applyMacros(), this loses the input's
    // value.
    String resolveInputPath(interfaces::INode*, bool) override { return {}; }
    bool resolveInputPaths(bool) override { return false; }
    String vsiPath(interfaces::INode*) const override { return {}; }
    String vsiTempPath(interfaces::INode*) const override { return {}; }
    bool canResumeVsi(interfaces::INode*) override { return false; }
    StringVector allResources(bool) override { return {}; }
    StringVector referencedResources(bool) override { return {}; }
    StringVector missingResources(bool) override { return {}; }
    bool gatherResources(bool) override { return false; }
    void enableEvents() override {}
    void disableEvents() override {}
    // True from the start and also after disableEvents(), since the two switches above keep no
    // state. A test of muted events must override all three.
    bool eventsEnabled() const override { return true; }
    bool inEventGroup() const override { return false; }
};

class SceneDouble : public NeutralSceneOperations<interfaces::IScene> {
public:
    using NeutralSceneOperations::cloneNode;
    // From here on come the operations that the shared template leaves abstract; a double of the
    // scene for the node model or the parser supplies its own versions of them.
    interfaces::INode* findNode(const String&) const override { return nullptr; }
    interfaces::INode* defineNode(const String&) override { return nullptr; }
    interfaces::INode* findDef(const String&) const override { return nullptr; }
    interfaces::INode* findDef(uint64) const override { return nullptr; }
    interfaces::INode* convertNode(interfaces::INode*, const String&) override { return nullptr; }
    // Declaring this overload hides the inherited cloneNode() that takes a name; the using
    // declaration at the top of the class makes both callable again.
    interfaces::INode* cloneNode(interfaces::INode*, bool, bool) override { return nullptr; }
    StringVector nodeTypes() const override { return {}; }
    bool undoEnabled() const override { return false; }
    // Groups are not tracked, so inUndoGroup() is false even between a push and its pop, and an
    // unbalanced pair goes unnoticed. A test of balance counts the calls in overrides.
    void pushUndoGroup() override {}
    void popUndoGroup(const String&, const String&) override {}
    bool inUndoGroup() const override { return false; }
    // The same holds for event groups, whose question inEventGroup() is answered by the shared
    // template.
    void pushEventGroup() override {}
    void popEventGroup() override {}
};

class PathDouble : public interfaces::IPath {
public:
    String path() const override { return {}; }
    uint64 hash() const override { return 0; }
    bool dirty() const override { return false; }
    interfaces::INodeIterator* nodes() const override { return nullptr; }
    // Describes a path without nodes: count 0, null root, leaf and parent, and a null node
    // iterator rather than an empty one.
    uint64 count() const override { return 0; }
    // PathIteratorDouble asks this method when it searches for a node, so a test of that search
    // has to override it.
    bool contains(interfaces::INode*) const override { return false; }
    interfaces::INode* root() const override { return nullptr; }
    interfaces::INode* leaf() const override { return nullptr; }
    interfaces::INode* parent(uint64) const override { return nullptr; }
    // The identity whatever the arguments, so a point transformed by it stays where it is.
    math::Mat4 transform(double, uint64) const override { return typedDefault<math::Mat4>(); }
    bool visible() const override { return false; }
    interfaces::INode* material() const override { return nullptr; }
    interfaces::INode* subdivision() const override { return nullptr; }
};

class LayoutDouble : public interfaces::ILayout {
public:
    // The kind of a layout without content; layoutCount() is 0 and layout() null to match.
    LayoutType type() const override { return LayoutType_Invalid; }
    String name() const override { return {}; }
    String path() const override { return {}; }
    String label(const String&) const override { return {}; }
    bool expand() const override { return false; }
    AttrType attrType() const override { return AttrType_Null; }
    AttrType arrayType() const override { return AttrType_Null; }
    uint64 layoutCount() const override { return 0; }
    interfaces::ILayout* layout(uint64) const override { return nullptr; }
    // False like the other questions, and not derived from type(); a test that checks validity
    // overrides the two together.
    bool isInvalid() const override { return false; }
    bool isLayout() const override { return false; }
    bool isHeader() const override { return false; }
    bool isInput() const override { return false; }
    bool isObject() const override { return false; }
    bool isObjectArray() const override { return false; }
    bool isSeparator() const override { return false; }
};

class LibInfoDouble : public interfaces::ILibInfo {
public:
    // Opens no library: the path is ignored, ok() stays false and status() gives no reason.
    bool load(const String&) override { return false; }
    bool ok() const override { return false; }
    String status() const override { return {}; }
    String summary(interfaces::IScene*) const override { return {}; }
    String name() const override { return {}; }
    String author() const override { return {}; }
    String description() const override { return {}; }
    String url() const override { return {}; }
    String prefix() const override { return {}; }
    String version() const override { return {}; }
    String sdkVersion() const override { return {}; }
    String id() const override { return {}; }
    String file() const override { return {}; }
    String libPath() const override { return {}; }
    String libHash() const override { return {}; }
    String vnfText() const override { return {}; }
    String svgIcon() const override { return {}; }
    interfaces::ISvg* renderSvg(int, int, uint32, bool) const override { return nullptr; }
};

class EnumItemDouble : public interfaces::IEnumItem {
public:
    int64 index() const override { return 0; }
    // Marks the zeros and empty texts of the other answers as no real item's data.
    bool isValid() const override { return false; }
    int64 intValue() const override { return 0; }
    double realValue() const override { return 0.0; }
    String strValue() const override { return {}; }
    String label(const String&) const override { return {}; }
    String help(const String&) const override { return {}; }
};

// ---- Lists ----

// A list over the items it is given, holding one reference to each like the scene's own
// iterators; an empty list is the neutral one.
template <class Interface, class Item>
class ListDouble : public Interface {
public:
    // Takes its own copy of the pointers and one reference per entry, so an item listed twice is
    // counted twice. The loop must read m_items, because the parameter has been moved from. Null
    // entries are not allowed, as each one is called.
    explicit ListDouble(std::vector<Item*> items = {}) : m_items(std::move(items)) {
        for (Item* item : m_items) item->incRef();
    }
    // Gives back exactly the references taken above. An item that no other handle holds is
    // destroyed here: a new Counted item goes from 0 to 1 in the constructor and is deleted now.
    ~ListDouble() override {
        for (Item* item : m_items) item->decRef();
    }

    uint64 count() const override { return m_items.size(); }
    // Restarts the walk from any position; null when the list is empty.
    Item* first() override {
        m_position = 0;
        return current();
    }
    // Past the end comes null, and then the first item again.
    Item* next() override {
        // With two items, first() sets 0 and the following calls move to 1, to 2 (null) and back
        // to 0. An empty list stays at 0 and answers null each time. Called on a fresh list
        // without first(), it skips the first item, because the position already starts at 0.
        m_position = m_position < m_items.size() ? m_position + 1 : 0;
        return current();
    }

protected:
    // Compares addresses only. The caller must pass a pointer of type Item*: an object with
    // several bases can have a different address through another of its interfaces and would not
    // be found.
    bool lists(const void* item) const {
        for (Item* listed : m_items)
            if (listed == item) return true;
        return false;
    }
    // Read-only, because changing the entries would upset the references that the destructor gives
    // back.
    const std::vector<Item*>& items() const { return m_items; }

private:
    // Lends the pointer without adding a reference; it stays valid while the list or another
    // holder keeps the item alive.
    Item* current() const { return m_position < m_items.size() ? m_items[m_position] : nullptr; }

    // Plain pointers, each standing for one counted reference held by this list.
    std::vector<Item*> m_items;
    // Between 0 and the size, where the size itself means past the end.
    std::size_t m_position = 0;
};

class NodeIteratorDouble : public ListDouble<interfaces::INodeIterator, interfaces::INode> {
public:
    using ListDouble::ListDouble;
    // Finds the very node by address; another node of the same name does not count.
    bool contains(interfaces::INode* node) const override { return lists(node); }
};

class PathIteratorDouble : public ListDouble<interfaces::IPathIterator, interfaces::IPath> {
public:
    using ListDouble::ListDouble;
    // Asks whether this very path object is listed, not whether an equal path is.
    bool contains(interfaces::IPath* path) const override { return lists(path); }
    // A node is not itself an entry here, so each path is asked in turn until one says yes. Plain
    // PathDouble items answer false, and so does an empty list.
    bool contains(interfaces::INode* node) const override {
        for (interfaces::IPath* path : items())
            if (path->contains(node)) return true;
        return false;
    }
};

}  // namespace qm::vessa_sdk::testing
