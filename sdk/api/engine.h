#pragma once

#include "corelib/export.h"
#include "corelib/math_vectors.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/typed_vectors.h"
#include "corelib/types.h"
#include "sdk/api/engine_observer.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/api/scene_progress.h"

namespace qm::vessa_sdk {

// The host's handle of a render engine: the scene it renders, its observers, its modes and its
// state. Copies share one engine, which ends with its last handle. Its end calls no observer, but
// waits for the observer calls under way on other threads, so that the host may destroy its
// observers once the end is over; a handle may be dropped inside a notification, and the end then
// finishes once that call, and the engine call that sent it, have returned.
class QM_API Engine : public RefersTo<IRefCounted> {
public:
    // A new engine with an empty scene and its service threads running.
    Engine();
    Engine(const Engine& other) = default;
    Engine& operator=(const Engine& other) = default;
    ~Engine() override;

    // Engine implementations alive in the process.
    static int64 instanceCount();
    // The renderer's version, "major.minor.patch.build".
    static String version();
    // The build time in seconds since 1970-01-01 00:00:00 UTC.
    static uint64 buildDate();
    // The licence notices of the open-source components the library uses.
    static String thirdPartyLicenseInfo();

    // ---- Mesh utilities ----
    // Readies "mesh" nodes for rendering; false when one fails its check.
    static bool optimizeMesh(Node mesh);
    static bool optimizeMeshes(NodeVector meshes);
    // What is wrong with a mesh node; empty when nothing is.
    static String checkMesh(Node mesh);
    // The reports of the meshes that fail their check, in order.
    static StringVector checkMeshes(NodeVector meshes);

    // Never waits for a load, a start or a stop under way.
    Scene scene() const;

    // ---- Loading and render control ----
    // These wait for the render, so from inside a notification on a thread of this engine they
    // fail, and the observers hear why (`onError`, as for every failed load or start); the
    // notifications they send themselves may call back. Another engine's notification is a host
    // thread to this engine.
    // Renders the host's scene object (or, without the shared-scene marker, a copy of it).
    bool loadScene(Scene scene);
    // A new scene with every node definition, read from the file.
    bool loadScene(String path, SceneProgress* progress = nullptr);
    bool start();
    // Always true. From inside a notification on a thread of this engine they only ask, and
    // never wait.
    bool stop(bool wait = true, bool abort = false);
    bool abort(bool wait = true);
    bool pause(bool wait = true, bool abort = false);
    // True when the engine was paused.
    bool resume();
    // Copies the inputs of the named pass node into the render and restarts that pass alone.
    bool reRender(String pass);
    // Further scenes whose edits the engine follows.
    bool subscribeTo(Scene scene);
    bool unsubscribeFrom(Scene scene);

    // ---- Viewport queries ----
    // Pixels are raster columns and rows of the render resolution. Over empty background the
    // picks answer null nodes, 0 and -1; a box of no instance is empty (min above max).
    Node pickInstance(int x, int y);
    Node pickMaterial(int x, int y);
    // The picked instance's key, 0 when nothing is hit (then `name` is left as it is).
    uint64 pickInstanceAndMaterial(Node& instance, Node& material, String& name, int x, int y);
    float pickCameraDistance(int x, int y);
    bool generateRay(math::Vec3f& origin, math::Vec3f& direction, int x, int y);
    // Where along pivot + t * axis the camera ray through the pixel passes closest; 0 when it
    // cannot be told.
    float projectNearestRayPointToPivotAxis(math::Vec3f pivot, math::Vec3f axis, int x, int y);
    // The box around the instances of the keys; every instance when the list is empty.
    void instancesBoundingBoxes(math::Vec3f& min, math::Vec3f& max, ds::UInt64Vector keys);
    // Has no effect.
    void translate(math::Vec3f offset, float amount, ds::UInt64Vector keys);

    // ---- Output and change tracking ----
    // Writes the images of a pass of the running render; the bit depth and colour space may be
    // adjusted to the file type ("auto" follows the file name).
    bool writeImage(String pass, String path, uint64 bitDepth, String colorSpace);
    // Only edits of these nodes reach the render; an empty list lets every edit through.
    void setFilter(NodeVector nodes);

    // ---- Observers ----
    // False when the observer is already subscribed; it is called once per notification, from
    // the next notification on.
    bool subscribe(EngineObserver* observer);
    // Once these return, no call of the removed observers begins, and none runs on another
    // thread (a thread that is itself unsubscribing from inside a call is not waited for), so the
    // host may destroy them.
    bool unsubscribe(EngineObserver* observer);
    bool unsubscribeAll();

    // ---- Modes ----
    void enableInteractiveMode();
    void disableInteractiveMode();
    void enableDisplayTransform();
    void disableDisplayTransform();
    void enableFileWatcher();
    void disableFileWatcher();

    // ---- State ----
    bool rendering() const;
    bool stopping() const;
    bool aborting() const;
    bool stopped() const;
    bool failed() const;
    bool running() const;
    bool paused() const;
    bool interactiveModeEnabled() const;
    bool displayTransformEnabled() const;
    bool fileWatcherEnabled() const;
};

}  // namespace qm::vessa_sdk
