// The preview scene's files in a scratch user folder. A program of its own: the tests set the
// user folder through the environment, and start this program again as a second process.
#include "sdk/api/preview_path.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "corelib/log.h"
#include "corelib/os/posix_files.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "corelib/testing/os_test_support.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/handles/preview_scene_blob.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the second
// processes inherit the variables set by the EnvScope objects.
extern char** environ;

namespace qm::vessa_sdk {
namespace {

namespace stdfs = std::filesystem;
using qm::testing::printedLine;
using qm::testing::readBytes;

// Set in the environment of the second processes that the concurrency test starts.
constexpr const char* kChildSwitch = "VESSA_TEST_PREVIEW_CHILD";

// The size is passed explicitly because the archive is binary and may hold zero bytes, which would
// cut short a string built from the pointer alone.
std::string blobBytes() {
    const ds::Vector<unsigned char>& blob = impl::previewSceneBlob();
    return std::string(reinterpret_cast<const char*>(blob.data()), blob.size());
}

// A scratch user folder, whose preview folder starts missing.
struct PreviewPath : ::testing::Test {
    // Declared before userDir, which needs its path. Destruction runs the other way, so the
    // variable is dealt with before the folder object goes.
    qm::testing::TempFolder user;
    qm::testing::EnvScope userDir{"VESSA_USER_DIR", user.path()};

    // The name carries the text of vessaSdkVersion, so the paths here and in the child test must
    // change along with the version.
    std::string archive() const { return user / "preview/preview-26.4.0.0.vsz"; }
    std::string scene() const { return user / "preview/preview-26.4.0.0/preview-26.4.0.0.vsx"; }
    std::string resource(const char* name) const {
        return user / ("preview/preview-26.4.0.0/res/" + std::string(name));
    }
    // The archive and a sample of what it unpacks to: the scene and its two images.
    std::vector<std::string> files() const {
        return {archive(), scene(), resource("imageDome.exr"), resource("sphere.png")};
    }
    // The modification time of each of the files.
    std::map<std::string, stdfs::file_time_type> times() const {
        std::map<std::string, stdfs::file_time_type> found;
        for (const std::string& file : files()) found[file] = stdfs::last_write_time(file);
        return found;
    }
    // Calls previewPath; `log` receives what it printed.
    std::string call(std::string& log) const {
        String path;
        log = qm::testing::consoleOutputOf([&] { path = previewPath(); });
        return path.buf();
    }
};

// Takes previewPath through its cases in order: nothing there, all there, only the unpacked scene
// gone, and a scene beside an unreadable archive. Each step builds on the files left by the one
// before.
TEST_F(PreviewPath, FirstCallWritesAndUnpacksTheArchiveLaterCallsFindTheScene) {
    std::string log;
    EXPECT_EQ(call(log), scene());
    for (const std::string& file : files()) EXPECT_TRUE(stdfs::is_regular_file(file)) << file;
    EXPECT_EQ(readBytes(archive()), blobBytes());
    EXPECT_FALSE(stdfs::exists(user / "preview/preview-26.4.0.0.vsx"))
        << "the scene is unpacked into the archive's own folder, not beside it";

    // Equal modification times show that the second call left all four files untouched, which
    // equal contents would not prove.
    const auto first = times();
    EXPECT_EQ(call(log), scene());
    EXPECT_EQ(log, "");
    EXPECT_EQ(times(), first) << "found, nothing written again";

    // Without the unpacked scene the archive is unpacked again, not written again.
    stdfs::remove(scene());
    EXPECT_EQ(call(log), scene());
    EXPECT_TRUE(stdfs::is_regular_file(scene()));
    EXPECT_EQ(stdfs::last_write_time(archive()), first.at(archive()));

    // With the scene there, the archive is not even read.
    qm::testing::writeBytes(archive(), "not an archive");
    EXPECT_EQ(call(log), scene());
    EXPECT_EQ(log, "");
    EXPECT_EQ(readBytes(archive()), "not an archive");
}

TEST_F(PreviewPath, APreviewFolderThatCannotBeMadeFails) {
    // A plain file already has the folder's name, so the folder can't be created.
    qm::testing::writeBytes(user / "preview", "a file where the folder would be");
    std::string log;
    EXPECT_EQ(call(log), "");
    EXPECT_NE(log.find(printedLine(
                  LogType::Error,
                  "Unable to find preview VSZ: failed to find/create preview directory.")),
              std::string::npos)
        << log;
}

TEST_F(PreviewPath, ABrokenArchiveLeftBehindIsWrittenAgain) {
    stdfs::create_directories(user / "preview");
    // Half of the archive is present but does not read, which leads previewPath to its one
    // rewrite. That path logs a warning and no final error, because the second read succeeds.
    qm::testing::writeBytes(archive(), blobBytes().substr(0, blobBytes().size() / 2));
    std::string log;
    EXPECT_EQ(call(log), scene());
    EXPECT_EQ(readBytes(archive()), blobBytes());
    EXPECT_TRUE(stdfs::is_regular_file(scene()));
    EXPECT_NE(log.find("it is written again"), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR] Unable to find preview VSZ"), std::string::npos) << log;
}

// Reads the scene in a Scene of its own, separate from the one previewPath used for unpacking, and
// checks its nodes, its links and the image files it names.
TEST_F(PreviewPath, TheSceneReadsWithTheBuiltInDefinitionsAndItsImagesOpen) {
    std::string log;
    const std::string path = call(log);
    Scene read;
    ASSERT_TRUE(read.loadDefs(String()));
    ASSERT_TRUE(read.read(String(path.c_str())));

    for (const auto& [type, count] : std::map<std::string, uint64>{{"mesh", 4},
                                                                   {"camera", 1},
                                                                   {"thinLens", 1},
                                                                   {"sensor", 1},
                                                                   {"imageDome", 1},
                                                                   {"fileTexture", 1},
                                                                   {"colorRamp", 1},
                                                                   {"state", 1},
                                                                   {"settings", 1}})
        EXPECT_EQ(read.nodes(String(type.c_str())).size(), count) << type;
    // The number of materials is left open; the scene only has to have some.
    EXPECT_FALSE(read.nodes("material").empty());
    EXPECT_TRUE(read.world());
    for (const char* mesh : {"sphere", "body", "plane", "disk"})
        EXPECT_EQ(read.findNode(mesh).type(), String("mesh")) << mesh;
    const Node camera = read.camera();
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera.input("lens").asNode(false).isTypeOf("thinLens"));
    EXPECT_TRUE(camera.input("sensor").asNode(false).isTypeOf("sensor"));
    EXPECT_FALSE(read.cameraPath().isNull()) << "the camera is placed in the world";
    ASSERT_TRUE(read.environment().isTypeOf("imageDome"));

