#pragma once

#include "corelib/buf_ref.h"
#include "corelib/data_type.h"
#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/interfaces/entry_points.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk::interfaces {

// One node of a scene, or the definition of a node type: its type with the base types, a name,
// inputs (through its second interface, IInputContainer) and outputs, texts, the layout, the node
// library with its entry points, and the transform hierarchy. Operations in slot order, after the
// three of IRefCounted.
class QM_API INode : public IRefCounted {
public:
    // ---- Observers, identity and type ----
    virtual bool subscribe(NodeObserver* observer) = 0;
    virtual bool unsubscribe(NodeObserver* observer) = 0;
    virtual bool unsubscribeAll() = 0;
    // The node's meta input, created on first use.
    virtual IInput* meta() = 0;
    // With `host`, the scene that references this node's scene, when there is one.
    virtual IScene* scene(bool host) const = 0;
    // Structural hash of the inputs; 0 for a node of one of the excluded types.
    virtual uint64 hash(const StringVector& excludedTypes) const = 0;
    // With `deep`, also whether a node upstream is dirty (which then marks this one).
    virtual bool dirty(bool deep) = 0;
    virtual void setDirty(bool dirty) = 0;
    virtual String type() const = 0;
    // The type and, in brackets, the base types.
    virtual String typeDesc() const = 0;
    virtual StringVector bases() const = 0;
    // A node of another type in this node's place (through the scene); null without a scene.
    virtual INode* convertTo(const String& type) = 0;
    virtual bool isAbstract() const = 0;
    virtual bool isInternal() const = 0;
    virtual bool isTypeOf(const String& type) const = 0;
    virtual bool isTypeOf(const StringVector& types) const = 0;
    virtual String id() const = 0;
    virtual String name() const = 0;

    // ---- Texts and layout ----
    virtual String label(const String& lang) const = 0;
    virtual String help(const String& lang) const = 0;
    virtual ILayout* layout() const = 0;
    virtual void setLayout(ILayout* layout) = 0;
    virtual String displayName() const = 0;
    virtual bool setDisplayName(const String& text) = 0;

    // ---- Lookups by path and outputs ----
    virtual IInput* findInput(const String& path) const = 0;
    virtual IOutput* findOutput(const String& path) const = 0;
    // Array positions past the end are appended on the way.
    virtual IInput* parseInputPath(const String& text) = 0;
    virtual bool hasOutput(const String& name, AttrType type) const = 0;
    virtual bool hasOutput(uint64 index, AttrType type) const = 0;
    virtual uint64 outputCount() const = 0;
    virtual IOutput* output(const String& name) const = 0;
    virtual IOutput* output(uint64 index) const = 0;
    virtual IOutput* createOutput(const String& name, AttrType type) = 0;
    virtual bool removeOutput(const String& name) = 0;
    virtual bool removeOutput(uint64 index) = 0;
    virtual bool removeLastOutput() = 0;
    virtual bool clearOutputs() = 0;

    // ---- Path nodes and the transform hierarchy ----
    virtual bool isPath() const = 0;
    virtual String asPath() const = 0;
    virtual bool setPath(const String& path) = 0;
    virtual bool setPath(const String& dir, const String& file, const String& ext) = 0;
    virtual INodeIterator* children(int64 depth) = 0;
    virtual int64 indexIn(INode* parent) const = 0;
    virtual bool parentTo(INode* parent) = 0;
    virtual bool unparentFrom(INode* parent) = 0;
    virtual IPathIterator* paths(const String& type, bool visibleOnly) = 0;
    virtual IPathIterator* paths(const StringVector& types, bool visibleOnly) = 0;
    virtual IPathIterator* pathsTo(INode* target, bool visibleOnly) = 0;
    virtual IPathIterator* pathsTo(const String& targetName, bool visibleOnly) = 0;
    virtual IPath* firstPathTo(INode* target, bool visibleOnly) = 0;
    virtual IPath* firstPathTo(const String& targetName, bool visibleOnly) = 0;

    // ---- Node library and entry points ----
    virtual ILibInfo* libInfo() const = 0;
    virtual String libPath() const = 0;
    virtual String libID() const = 0;
    virtual bool hasNodeInit() const = 0;
    virtual bool hasNodePrep() const = 0;
    virtual bool hasNodeEval() const = 0;
    virtual bool hasNodeModify() const = 0;
    virtual bool hasNodeChanged() const = 0;
    virtual bool hasNodeFree() const = 0;
    virtual bool nodeInit() = 0;
    virtual bool nodePrep() = 0;
    virtual bool nodeEval(EvalCtx* ctx, void* out) = 0;
    virtual bool nodeModify(ModifyFlags* flags, INode* target) = 0;
    virtual bool nodeChanged(IInput* input) = 0;
    virtual bool nodeFree() = 0;
    virtual NodeInitFn nodeInitFn() const = 0;
    virtual NodePrepFn nodePrepFn() const = 0;
    virtual NodeEvalFn nodeEvalFn() const = 0;
    virtual NodeModifyFn nodeModifyFn() const = 0;
    virtual NodeChangedFn nodeChangedFn() const = 0;
    // The node library's data record for this node.
    virtual void* data() const = 0;

    // ---- Icon, help, dependencies, copies, meshes ----
    virtual String svgIcon(bool ownOnly) const = 0;
    virtual String htmlHelp(bool standalone, const String& lang) const = 0;
    virtual INodeIterator* dependencies(bool ordered, bool downstream) = 0;
    virtual String serialize(bool withDependencies, bool writeDefaults) = 0;
    virtual INode* clone(bool withDependencies) = 0;
    // A one-line report of what is wrong with a mesh node's buffers; empty when nothing is.
    virtual String checkMesh() const = 0;
    virtual uint64 pointCloudCount() const = 0;
    virtual BufRef pointCloud(double density, int64 maxCount) = 0;
    virtual ISvg* renderSvg(int xres, int yres, uint32 background, bool bgr) const = 0;
    // A Buffer output whose elements have the data type.
    virtual IOutput* defineOutput(const String& name, DataType elementType) = 0;

protected:
    ~INode() override = default;
};

}  // namespace qm::vessa_sdk::interfaces
