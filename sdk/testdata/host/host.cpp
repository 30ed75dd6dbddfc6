// A host's first steps with the SDK: handles and their vectors, through the installed headers
// and the shared library alone. Prints each failed check and exits non-zero on any.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <vessa/vessa.h>

static_assert(__cplusplus >= 202002L, "the package target brings C++20");

// Exported by the library for its own check; the host asks it from its own process.
extern "C" bool impl_vessaCoreNodesLinked();

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (ok) return;
    std::printf("failed: %s\n", what);
    ++failures;
}

// Every log line the library writes while subscribed, with its type.
struct LogLines {
    std::vector<std::string> lines;
    std::vector<qm::LogType> types;
};

void recordLine(void* ctx, qm::LogType type, const char* text) {
    auto* log = static_cast<LogLines*>(ctx);
    log->lines.emplace_back(text);
    log->types.push_back(type);
}

// The names of the nodes the scene reports as added, in order.
class AddedNodes : public qm::vessa_sdk::SceneObserver {
public:
    void onNodeAdded(qm::vessa_sdk::Node node) override { names.emplace_back(node.name().buf()); }
    std::vector<std::string> names;
};

// A scene built through the public classes alone: two node types defined with inputs and an
// output, nodes of them, values read and set, a connection, and the scene's lists and lookups.
void buildScene() {
    using namespace qm::vessa_sdk;
    LogLines log;
    qm::subscribeLog(&log, recordLine);
    qm::flushStartupMessages();
    const std::size_t startupLines = log.lines.size();
    {
        Scene scene;
        check(!scene.isNull() && log.lines.size() == startupLines, "Scene() logs nothing");
        check(impl_vessaCoreNodesLinked(), "core nodes linked in the host's process");
        AddedNodes added;
        check(scene.subscribe(&added), "subscribe an observer");

        Node sourceDef = scene.defineNode("hostSource");
        check(!sourceDef.createOutput("out", AttrType_Real).isNull(), "output on a definition");
        Node sinkDef = scene.defineNode("hostSink");
        check(!sinkDef.createInput("amount", AttrType_Real).isNull() &&
                  !sinkDef.createInput("colour", AttrType_Vec3).isNull(),
              "inputs on a definition");

        const Node source = scene.createNode("hostSource", "source", "");
        const Node sink = scene.createNode("hostSink", "sink", "");
        check(!source.isNull() && !sink.isNull(), "nodes of the defined types");

        Input amount = sink.input("amount");
        check(amount.setReal(2.5), "set a Real input");
        const std::size_t before = log.lines.size();
        check(amount.asInt(false, nullptr) == 3, "a Real of 2.5 reads as the Int 3");
        check(log.lines.size() == before + 1 && log.types.back() == qm::LogType::Warning &&
                  log.lines.back().find("Reading") != std::string::npos &&
                  log.lines.back().find("as Int.") != std::string::npos,
              "one warning for reading a Real as Int");

        Input colour = sink.input("colour");
        const qm::math::Vec3 spread =
            colour.setReal(0.5) ? colour.asVec3(false, nullptr) : qm::math::Vec3();
        check(spread.x == 0.5 && spread.y == 0.5 && spread.z == 0.5, "setReal spreads on a Vec3");

        const Output out = source.output("out");
        check(amount.connect(out) && amount.connected() && amount.output() == out,
              "an input connected to an output");
        // A node library's view of the same connection: the context follows it to the output.
        const EvalCtx ctx = EvalCtx::make(amount.impl());
        check(ctx.input() == amount.impl() && ctx.output() == out.impl() && ctx.data() == nullptr,
              "an evaluation context on the connected input");
        const InputVector listeners = out.inputs();
        check(listeners.size() == 1 && listeners[0] == amount, "the output lists its input");

        const NodeVector nodes = scene.nodes();
        check(nodes.size() == 2 && nodes[0] == source && nodes[1] == sink, "the scene's nodes");
        check(scene.findNode("source") == source && scene.findNode("sink") == sink,
              "nodes found by name");
        check(added.names == std::vector<std::string>{"source", "sink"},
              "the observer heard each addition");
        scene.unsubscribe(&added);
    }
    qm::unsubscribeLog(&log);
    check(Scene::instanceCount() == 0 && Node::instanceCount() == 0 &&
              Input::instanceCount() == 0 && Output::instanceCount() == 0,
          "nothing alive once the scene has gone");
}

}  // namespace