    // The scene names the unpacked images, which open in OpenImageIO.
    const std::string dome = read.environment().asPath().buf();
    const std::string texture = read.nodes("fileTexture")[0].asPath().buf();
    EXPECT_EQ(dome, resource("imageDome.exr"));
    EXPECT_EQ(texture, resource("sphere.png"));
    // Opening a file reads little more than its header, so the script also decodes the pixels. A
    // failed assert ends Python with a nonzero exit code, which the check below sees.
    const char* const script = R"(import sys
import OpenImageIO as oiio
for path, channels in ((sys.argv[1], 3), (sys.argv[2], 3)):
    image = oiio.ImageInput.open(path)
    assert image, oiio.geterror()
    spec = image.spec()
    assert spec.width > 0 and spec.height > 0 and spec.nchannels == channels, path
    assert image.read_image("float") is not None, path
)";
    qm::testing::TempFolder scratch;
    EXPECT_EQ(qm::testing::runPython(scratch, script, dome + " " + texture), 0);
}

// Every caller gets the path of a complete scene: it reads.
void expectReadableScene(const std::string& expected) {
    // The checks are non-fatal, so a wrong path is still followed by the attempt to read it, and
    // both failures are reported.
    const String path = previewPath();
    EXPECT_EQ(std::string(path.buf()), expected);
    Scene read;
    EXPECT_TRUE(read.loadDefs(String()));
    EXPECT_TRUE(read.read(path));
}

using PreviewPathConcurrency = PreviewPath;

// The preview folder starts missing, so all eight threads compete for the first use: one writes
// and unpacks while the others wait at the file lock.
TEST_F(PreviewPathConcurrency, ThreadsAtOnceFindTheFilesComplete) {
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            // Holds each thread until all have been started; otherwise the first could finish
            // before the last begins, and nothing would overlap.
            start.arrive_and_wait();
            expectReadableScene(scene());
        });
    // The files are checked only after each thread has finished, when no write can be under way.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(readBytes(archive()), blobBytes());
    // The archive is written under a temporary name and then renamed, so a leftover ".part" file
    // would mean a write that was not completed.
    for (const stdfs::directory_entry& entry : stdfs::directory_iterator(user / "preview"))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos)
            << "no temporary archive is left: " << entry.path();
}

// Runs in the processes that the next test starts, and only there.
TEST(PreviewPathChild, FindsTheFilesComplete) {
    // The variable is absent in an ordinary run of this program, and the test then skips itself.
    // In a second process it holds the path of the parent's scratch folder.
    const char* user = std::getenv(kChildSwitch);
    if (!user) GTEST_SKIP() << "runs as a second process of PreviewPath.ProcessesAtOnce...";
    // The processes start together once all are running.
    const std::string go = std::string(user) + "/go";
    // Waits for at least ten seconds in all, as 10000 sleeps of one millisecond, and then goes on
    // even if the file has not appeared.
    for (int wait = 0; wait < 10000 && !stdfs::exists(go); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    expectReadableScene(std::string(user) + "/preview/preview-26.4.0.0/preview-26.4.0.0.vsx");
}

// Covers the lock between processes, where the thread test stays within one. The children do all
// the work, and the parent calls previewPath at no point.
TEST_F(PreviewPath, ProcessesAtOnceFindTheFilesComplete) {
    // Must be set before the children start, since each takes its environment at the spawn. The
    // fixture's user folder variable reaches them the same way.
    const qm::testing::EnvScope child(kChildSwitch, user.path());
    const std::string program = os::posix::executablePath().buf();
    // The filter keeps a child to its single test, so it doesn't start further processes. The null
    // pointer ends the list, as posix_spawn requires.
    const char* const argv[] = {program.c_str(), "--gtest_filter=PreviewPathChild.*", nullptr};
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i) {
        pid_t pid = 0;
        // posix_spawn returns the error number itself, so zero means that the child was started.
        ASSERT_EQ(
            posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ),
            0);
        children.push_back(pid);
    }
    // Gives the children time to reach their wait loop, so that the file below releases them
    // nearly together. A child that comes later finds the file at once and still passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    qm::testing::writeBytes(user / "go", "");
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The exit code has a meaning only after a normal exit, so WIFEXITED comes first; a child
        // ended by a signal counts as failed. A failed check in a child arrives here as a nonzero
        // code.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid;
    }
    EXPECT_EQ(readBytes(archive()), blobBytes());
}

}  // namespace
}  // namespace qm::vessa_sdk
