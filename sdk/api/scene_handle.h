#pragma once

#include "corelib/export.h"
#include "corelib/math_types.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/film_fit.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/interfaces/i_scene.h"
#include "sdk/api/sdk_build_date.h"
#include "sdk/api/svg_handle.h"

namespace qm::vessa_sdk {

class LibInfo;
class SceneObserver;
class SceneProgress;

// The host's handle of a scene document: its definitions and nodes, observers, files, undo and
// events. Every method asks the operation of its name; an orphan answers false, 0, empty, null or
// the neutral value noted beside the method, and says nothing.
class QM_API Scene : public RefersTo<interfaces::IScene> {
public:
    // Scopes over a scene; copies share one body, whose last copy closes what its making opened.
    struct UndoScope;
    struct EventScope;
    struct DisableEvents;

    // A new scene document; warns when the built-in node implementations are not in the library.
    Scene();
    // Wraps an existing scene; null gives an orphan.
    Scene(interfaces::IScene* scene);

    // Scene implementations alive in the process.
    static int64 instanceCount();
    // The worker count for a requested count: 0 all logical processors, a positive count itself,
    // a negative one that many fewer than all, but never fewer than one.
    static uint64 computeNumThreads(int64 requested);

    // ---- Camera resolution and region ----
    // The pixels a camera renders: its "resolution", scaled for interactive renders by the
    // settings' "iprScale" percent (10 to 100; a missing scale counts as 100), rounded, at least
    // 32 by 32, as renderedResolution gives it. An orphan camera gives (0, 0).
    static math::Vec2u resolution(Node camera, bool interactive, bool flag);
    // The camera's render region, scaled as the resolution is; with `constrain`, clipped to the
    // resolution (constrainRegion), otherwise rounded with negative sizes made 0. A camera without
    // a region node gives four zeros.
    static math::RegionT<int> region(Node camera, bool interactive, bool flag, bool constrain);

    // ---- Built-in icons ----
    // The SVG text of an icon of the SDK or the core library; empty for an unknown name.
    static String findSvg(String name);
    // The SDK's icon names, sorted, then the core library's.
    static StringVector svgIconNames();
    // A new document with the named icon rendered into it (Svg::render); an unknown name gives
    // an empty document.
    static Svg renderSvg(String name, int xres, int yres, uint32 bg = 0, bool bgr = false);

    // ---- Identity, observers and files ----
    int64 id() const;  // -1 on an orphan
    uint64 hash(StringVector ignore = StringVector()) const;
    uint64 fileVersion() const;
    String fileTime();
    StringVector fileComments();
    bool isDirty() const;
    Scene clone();
    bool subscribe(SceneObserver* observer);
    bool unsubscribe(SceneObserver* observer);
    bool unsubscribeAll();
    bool parse(String text);
    String serialize(bool writeDefaults = false, SceneProgress* progress = nullptr);
    StringVector supportedFileTypes();
    bool canRead(String path) const;
    Node read(String path, bool merge = false, SceneProgress* progress = nullptr);
    Node import(String pathOrText, SceneProgress* progress = nullptr,
                bool numberDisplayNames = false);
    bool write(String path, SceneProgress* progress = nullptr);
    String location(bool applyMacros = false);
    String setLocation(String location);
    String applyMacros(String text);

    // ---- Node libraries and definitions ----
    StringVector libIDs();
    StringVector libPaths();
    LibInfo libInfo(String idOrPath);
    uint64 defCount() const;
    StringVector defCategories();
    NodeVector defs(String category);
    NodeVector defs(LibInfo library);
    uint64 clearDefs();
    bool parseDefs(String text);
    bool loadDefs(String path);
    Node defineNode(String type);
    Node findDef(String type);
    Node findDef(uint64 index);