// The scene's text without its time line, and with the texture folder put aside: the one line a
// zipped scene changes on purpose.
std::string comparable(qm::vessa_sdk::Scene& scene) {
    std::string text = scene.serialize().buf(), out, line;
    for (char c : text) {
        line += c;
        if (c != '\n') continue;
        if (line.rfind("# time:", 0) != 0 && line.find(".dir ") == std::string::npos) out += line;
        line.clear();
    }
    return out;
}

// A new folder of the host's own; empty (and a failed check) when none can be made.
std::string temporaryFolder() {
    char name[] = "/tmp/vessa-host-XXXXXX";
    const bool made = mkdtemp(name) != nullptr;
    check(made, "temporary folder");
    return made ? name : "";
}

// A scene with a camera, a sensor, a mesh, a file texture and passes, saved as text, binary and
// zipped, and each file read into a new scene: all three give the same scene back.
void saveAndReadScenes() {
    using namespace qm::vessa_sdk;
    const std::string folder = temporaryFolder();
    if (folder.empty()) return;
    if (FILE* image = std::fopen((folder + "/wood.png").c_str(), "wb")) {
        std::fputs("not really a png", image);
        std::fclose(image);
    }

    Scene scene;
    check(scene.loadDefs("load-core-nodes-only"), "built-in definitions");
    Node settings = scene.settings(true);
    scene.world(true);
    // The texture is used by no material, so only a full archive carries it.
    scene.global(false).input("writeMinimalVsz") = false;
    Node camera = scene.createNode("camera", "cam");
    Node sensor = scene.createNode("sensor", "film");
    camera.input("sensor") = sensor;
    camera.input("resolution") = qm::math::Vec2(640, 480);
    settings.input("camera") = camera;
    Node mesh = scene.createNode("mesh", "box");
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    qm::BufRef ref;
    ref.ptr = const_cast<float*>(points);
    ref.type = qm::DataType::Pos3f;
    ref.count = 3;
    mesh.input("steps").input(std::size_t{0}).input("points").setBuffer(ref);
    Node texture = scene.createNode("fileTexture", "wood");
    texture.setPath(qm::String((folder + "/wood.png").c_str()));
    Node beauty = scene.createNode("beautyPass", "beauty");
    settings.input("beautyPass") = beauty;
    settings.input("extraPasses").appendElement() = scene.createNode("albedoPass", "albedo");

    std::string expected;
    for (const char* name : {"/shot.vsa", "/shot.vsx", "/shot.vsz"}) {
        const std::string path = folder + name;
        check(scene.write(path.c_str()), "scene saved");
        // A save lists the scene's node libraries in its global node.
        if (expected.empty()) expected = comparable(scene);
        Scene copy;
        copy.loadDefs("load-core-nodes-only");
        check(!copy.read(path.c_str()).isNull(), "scene read back");
        check(comparable(copy) == expected, "the same scene after a save and a read");
        const std::string dir = copy.findNode("wood").input("dir").asString(false, nullptr).buf();
        check(dir == (std::string(name) == "/shot.vsz" ? folder + "/shot/res" : folder),
              "the texture's folder");
    }
    std::system(("rm -rf " + folder).c_str());
}

// A progress line as a status bar shows it, and an evaluation context as a node library makes
// and changes one.
void progressAndContext() {
    using namespace qm::vessa_sdk;
    const Progress levels("Pendra", 0.5, 3, 65, Progress::kNotAvailable, Progress::kNotAvailable,
                          7);
    check(std::strcmp(levels.toString().buf(),
                      "Pendra | Level: 3 | Next: ? | Elapsed: 1m 5s | Bench: 7") == 0,
          "a progress line");
    const Progress shared = levels;
    check(shared == levels && shared.type() == Progress::Levels, "progress copies share");

    EvalCtx ctx;
    check(ctx.camCtx() && ctx.camCtx()->focalLength == 42.0f && ctx.envCtx() && ctx.hitCtx(),
          "the default records of a context");
    ctx.setForLinear(true);
    ctx.setBbox(qm::math::Aabb(qm::math::Vec3(0.1, 0, 0), qm::math::Vec3(1, 1, 1)));
    check(ctx.isForScalar() && ctx.isForNormal() && ctx.bbox().min.x == double(0.1f),
          "flags and a box of a context");
    ctx.stashUVs();
    ctx.setUV0(0.25, 0.5);
    check(ctx.numUVs() == 16 && ctx.uvs()[0].y == 0.5f, "the scratch sets of a context");
    ctx.unstashUVs();
    check(ctx.uvs() == nullptr, "the sets given back");
}

