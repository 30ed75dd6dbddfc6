#pragma once

#include "corelib/buf_ref.h"
#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/input_container_handle.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/api/interfaces/modify_flags.h"
#include "sdk/api/layout_handle.h"
#include "sdk/api/lib_info_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/api/svg_handle.h"

namespace qm::vessa_sdk {

class Input;
class Output;
class Path;

// The host's handle of a node: its identity and type, inputs and outputs, place in the transform
// hierarchy, node library and entry points, icon, help and text. Every method asks one operation
// of the node; an orphan answers false, 0, empty or null (-1 for indexIn, the default icon for
// svgIcon(false)) and says nothing.
class QM_API Node : public InputContainerHandle<RefersTo<interfaces::INode>> {
public:
    using InputContainerHandle::InputContainerHandle;

    // ---- Identity, type and state ----
    // The same text as name().
    String id() const;
    String name() const;
    // The String input "name" when it holds text, the file of a path node, else the name.
    String displayName() const;
    bool setDisplayName(String text);
    String label(String lang = String()) const;
    String help(String lang = String()) const;
    String type() const;
    // The type, then the base types in brackets: "T [B1, B2]".
    String typeDesc() const;
    StringVector bases() const;
    bool isAbstract() const;
    bool isInternal() const;
    bool isTypeOf(String type) const;
    bool isTypeOf(StringVector types) const;
    // The ignore list names types whose nodes hash to 0, inputs left out, and "name" for a hash
    // of the content alone.
    uint64 hash(StringVector ignore = StringVector()) const;
    // With `deep`, a dirty node upstream makes this one dirty.
    bool dirty(bool deep = false) const;
    void setDirty(bool dirty);
    // With `referenced`, the scene that references this node's scene, when there is one.
    Scene scene(bool referenced = false) const;
    Node clone(bool withDependencies) const;
    Node convertTo(String type) const;
    // Node implementations alive in the process.
    static int64 instanceCount();

    // ---- Observers ----
    bool subscribe(NodeObserver* observer);
    bool unsubscribe(NodeObserver* observer);
    bool unsubscribeAll();

    // ---- Inputs beyond the container's ----
    // The input at an input path ("node.input.member[2]"); the node's name may be left out.
    Input findInput(String path) const;
    // As findInput, where the path may also start with the node's type or a base type.
    Input parseInputPath(String path) const;
    // The Object input "_meta", made on first use.
    Input meta() const;

    // ---- Outputs ----
    Output createOutput(String name, AttrType type);
    bool hasOutput(String name, AttrType type = AttrType_Null) const;
    bool hasOutput(uint64 index, AttrType type = AttrType_Null) const;
    uint64 outputCount() const;
    Output output(String name) const;
    Output output(uint64 index) const;
    // Every output in creation order, the count asked again after each one.
    OutputVector outputs() const;
    Output findOutput(String path) const;
    bool removeOutput(String name);
    bool removeOutput(uint64 index);
    bool removeLastOutput();
    bool clearOutputs();

    // ---- Path nodes, the transform hierarchy and dependencies ----
    // A node with String inputs "dir", "file" and "ext".
    bool isPath() const;
    String asPath() const;
    bool setPath(String path);
    bool setPath(String dir, String file, String ext);
    // The nodes of an xform's "children": depth 0 the direct ones, a negative depth all.
    NodeVector children(int64 depth = 0) const;
    // The position in the parent's "children", or a negative code (-1 for "not there").
    int64 indexIn(Node parent) const;
    bool parentTo(Node parent);
    bool unparentFrom(Node parent);
    // Instance paths from this xform to the nodes of a type (every node for an empty type).
    PathVector paths(String type = String(), bool visibleOnly = false) const;
    PathVector paths(StringVector types, bool visibleOnly = false) const;
    PathVector pathsTo(Node target, bool visibleOnly = false) const;
    PathVector pathsTo(String targetName, bool visibleOnly = false) const;
    Path firstPathTo(Node target, bool visibleOnly = false) const;
    Path firstPathTo(String targetName, bool visibleOnly = false) const;
    // The nodes this one depends on; `withDependents` adds those that depend on it; `ordered`
    // sorts them into dependency order.
    NodeVector dependencies(bool ordered = false, bool withDependents = false) const;

    // ---- Node library, entry points and the data record ----
    LibInfo libInfo() const;
    String libPath() const;
    String libID() const;
    bool hasNodeInit() const;
    bool hasNodePrep() const;
    bool hasNodeEval() const;
    bool hasNodeModify() const;
    bool hasNodeChanged() const;
    bool hasNodeFree() const;
    bool nodePrep();
    bool nodeModify(interfaces::ModifyFlags* flags, Node target);
    bool nodeChanged(Input input);
    void* data() const;
    // How a user interface presents the node type's inputs.
    Layout layout() const;

    // ---- Icon, help and text ----
    // The node's icon; without one of its own, empty for `ownOnly`, else its base type's icon or
    // the default node icon.
    String svgIcon(bool ownOnly = false) const;
    // A new document with svgIcon(false) rendered into it (Svg::render); an orphan gives an orphan.
    Svg renderSvg(int xres, int yres, uint32 bg = 0, bool bgr = false) const;
    String htmlHelp(bool standalone, String lang = String()) const;
    // The node's statement in scene text.
    String serialize(bool withDependencies, bool writeDefaults) const;

    // ---- Mesh services ----
    // What is wrong with the node as a mesh; empty when nothing is.
    String checkMesh() const;
    uint64 pointCloudCount() const;
    // Points of the meshes below this node: `fraction` of them, at most maxPoints (negative: no
    // limit).
    BufRef pointCloud(double fraction, int64 maxPoints = -1);
};

}  // namespace qm::vessa_sdk

// The handles return one another by value: each header completes the others for its users.
#include "sdk/api/input_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/path_handle.h"
