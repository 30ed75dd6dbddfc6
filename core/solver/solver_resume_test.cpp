/*
 * Drives the choice, loading and final tidying of a pass's main and temporary sample-image files,
 * on real files in a temporary folder. SetUp has Python write five small fixture files, place
 * copies them to the two output paths, and nameAt tells by content which one lies where
 * afterwards. The earlier tests use an image double that records calls and returns preset figures;
 * the last one saves and reloads a real image. Order matters: files that a resume should find are
 * placed before the run, files meant for the tidying after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/image/vsi_old_image.h"
#include "core/solver/solver_old.h"
#include "core/testing/solver_test_support.h"
#include "core/testing/vsi_old_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa::testing {
namespace {

// Sample-image headers written by Python's struct module: "valid<n>" has the render's scene
// hash and n iterations, "stale<n>" another hash, "junk" is no sample-image file at all.
const char* const kWriter = R"(import struct, sys
folder = sys.argv[1]
def header(scene_hash, iterations):
    b = b'VSI' + struct.pack('<QQQII', 7, scene_hash, iterations, 0, 0)
    b += struct.pack('<IIffI', 640, 480, 1.0, 0.5, 0) + struct.pack('<I', 1) + struct.pack('<Q', 0)
    return b + b'SAMPLES'
files = {'valid10': header(77, 10), 'valid20': header(77, 20), 'stale5': header(5, 5),
         'stale9': header(5, 9), 'junk': b'my own notes, not samples\n'}
for name, data in files.items():
    open(folder + '/' + name, 'wb').write(data)
)";

// Has to equal the hash that the script writes into the "valid" files; the "stale" ones carry 5.
constexpr uint64 kSceneHash = 77;

struct SolverResume : SolverFixture {
    qm::testing::TempFolder folder;
    std::string mainPath, tempPath;

    // The output folder and name are set before the two paths are asked for, since the main path
    // is built from them. The resolution is the 640 x 480 of the fixture headers, so that they can
    // match this pass.
    void SetUp() override {
        SolverFixture::SetUp();
        ASSERT_EQ(qm::testing::runPython(folder, kWriter, folder.path()), 0);
        settings.input("outputDir") = folder.path().c_str();
        settings.input("outputName") = "img";
        camera.input("resolution") = math::Vec2(640, 480);
        mainPath = scene.vsiPath(beauty).buf();
        tempPath = scene.vsiTempPath(beauty).buf();
        ASSERT_EQ(mainPath, folder / "img.vsi");
    }
    // Puts the fixture file `name` at `path`; an empty name removes what is there.
    void place(const char* name, const std::string& path) {
        // Removing first is needed because copy_file fails on an existing target; removing a file
        // that is not there is no error.
        std::filesystem::remove(path);
        if (name[0]) std::filesystem::copy_file(folder / name, path);
    }
    // The name of the fixture file whose bytes are at `path`, or "" when there is none.
    std::string nameAt(const std::string& path) {
        if (!std::filesystem::exists(path)) return "";
        const std::string bytes = qm::testing::readBytes(path);
        for (const char* name : {"valid10", "valid20", "stale5", "stale9", "junk"})
            if (bytes == qm::testing::readBytes(folder / name)) return name;
        // A file is there but equals no fixture, such as one that a solver saved itself.
        return "?";
    }
};

TEST_F(SolverResume, ChoosesTheFileToResumeFromAndToSaveTo) {
    // A tie goes to the temporary file, because the main one is chosen only with more iterations.
    // When neither file can be resumed, saves go to a free path, the main one first, or else over
    // the file with fewer iterations: stale5 beside stale9 gives the main path, and the reverse
    // gives the temporary one. With "disabled", valid10 is not loaded and not chosen for
    // overwriting either while the other path is free. With "byName", stale5 loads in spite of its
    // other hash.
    const struct {
        const char* main;
        const char* temp;
        const char* mode;
        const char* chosen;  // "main" or "temp"
        bool loads;
    } rows[] = {
        {"valid10", "", "byHash", "main", true},
        {"", "valid10", "byHash", "temp", true},
        {"valid20", "valid10", "byHash", "main", true},
        {"valid10", "valid20", "byHash", "temp", true},
        {"valid10", "valid10", "byHash", "temp", true},
        {"", "", "byHash", "main", false},
        {"stale5", "", "byHash", "temp", false},
        {"stale5", "stale9", "byHash", "main", false},
        {"stale9", "stale5", "byHash", "temp", false},
        {"junk", "junk", "byHash", "temp", false},
        {"valid10", "", "disabled", "temp", false},
        {"", "valid10", "disabled", "main", false},
        {"stale5", "", "byName", "main", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.main) + " / " + row.temp + " / " + row.mode);
        // Both files have to be in place before the run, which reads their headers to make the
        // choice.
        place(row.main, mainPath);
        place(row.temp, tempPath);
        beauty.input("resume") = row.mode;
        // A new solver for each row starts with an empty call record, so the load seen below
        // belongs to this row.
        std::unique_ptr<TestSolver> s = makeSolver(beauty, true);
        s->run(&context, kSceneHash);
        const std::string chosen = std::string(row.chosen) == "main" ? mainPath : tempPath;
        EXPECT_EQ(std::string(s->resumeVsiPath.buf()), chosen);
        EXPECT_EQ(s->sceneHash, kSceneHash);
        EXPECT_TRUE(s->isBeautyPass);
        const auto loads = s->vsiDouble().recorded("load");
        if (row.loads) {
            // Only "byName" makes the load a forced one, which accepts samples of another scene
            // hash.
            const bool forced = std::string(row.mode) == "byName";
            EXPECT_EQ(loads,
                      (std::vector<std::string>{"load " + chosen + (forced ? " forced" : "")}));
        } else {
            EXPECT_TRUE(loads.empty());
        }
        EXPECT_EQ(s->resumed, row.loads);
    }
}

// Total and resumed samples start out equal, so that their difference later counts only what this
// render adds. The figures come from the double, while the 20 and 77 in the log come from the
// header on disk.
TEST_F(SolverResume, ALoadedFileSetsTheResumedFiguresAndLogs) {
    place("valid20", mainPath);
    place("", tempPath);
    std::unique_ptr<TestSolver> s = makeSolver(beauty, true);
    VsiDouble& vsi = s->vsiDouble();
    vsi.loadedTotal = 640 * 480 * 20;
    vsi.loadedSeconds = 300;
    vsi.loadedHostSeconds = 120;
    vsi.loadedSamplesPerPixel = 20;
    const std::string log = logOf([&] { s->run(&context, kSceneHash); });
    EXPECT_NE(log.find("Resume VSI: " + mainPath + " [20 77]"), std::string::npos) << log;
    EXPECT_TRUE(s->resumed);
    EXPECT_EQ(s->totalSamples, 640u * 480 * 20);
    EXPECT_EQ(s->resumedSamples, 640u * 480 * 20);
    EXPECT_EQ(s->resumedSeconds, 300u);
    EXPECT_EQ(s->hostResumedSeconds, 120u);
    EXPECT_EQ(s->vsi->startSamplesPerPixel, 20u);
    // The images are generated once after loading, so they show the resumed samples before new
    // ones arrive.
    EXPECT_EQ(vsi.recorded("generate").size(), 1u);

    // valid20 is still in place, so its header is accepted and only the reading of the samples
    // fails. The solver then starts from zero instead of keeping half-loaded figures.
    std::unique_ptr<TestSolver> broken = makeSolver(beauty, true);
    broken->vsiDouble().loadSucceeds = false;
    const std::string failed = logOf([&] { broken->run(&context, kSceneHash); });
    EXPECT_NE(failed.find("VSI: broken samples"), std::string::npos) << failed;
    EXPECT_FALSE(broken->resumed);
    EXPECT_EQ(broken->totalSamples, 0u);
}

TEST_F(SolverResume, NoResumeWithoutHashSupportOrBeautyPass) {
    place("valid10", mainPath);
    // A file that could be resumed is present throughout, so each solver is held back by one
    // condition alone: a zero hash, no sample-image support, or a pass that is not the beauty
    // pass.
    std::unique_ptr<TestSolver> zero = makeSolver(beauty, true);
    zero->run(&context, 0);
    std::unique_ptr<TestSolver> main = makeSolver(beauty, false);
    main->run(&context, kSceneHash);
    std::unique_ptr<TestSolver> extra = makeSolver(addExtraPass("albedoPass"), true);
    extra->run(&context, kSceneHash);
    for (TestSolver* s : {zero.get(), main.get(), extra.get()}) {
        EXPECT_TRUE(s->resumeVsiPath.isEmpty());
        EXPECT_EQ(s->sceneHash, 0u);
        EXPECT_TRUE(s->vsiDouble().recorded("load").empty());
    }
}

TEST_F(SolverResume, FinalizeKeepsTheBetterFileUnderTheMainName) {
    // The temporary file takes the main name only when it can be resumed and the main one cannot
    // or has fewer iterations; the replaced file becomes the backup. On a tie the main file stays,
    // the opposite of the choice made when resuming. A stale temporary file is removed even beside
    // valid10, since it cannot be resumed. A readable temporary file stays where it is when junk
    // holds the main name.
    const struct {
        const char* main;
        const char* temp;
        const char* mainAfter;
        const char* tempAfter;
        const char* backup;
    } rows[] = {
        {"valid10", "valid20", "valid20", "", "valid10"},
        {"valid20", "valid10", "valid20", "", ""},
        {"valid10", "valid10", "valid10", "", ""},
        {"", "valid10", "valid10", "", ""},
        {"stale5", "valid10", "valid10", "", "stale5"},
        {"valid10", "stale9", "valid10", "", ""},
        // Files that are not sample-image files are never moved or removed.
        {"valid10", "junk", "valid10", "junk", ""},
        {"junk", "valid10", "junk", "valid10", ""},
        {"", "junk", "", "junk", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.main) + " / " + row.temp);
        // A backup from the row before would otherwise be taken for one made by this row.
        place("", mainPath + ".bak");
        std::unique_ptr<TestSolver> s = makeSolver(beauty, true);
        // The run comes first because it stores the scene hash, without which finalizeVsiFiles
        // returns at once. The files can follow, as their headers are read again from disk at that
        // point.
        s->run(&context, kSceneHash);
        place(row.main, mainPath);
        place(row.temp, tempPath);
        s->finalizeVsiFiles();
        EXPECT_EQ(nameAt(mainPath), row.mainAfter);
        EXPECT_EQ(nameAt(tempPath), row.tempAfter);
        EXPECT_EQ(nameAt(mainPath + ".bak"), row.backup);
    }
}

// An owning render would replace valid10 with valid20 here, as the first row of the test above
// shows, so two unchanged files mean that finalizeVsiFiles returned early. Each row meets a
// different one of its conditions.
TEST_F(SolverResume, FinalizeLeavesResumeDataOfRendersThatDidNotOwnIt) {
    std::unique_ptr<TestSolver> interactive = makeSolver(beauty, true);
    interactive->interactive = true;
    std::unique_ptr<TestSolver> main = makeSolver(beauty, false);
    std::unique_ptr<TestSolver> zero = makeSolver(beauty, true);
    std::unique_ptr<TestSolver> extra = makeSolver(addExtraPass("albedoPass"), true);
    const struct {
        const char* what;
        TestSolver* solver;
        uint64 hash;
    } rows[] = {{"interactive", interactive.get(), kSceneHash},
                {"main solver", main.get(), kSceneHash},
                {"hash 0", zero.get(), 0},
                {"extra pass", extra.get(), kSceneHash}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.solver->run(&context, row.hash);
        place("valid10", mainPath);
        place("valid20", tempPath);
        row.solver->finalizeVsiFiles();
        EXPECT_EQ(nameAt(mainPath), "valid10");
        EXPECT_EQ(nameAt(tempPath), "valid20");
    }
}

TEST_F(SolverResume, ARenderWithTheRealImageSavesAndTheNextOneResumesIt) {
    cameraDouble.setSize(4, 3);
    camera.input("resolution") = math::Vec2(4, 3);
    beauty.input("solver") = "dev";
    // A file of another resolution sits under the main name: saves go to the temporary one.
    place("valid10", mainPath);
    place("", tempPath);
    place("", mainPath + ".bak");
    // This solver gets a real image instead of the double, so saving and loading go through actual
    // files.
    TestSolver first(beauty, makeVsiOld(), true);
    first.run(&context, kSceneHash);
    ASSERT_EQ(std::string(first.resumeVsiPath.buf()), tempPath);
    auto& image = dynamic_cast<VsiOldImage&>(*first.vsi);
    for (uint32 y = 0; y < 3; ++y)
        for (uint32 x = 0; x < 4; ++x) {
            image.addSampleAtPixel({0.25f * float(x), 1, float(y)}, {x, y}, {0.5f, 0.25f});
            // Three samples in each of the 4 x 3 pixels make the total of 36 that the next solver
            // must report.
            image.sums.counts.at(x, y) = 3;
        }
    String error;
    ASSERT_TRUE(image.save(beauty, first.resumeVsiPath, kSceneHash, 3, error)) << error.buf();
    // The file just saved can be resumed and the 640 x 480 one cannot, so the latter becomes the
    // backup and the new file moves to the main name.
    first.finalizeVsiFiles();
    EXPECT_EQ(nameAt(mainPath), "?");
    EXPECT_EQ(nameAt(tempPath), "");
    EXPECT_EQ(nameAt(mainPath + ".bak"), "valid10");

    // A separate solver with an empty image, so all it holds after the run was read from the file.
    TestSolver next(beauty, makeVsiOld(), true);
    next.run(&context, kSceneHash);
    ASSERT_TRUE(next.resumed);
    EXPECT_EQ(std::string(next.resumeVsiPath.buf()), mainPath);
    EXPECT_EQ(next.totalSamples, 36u);
    EXPECT_EQ(next.vsi->startSamplesPerPixel, 3u);
    const auto& resumed = dynamic_cast<VsiOldImage&>(*next.vsi);
    // Compared byte for byte: the sums must survive saving and loading without any rounding.
    EXPECT_EQ(bytesOf(resumed.sums.colour), bytesOf(image.sums.colour));
    EXPECT_EQ(bytesOf(resumed.sums.luminance), bytesOf(image.sums.luminance));
    EXPECT_EQ(resumed.sums.hostIds.size(), 1u);
}

}  // namespace
}  // namespace qm::vessa::testing