// A quick material as a host uses one: its type switched, prepared, and its outNode followed to
// the graph it built; the type also set its priority.
void quickMaterial() {
    using namespace qm::vessa_sdk;
    Scene scene;
    check(scene.loadDefs("load-core-nodes-only"), "built-in definitions for a quick material");
    Node material = scene.createNode("quickMaterial", "q");
    check(!material.isNull() && material.nodePrep(), "a quick material prepared");
    check(material.input("type").setString("liquid") && material.nodePrep(),
          "its type switched and prepared again");
    const Node top = scene.findNode(material.output("outNode").asString(nullptr));
    check(!top.isNull() && top.type() == "dielectric" && top.name() == "q_liquid",
          "outNode names the liquid's dielectric");
    check(material.input("priority").asInt(false, nullptr) == 2 &&
              top.input("priority").asInt(false, nullptr) == 2,
          "a liquid's priority on the material and its graph");
}

// An engine as a host first meets it: it starts idle over an empty scene, tells a subscribed
// observer once however often it was subscribed, and leaves nothing alive when it goes.
void engineBasics() {
    using namespace qm::vessa_sdk;
    struct Watcher : EngineObserver {
        int stopped = 0;
        void onStopped(qm::String) override { ++stopped; }
    } watcher;
    {
        Engine engine;
        check(engine.stopped() && !engine.running() && engine.scene().nodes().empty(),
              "a new engine is idle over an empty scene");
        check(engine.subscribe(&watcher) && !engine.subscribe(&watcher),
              "an observer subscribes once");
        check(std::strcmp(Engine::version().buf(), "26.4.0.0") == 0, "the engine's version");
        check(engine.unsubscribe(&watcher), "the observer unsubscribes");
    }
    check(Engine::instanceCount() == 0 && Scene::instanceCount() == 0,
          "nothing alive once the engine has gone");
}

// A saved scene as a host renders it: loaded from its file into an engine, started and stopped.
// Without a render world in the library the start says so (false, and an empty pass stopped);
// either way the observer hears the end, and no engine, scene, node, input or output it made
// stays alive.
void engineRendersASavedScene() {
    using namespace qm::vessa_sdk;
    const std::string folder = temporaryFolder();
    if (folder.empty()) return;
    const std::string path = folder + "/shot.vsa";
    {
        Scene scene;
        check(scene.loadDefs(""), "definitions for the engine's scene");
        Node settings = scene.settings(true);
        settings.input("camera") = scene.createNode("camera", "cam");
        settings.input("beautyPass") = scene.createNode("beautyPass", "beauty");
        check(scene.write(path.c_str()), "the engine's scene saved");
    }
    // The built-in definitions parsed for the first scene stay with the process, for the next.
    const auto alive = [] {
        return std::vector<long long>{Engine::instanceCount(), Scene::instanceCount(),
                                      Node::instanceCount(), Input::instanceCount(),
                                      Output::instanceCount()};
    };
    const std::vector<long long> before = alive();
    struct Listener : EngineObserver {
        std::vector<std::string> calls;
        void onSceneLoaded(Scene) override { calls.emplace_back("loaded"); }
        void onStarting() override { calls.emplace_back("starting"); }
        void onStopped(qm::String pass) override {
            calls.push_back("stopped " + std::string(pass.buf()));
        }
    } listener;
    {
        Engine engine;
        check(engine.subscribe(&listener), "an observer of the engine");
        check(engine.loadScene(path.c_str()), "a saved scene loaded into the engine");
        check(engine.scene().findNode("beauty").type() == "beautyPass",
              "the engine holds its nodes");
        const bool started = engine.start();
        check(engine.stop(true, false) && !engine.running(), "the render stopped");
        check(listener.calls.size() >= 3 && listener.calls[0] == "loaded" &&
                  listener.calls[1] == "starting",
              "loaded, then starting");
        const bool endHeard =
            std::find(listener.calls.begin(), listener.calls.end(),
                      started ? "stopped beauty" : "stopped ") != listener.calls.end();
        check(endHeard, "the end of the render heard");
        check(engine.unsubscribe(&listener), "the observer leaves");
    }
    check(alive() == before && before[0] == 0 && before[1] == 0,
          "nothing alive once the engine has gone");
    std::system(("rm -rf " + folder).c_str());
}