    // ---- Nodes ----
    uint64 nodeCount() const;
    Node createNode(String type, String name = String(), String displayName = String());
    Node convertNode(Node node, String type);
    Node cloneNode(Node node, bool withDependencies = false, bool numberDisplayNames = false);
    Node cloneNode(String name, bool withDependencies = false, bool numberDisplayNames = false);
    NodeVector cloneNodes(StringVector names, bool withDependencies = false,
                          bool numberDisplayNames = false);
    uint64 clearNodes(bool unreferencedOnly = false, StringVector types = StringVector());
    bool canRemoveNode(Node node) const;
    bool removeNode(Node node);
    bool removeNode(String name);
    StringVector removeNodes(String type);
    StringVector removeNodes(StringVector names);
    // The nodes by their names, in the vector's order.
    StringVector removeNodes(NodeVector nodes);
    Node restoreNode(String name);
    Node findNode(String name);
    NodeVector findNodes(StringVector names, bool ordered = false, bool withDependencies = false);
    StringVector nodeTypes();
    StringVector nodeNames(String type);
    StringVector nodeNames(StringVector types);
    NodeVector nodes(String type = String(), bool ordered = false);
    NodeVector nodes(StringVector types, bool ordered = false);
    NodeVector nodes(LibInfo library);
    NodeVector unreferencedNodes(StringVector types = StringVector());
    NodeVector stateDependencies(StringVector types = StringVector(), bool ordered = false);
    Input parseInputPath(String path);

    // ---- Paths through the world node ----
    PathVector paths(String type, bool visibleOnly = false);
    PathVector paths(StringVector types, bool visibleOnly = false);
    PathVector pathsTo(Node node, bool visibleOnly = false);
    PathVector pathsTo(String name, bool visibleOnly = false);
    Path firstPathTo(Node node, bool visibleOnly = false);
    Path firstPathTo(String name, bool visibleOnly = false);
    // The first path to the camera (hidden ones included) or to the sun (visible ones only);
    // orphan without that node.
    Path cameraPath();
    Path sunPath();

    // ---- Special nodes, passes and scene frame ----
    Node global(bool create = false);
    Node state(bool create = false);
    Node world(bool create = false);
    Node settings(bool create = false);
    Node camera();
    Node environment();
    Node sun();
    Node solarContext();
    Node groundPlane();
    Node defaultMaterial();
    Node overrideMaterial();
    Node beautyPass();
    NodeVector beautyPasses();
    NodeVector extraPasses();
    NodeVector allPasses();
    math::Mat4d axisSystem();  // identity on an orphan
    math::Vec3d scale();       // (1, 1, 1) on an orphan

    // ---- Colour management ----
    String ocioConfig();       // "OCIO" on an orphan
    String applyOcioConfig();  // "Cannot apply OCIO config." on an orphan
    String colorSpace();       // "sRGB" on an orphan

    // ---- Output, input paths, sample-image paths and threads ----
    String outputName(bool applyMacros = false);
    String outputDir(bool applyMacros = false);
    String outputPath(Node pass);
    String resolveInputPath(Node node, bool rewrite = false);
    bool resolveInputPaths(bool rewrite = false);
    String vsiPath(Node pass);
    String vsiTempPath(Node pass);
    bool canResumeVsi(Node pass) const;
    uint64 numThreads(bool interactive = false) const;  // all logical processors on an orphan

    // ---- Help ----
    String htmlHelp(String language);
    // On failure the reason goes into `error`.
    String writeHtmlHelp(String& error, String language);
    bool showHtmlHelp(String& error, String language);

    // ---- Undo and redo ----
    void enableUndo();
    void disableUndo();
    bool undoEnabled() const;
    int64 undoLimit() const;  // -1 on an orphan
    void setUndoLimit(int64 limit);
    void clearUndo();
    bool canUndo() const;
    bool canRedo() const;
    bool undo(uint64 steps = 1);
    bool redo(uint64 steps = 1);
    StringVector undoList();
    StringVector redoList();
    void pushUndoGroup();
    void popUndoGroup(String redoText, String undoText);
    bool inUndoGroup() const;

    // ---- Events ----
    void enableEvents();
    void disableEvents();
    bool eventsEnabled() const;
    void pushEventGroup();
    void popEventGroup();
    bool inEventGroup() const;

    // ---- Resources ----
    StringVector allResources(bool includeMissing = false);
    StringVector referencedResources(bool includeMissing = false);
    StringVector missingResources(bool referencedOnly = false);
    bool gatherResources(bool referencedOnly = false);
};

}  // namespace qm::vessa_sdk

// The scopes are part of the handle: a host that has a scene has them.
#include "sdk/api/scene_scopes.h"  // IWYU pragma: export