// A new user's first picture: the scene that ships with the project rendered at 4 samples per
// pixel (small, to keep the test short) and written as an EXR.
void rendersTheShippedScene(const char* scenePath) {
    using namespace qm::vessa_sdk;
    const std::string folder = temporaryFolder();
    if (folder.empty()) return;
    const std::string exr = folder + "/room.exr";
    {
        Engine engine;
        check(engine.loadScene(scenePath), "the shipped scene loaded");
        Scene scene = engine.scene();
        Node beauty = scene.beautyPass();
        check(!beauty.isNull() && !scene.camera().isNull(), "the shipped scene's pass and camera");
        if (beauty.isNull() || scene.camera().isNull()) return;
        // The main solver reads its sample limit, in thousands, from an input of its own.
        beauty.createInput("samplesLimit", AttrType_Real).setReal(0.004);
        beauty.input("targetNoise").setInt(0);
        scene.camera().input("resolution") = qm::math::Vec2(64, 64);
        check(engine.start(), "the render started");
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!engine.stopped() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        check(engine.stopped() && !engine.failed(), "the render ended without failing");
        check(engine.writeImage(beauty.name(), exr.c_str(), 32, "linear"), "the EXR written");
    }
    FILE* file = std::fopen(exr.c_str(), "rb");
    char magic[4] = {};
    check(file && std::fread(magic, 1, 4, file) == 4 && magic[0] == 0x76 && magic[1] == 0x2f &&
              magic[2] == 0x31 && magic[3] == 0x01,
          "an EXR file where it was written");
    if (file) std::fclose(file);
    std::system(("rm -rf " + folder).c_str());
}

// The shipped scene's path is the one argument.
int main(int argc, char** argv) {
    using namespace qm::vessa_sdk;

    const Path path;
    check(path.visible() && path.nodes().empty() && path.root().isNull(), "orphan path");
    const Layout layout;
    check(layout.expand() && layout.type() == LayoutType_Invalid && layout.layouts().empty(),
          "orphan layout");
    LibInfo library;
    check(!library.load("missing.vnf") && library.summary(Scene(nullptr)).isEmpty(),
          "orphan library");
    const EnumItem item;
    check(item.index() == -1 && item.realValue() == -1.0, "orphan enum item");

    NodeVector nodes(3, Node());
    check(nodes.size() == 3 && nodes.find(Node()) == 0, "node vector of three orphans");
    const NodeVector shared = nodes;
    const NodeVector copied = nodes.dup();
    nodes.push_back(Node());
    check(shared.size() == 4 && copied.size() == 3, "shared and duplicated vectors");
    check(nodes[100].isNull() && nodes.extract(100).isNull() && nodes.size() == 4,
          "reads past the size");

    InputVector inputs{Input(), Input()};
    OutputVector outputs;
    outputs << Output() << Output();
    PathVector paths;
    paths.resize(2);
    LayoutVector layouts;
    layouts.reserve(5);
    EnumItemVector items;
    items.insert(9, EnumItem());
    check(inputs.size() == 2 && outputs.size() == 2 && paths.size() == 2 &&
              layouts.capacity() == 5 && items.size() == 1,
          "the other vectors");

    Node node;
    check(node.inputs().empty() && node.indexIn(Node()) == -1 && !node.svgIcon(false).isEmpty() &&
              node.svgIcon(true).isEmpty() && node.pointCloud(1.0, -1).ptr == nullptr,
          "orphan node");
    Input input;
    input = 0;
    input = std::size_t{1};
    input = "text";
    check(!input.set(2.5) && input.asQuat(true, nullptr).w == 1.0 && input.typeString() == "Null" &&
              input.help("en") == "(no help available)" && input.precision() == 3 &&
              input.step() == 1.0 && !input.connect(Output()),
          "orphan input");
    const Output output;
    check(output.sample(qm::math::Vec2(0.5, 0.5)).a == 1.0 && output.asMat4(nullptr).m[15] == 1.0 &&
              output.inputs().empty() && Output::instanceCount() >= 0,
          "orphan output");

    buildScene();
    progressAndContext();
    saveAndReadScenes();
    quickMaterial();
    engineBasics();
    engineRendersASavedScene();
    if (argc > 1) rendersTheShippedScene(argv[1]);
    check(argc > 1, "the shipped scene's path given");

    // Image and SVG work comes from the library's modules, found beside the installed library.
    std::vector<qm::math::Rgba8> rgba(4, qm::math::Rgba8(128, 64, 32, 255));
    std::vector<qm::math::Rgbf> rgbf(4);
    check(ColorConfig::transform(Image(2, 2, rgba.data(), rgbf.data()), "linear", "ACEScg"),
          "an image converted through the configuration");
    check(Scene::renderSvg("sphere", 16, 16).ok(), "an icon drawn");

    if (failures == 0) std::printf("host: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
