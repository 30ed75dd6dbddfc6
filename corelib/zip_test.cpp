/*
 * Packs and unpacks real archives in a temporary folder and compares the results with what
 * Python's zipfile module and the unzip program see, so the writer and the reader are not only
 * checked against each other. The fixture lays down three source files before each test; a test
 * then builds an archive, with the library or with a Python script, runs the call and compares
 * returned paths, progress reports, file bytes and captured console text. Refusals and failures
 * are checked just as closely as successes, through the exact log text and a listing of what is on
 * disk afterwards. The last tests cover entry name splitting, callbacks that throw, and archives
 * reached through links.
 */
#include "corelib/zip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "corelib/testing/os_test_support.h"
#include "corelib/zip_internal.h"

namespace qm {
namespace {

namespace stdfs = std::filesystem;
using testing::consoleOutputOf;
using testing::readBytes;
using testing::runPython;
using testing::TempFolder;
using testing::writeBytes;

std::vector<std::string> toStd(const StringVector& list) {
    std::vector<std::string> out;
    for (uint64 i = 0; i < list.size(); ++i) out.push_back(list[i].buf());
    return out;
}

// Keeps the order of `paths`, which the tests rely on: entries are expected in the archive in the
// order of the list.
StringVector toList(const std::vector<std::string>& paths) {
    StringVector list;
    for (const std::string& p : paths) list.push_back(String(p.c_str()));
    return list;
}

// Every file and folder below `root`, as paths relative to it, sorted.
std::vector<std::string> tree(const std::string& root) {
    std::vector<std::string> out;
    // Throws when `root` does not exist, so a call also requires that the folder is there. Links
    // to folders are listed but not entered, which is the iterator's default.
    for (const auto& entry : stdfs::recursive_directory_iterator(root))
        out.push_back(stdfs::relative(entry.path(), root).string());
    // Directory iteration has no defined order; without the sort the comparisons with fixed lists
    // would depend on the file system.
    std::sort(out.begin(), out.end());
    return out;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own folder
// holding just the files of SetUp, and archives left by one test are not seen by another.
class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        stdfs::create_directories(folder / "a");
        stdfs::create_directories(folder / "b");
        stdfs::create_directories(folder / "out");
        writeBytes(folder / "a/shot.vsx", "scene bytes");
        writeBytes(folder / "b/wood.png", std::string(5000, 'w'));
        writeBytes(folder / "b/Shot.hdr", "hdr");
    }
    std::vector<std::string> sceneFiles() const {
        // The sources lie in different folders, while the expected entry names hold no trace of
        // "a" or "b". Tests that compare reports or listings depend on this order.
        return {folder / "a/shot.vsx", folder / "b/wood.png", folder / "b/Shot.hdr"};
    }
    // Runs a Python script that builds an archive at `archive` from the given source lines
    // (executed with `z`, an open zipfile.ZipFile, and zipfile itself in scope).
    void pythonArchive(const std::string& archive, const std::string& lines) {
        // `lines` becomes the body of the `with` block, so each line passed in must be indented by
        // four spaces. Leaving the block closes the archive, which writes its directory; only then
        // is the file complete.
        const std::string script =
            "import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w', "
            "zipfile.ZIP_DEFLATED) as z:\n" +
            lines;
        // A failed ASSERT returns from this helper only. The calling test goes on, so its later
        // failures may just follow from the archive that was not built.
        ASSERT_EQ(runPython(folder, script, archive), 0);
    }

    TempFolder folder;
};

TEST_F(ZipTest, ScenesWrittenHereAreReadByUnzipAndPython) {
    const std::string archive = folder / "out/shot.vsz";
    std::vector<std::pair<std::string, double>> reports;
    EXPECT_TRUE(fs::writeVsz(String(archive.c_str()), toList(sceneFiles()), [&](fs::VszProgress p) {
        reports.emplace_back(p.info.buf(), p.progress);
    }));
    // Two reports come for each file, the second with the name the entry gets, and both carry the
    // share finished before that file: the second of three files gives 1/3. The value 1.0 is
    // therefore not reported.
    const std::vector<std::pair<std::string, double>> expected = {
        {"Zipping shot.vsx", 0.0},     {"shot.vsx", 0.0},
        {"Zipping wood.png", 1 / 3.0}, {"res/wood.png", 1 / 3.0},
        {"Zipping Shot.hdr", 2 / 3.0}, {"Shot.hdr", 2 / 3.0}};
    // The fractions are compared exactly, without a tolerance, so a change in how the writer
    // computes them can fail here through rounding alone.
    EXPECT_EQ(reports, expected);

    // testzip() reads every entry and returns the first with a bad checksum, or None. The
    // compression check includes the three bytes of Shot.hdr, so small files must be deflated too
    // and not stored.
    const char* script = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
assert z.namelist() == ['shot.vsx', 'res/wood.png', 'Shot.hdr'], z.namelist()
assert all(i.compress_type == zipfile.ZIP_DEFLATED for i in z.infolist())
assert z.read('shot.vsx') == b'scene bytes' and z.read('res/wood.png') == b'w' * 5000
assert z.read('Shot.hdr') == b'hdr'
)";
    // A failing Python assert ends the script with a non-zero exit code, so this one comparison
    // carries all the checks of the script.
    EXPECT_EQ(runPython(folder, script, archive), 0);

    const std::string listing = folder / "listing.txt";
    const std::string unpacked = folder / "unzipped";
    // The -Z1 option prints bare entry names, one to a line in archive order, which makes the
    // listing comparable as a whole.
    EXPECT_EQ(std::system(("unzip -Z1 " + archive + " > " + listing).c_str()), 0);
    EXPECT_EQ(readBytes(listing), "shot.vsx\nres/wood.png\nShot.hdr\n");
    EXPECT_EQ(std::system(("unzip -q " + archive + " -d " + unpacked).c_str()), 0);
    EXPECT_EQ(readBytes(unpacked + "/shot.vsx"), "scene bytes");
    EXPECT_EQ(readBytes(unpacked + "/res/wood.png"), std::string(5000, 'w'));
    EXPECT_EQ(readBytes(unpacked + "/Shot.hdr"), "hdr");
}

TEST_F(ZipTest, ZippedSceneUnpacksIntoAFolderOfItsOwn) {
    const std::string archive = folder / "out/shot.vsz";
    ASSERT_TRUE(fs::writeVsz(String(archive.c_str()), toList(sceneFiles())));
    // The user's own scene and resources beside the archive must survive the unpacking.
    writeBytes(folder / "out/shot.vsx", "user scene");
    stdfs::create_directories(folder / "out/res");
    writeBytes(folder / "out/res/wood.png", "user wood");

    // The folder is the archive path without its extension, and the scene inside takes the
    // archive's base name: out/shot.vsz gives out/shot and out/shot/shot.vsx.
    EXPECT_EQ(fs::vszFolder(String(archive.c_str())), String((folder / "out/shot").c_str()));
    EXPECT_EQ(fs::vszScenePath(String(archive.c_str())),
              String((folder / "out/shot/shot.vsx").c_str()));
    std::vector<std::string> reports;
    EXPECT_TRUE(fs::readVsz(String(archive.c_str()),
                            [&](fs::VszProgress p) { reports.push_back(p.info.buf()); }));
    // Unpacking reports once per entry and shows the whole entry name, "res/wood.png", where
    // packing first showed the bare file name.
    EXPECT_EQ(reports, (std::vector<std::string>{"Unzipping shot.vsx", "Unzipping res/wood.png",
                                                 "Unzipping Shot.hdr"}));
    EXPECT_EQ(readBytes(folder / "out/shot/shot.vsx"), "scene bytes");
    EXPECT_EQ(readBytes(folder / "out/shot/res/wood.png"), std::string(5000, 'w'));
    EXPECT_EQ(readBytes(folder / "out/shot/Shot.hdr"), "hdr");
    EXPECT_EQ(readBytes(folder / "out/shot.vsx"), "user scene");
    EXPECT_EQ(readBytes(folder / "out/res/wood.png"), "user wood");

    // The plain reader lists the extracted files in entry order.
    const StringVector listed =
        fs::readZip(String(archive.c_str()), String((folder / "x").c_str()));
    // readZip puts entries directly below the folder it is given; the extra folder named after the
    // archive comes from readVsz alone.
    EXPECT_EQ(toStd(listed),
              (std::vector<std::string>{folder / "x/shot.vsx", folder / "x/res/wood.png",
                                        folder / "x/Shot.hdr"}));
}

TEST_F(ZipTest, BareArchiveNameUnpacksBesideTheArchive) {
    const std::string archive = folder / "out/shot.vsz";
    ASSERT_TRUE(fs::writeVsz(String(archive.c_str()), toList(sceneFiles())));
    qm::testing::CurrentDirScope inside(folder / "out");
    EXPECT_TRUE(fs::readVsz(String("shot.vsz")));
    EXPECT_EQ(readBytes(folder / "out/shot/shot.vsx"), "scene bytes");
    // An empty output folder means the folder of the archive. Here that is the current one, and
    // the returned paths still come back complete, not relative like the name passed in.
    const StringVector listed = fs::readZip(String("shot.vsz"), String());
    EXPECT_EQ(toStd(listed),
              (std::vector<std::string>{folder / "out/shot.vsx", folder / "out/res/wood.png",
                                        folder / "out/Shot.hdr"}));
}

TEST_F(ZipTest, ReadsArchivesMadeByPython) {
    const std::string archive = folder / "a.vsz";
    pythonArchive(archive, R"(
    z.writestr('res/', b'')
    z.writestr('res/wood.png', b'wood')
    z.writestr('res\\bark.png', b'bark')
    z.writestr('other.vsx', b'first scene')
    z.writestr('res/old.vsx', b'old')
    z.writestr('res/t\u00ebxture.png', b'non-ascii')
    z.writestr('docs/sub/', b'')
    z.writestr('docs/sub/readme.txt', b'readme')
    z.writestr('second.VSX', b'second scene')
    z.writestr(' padded name ', b'pad')
)");
    const std::string out = folder / "unpacked";
    std::vector<std::string> reports;
    const StringVector listed =
        fs::readZip(String(archive.c_str()), String(out.c_str()), [&](fs::ZipProgress p) {
            reports.push_back(p.info.buf());
            EXPECT_LT(p.progress, 1.0);
        });
    // All ten entries are reported, the two folder entries included, but the list below holds only
    // the eight files.
    EXPECT_EQ(reports.size(), 10u);
    // A .vsx entry at the top level is renamed after the archive, a.vsz giving a.vsx, and
    // second.VSX shows that the case of the extension does not matter. res/old.vsx lies deeper and
    // keeps its name. Both renamed scenes are listed, so a.vsx appears twice although one file
    // remains. The backslash in res\bark.png acts as a separator, and the spaces around the padded
    // name are kept.
    EXPECT_EQ(toStd(listed),
              (std::vector<std::string>{
                  out + "/res/wood.png", out + "/res/bark.png", out + "/a.vsx",
                  out + "/res/old.vsx", out + "/res/t\xC3\xABxture.png",
                  out + "/docs/sub/readme.txt", out + "/a.vsx", out + "/ padded name "}));
    EXPECT_EQ(readBytes(out + "/res/bark.png"), "bark");
    EXPECT_EQ(readBytes(out + "/a.vsx"), "second scene");  // both scene entries land here
    EXPECT_EQ(readBytes(out + "/res/old.vsx"), "old");
    EXPECT_EQ(readBytes(out + "/res/t\xC3\xABxture.png"), "non-ascii");
    EXPECT_TRUE(stdfs::is_directory(out + "/docs/sub"));
    EXPECT_EQ(readBytes(out + "/ padded name "), "pad");
}

TEST_F(ZipTest, HostileEntriesWriteNothingOutsideTheFolder) {
    const std::string archive = folder / "arch/evil.zip";
    stdfs::create_directories(folder / "arch");
    // The machine may already have this file, so the test compares its presence before and after
    // the call instead of requiring that it is absent.
    const bool etcHadX = stdfs::exists("/etc/x");
    pythonArchive(archive, R"(
    z.writestr('../x', b'up')
    z.writestr('/etc/x', b'absolute')
    z.writestr('res\\..\\..\\x', b'backslash up')
    z.writestr('res/../../y', b'slash up')
    z.writestr('C:/x', b'drive')
    z.writestr('c:x', b'drive relative')
    z.writestr('\\\\server\\share\\x', b'unc')
    z.writestr('./ok.txt', b'ok')
    z.writestr('res/good.png', b'good')
)");
    // The output folder sits two levels below the temporary folder on purpose: "../x" or
    // "res/../../y", if followed, would land in arch/, where the listing of the whole tree below
    // shows it.
    const std::string out = folder / "arch/out";
    StringVector listed;
    const std::string log = consoleOutputOf(
        [&] { listed = fs::readZip(String(archive.c_str()), String(out.c_str())); });
    // Seven of the nine entries are refused, yet the two good ones are still extracted: a refused
    // name skips that entry and does not end the call.
    EXPECT_EQ(toStd(listed), (std::vector<std::string>{out + "/ok.txt", out + "/res/good.png"}));
    // Each name must appear in the log as it stands in the archive, with its separators unchanged
    // and the line ending straight after it.
    for (const char* name :
         {"../x", "/etc/x", "res\\..\\..\\x", "res/../../y", "C:/x", "c:x", "\\\\server\\share\\x"})
        EXPECT_NE(log.find(std::string("[WARN] Unaupported file in archive: ") + name + "\n"),
                  std::string::npos)
            << name << "\n"
            << log;
    // Lists the whole temporary folder, not just the output, so a stray file elsewhere in it fails
    // the test. check.py is the script that runPython leaves there.
    EXPECT_EQ(tree(folder.path()),
              (std::vector<std::string>{"a", "a/shot.vsx", "arch", "arch/evil.zip", "arch/out",
                                        "arch/out/ok.txt", "arch/out/res", "arch/out/res/good.png",
                                        "b", "b/Shot.hdr", "b/wood.png", "check.py", "out"}));
    EXPECT_EQ(stdfs::exists("/etc/x"), etcHadX);
}

TEST_F(ZipTest, LinksInsideTheFolderAreNeverWrittenThrough) {
    const std::string archive = folder / "links.zip";
    pythonArchive(archive, R"(
    z.writestr('res/wood.png', b'through a folder link')
    z.writestr('scene.txt', b'through a file link')
    z.writestr('plain.txt', b'plain')
)");
    const std::string outside = folder / "outside";
    stdfs::create_directories(outside);
    writeBytes(outside + "/scene.txt", "keep");
    const std::string out = folder / "target";
    stdfs::create_directories(out);
    // The two links test different steps: this one stands where a parent folder of an entry
    // belongs, the next where the file itself belongs. They fail with the two different messages
    // checked below.
    stdfs::create_directory_symlink(outside, out + "/res");
    stdfs::create_symlink(outside + "/scene.txt", out + "/scene.txt");
    // An existing plain file is replaced, also when it is a hard link to a file elsewhere.
    writeBytes(outside + "/hard.txt", "keep too");
    stdfs::create_hard_link(outside + "/hard.txt", out + "/plain.txt");

    StringVector listed;
    const std::string log = consoleOutputOf(
        [&] { listed = fs::readZip(String(archive.c_str()), String(out.c_str())); });
    // Both linked entries fail, and the plain one after them is still extracted.
    EXPECT_EQ(toStd(listed), (std::vector<std::string>{out + "/plain.txt"}));
    EXPECT_NE(log.find("Failed to create archive subdir: " + out + "/res/wood.png"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Failed to extract file " + out + "/scene.txt from archive."),
              std::string::npos)
        << log;
    EXPECT_EQ(tree(outside), (std::vector<std::string>{"hard.txt", "scene.txt"}));
    EXPECT_EQ(readBytes(outside + "/scene.txt"), "keep");
    // A hard link shares its content with the other name, so this holds only if the reader puts a
    // new file in place of plain.txt; truncating and rewriting the existing one would change
    // hard.txt as well.
    EXPECT_EQ(readBytes(outside + "/hard.txt"), "keep too");
    EXPECT_EQ(readBytes(out + "/plain.txt"), "plain");
}

TEST_F(ZipTest, UnpackedSizeIsCapped) {
    const std::string archive = folder / "big.zip";
    pythonArchive(archive, R"(
    z.writestr('one.bin', b'1' * 800)
    z.writestr('two.bin', b'2' * 800)
)");
    const std::string out = folder / "capped";
    StringVector listed;
    const std::string log = consoleOutputOf([&] {
        // Calls the inner function because it takes the limit as a parameter. Each entry of 800
        // bytes fits within 1000, so it is the sum, 1600, that must be compared.
        listed = fs::impl::readZip(String(archive.c_str()), String(out.c_str()), {}, 1000);
    });
    EXPECT_TRUE(listed.empty());
    EXPECT_NE(log.find("unpacks to more than 1000 bytes"), std::string::npos) << log;
    // tree() throws for a missing folder, so this also requires that the refused call has created
    // the output folder and left it empty.
    EXPECT_TRUE(tree(out).empty());

    // The limit itself is allowed: 1600 bytes pass under a limit of 1600.
    listed = fs::impl::readZip(String(archive.c_str()), String(out.c_str()), {}, 1600);
    EXPECT_EQ(listed.size(), 2u);
}

TEST_F(ZipTest, FailedWriteKeepsTheOldArchive) {
    const std::string archive = folder / "out/keep.vsz";
    ASSERT_TRUE(fs::writeZip(String(archive.c_str()), toList({folder / "a/shot.vsx"})));
    const std::string before = readBytes(archive);
    stdfs::create_directories(folder / "c");
    // Has the same file name as b/wood.png but lies in another folder. writeZip names entries by
    // file name alone, so the two collide in the last case below.
    writeBytes(folder / "c/wood.png", "another wood");

    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string message;
    };
    const Case cases[] = {
        {"missing file",
         {folder / "a/shot.vsx", folder / "missing.png"},
         "[ERROR] Cannot add non-existent file to archive: " + folder / "missing.png"},
        {"folder in the list",
         {folder / "a"},
         "[ERROR] Cannot add non-existent file to archive: " + folder / "a"},
        {"two files under one name",
         {folder / "b/wood.png", folder / "c/wood.png"},
         "[ERROR] Failed to add file to archive: " + folder / "c/wood.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true so that only a real false from the call passes.
        bool written = true;
        const std::string log = consoleOutputOf(
            [&] { written = fs::writeZip(String(archive.c_str()), toList(c.files)); });
        EXPECT_FALSE(written);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(readBytes(archive), before);
        // Nothing but the old archive may remain, so a partly written file beside it fails the
        // test as well.
        EXPECT_EQ(tree(folder / "out"), (std::vector<std::string>{"keep.vsz"}));
    }

    const std::string nowhere = folder / "no/such/folder/x.zip";
    EXPECT_FALSE(fs::writeZip(String(nowhere.c_str()), toList({folder / "a/shot.vsx"})));
    // The writer must not create missing parent folders for its archive, not even the first of
    // them.
    EXPECT_FALSE(stdfs::exists(folder / "no"));
}

TEST_F(ZipTest, EmptyFileListGivesAValidEmptyArchive) {
    const std::string archive = folder / "out/empty.zip";
    EXPECT_TRUE(fs::writeZip(String(archive.c_str()), StringVector()));
    const char* script = R"(
import sys, zipfile
assert zipfile.ZipFile(sys.argv[1]).namelist() == []
)";
    EXPECT_EQ(runPython(folder, script, archive), 0);
    // An archive without entries gives the same empty list as a failed read, so callers cannot
    // tell the two apart by the result.
    EXPECT_TRUE(fs::readZip(String(archive.c_str()), String()).empty());
    EXPECT_EQ(tree(folder / "out"), (std::vector<std::string>{"empty.zip"}));
}

TEST_F(ZipTest, MissingOrDamagedArchivesGiveEmptyResults) {
    const std::string missing = folder / "missing.vsz";
    bool read = true;
    std::string log = consoleOutputOf([&] { read = fs::readVsz(String(missing.c_str())); });
    EXPECT_FALSE(read);
    // Compares the complete output, so a second line for the same failure would fail the test.
    EXPECT_EQ(log, "[ERROR] Cannot expand non-existent archive: " + missing + "\n");

    const std::string damaged = folder / "damaged.zip";
    // Starts with the letters that open a real zip record, but holds no archive structure after
    // them.
    writeBytes(damaged, "PK this is not a zip archive");
    log = consoleOutputOf([&] {
        EXPECT_TRUE(fs::readZip(String(damaged.c_str()), String((folder / "d").c_str())).empty());
    });
    EXPECT_EQ(log, "[ERROR] Failed to initialize archive: " + damaged + "\n");
}

TEST(ZipEntryName, SplitsAtBothSeparatorsAndRefusesEscapes) {
    struct Case {
        const char* name;
        bool accepted;
        bool isFolder;
        std::vector<std::string> parts;
    };
    // Only a part that is exactly ".." is refused, so "x..y" and "..z" pass, and a drive prefix
    // counts only at the start of the name, so "d/c:x" passes. "./" is refused because dropping
    // "." leaves no part.
    const Case cases[] = {
        {"res/wood.png", true, false, {"res", "wood.png"}},
        {"res\\wood.png", true, false, {"res", "wood.png"}},
        {"a//b/./c", true, false, {"a", "b", "c"}},
        {"res/", true, true, {"res"}},
        {"res\\sub\\", true, true, {"res", "sub"}},
        {"x..y/..z", true, false, {"x..y", "..z"}},
        {"d/c:x", true, false, {"d", "c:x"}},
        {"../x", false, false, {}},
        {"a/../../x", false, false, {}},
        {"res\\..\\..\\x", false, false, {}},
        {"/etc/x", false, false, {}},
        {"\\x", false, false, {}},
        {"C:/x", false, false, {}},
        {"c:x", false, false, {}},
        {"", false, false, {}},
        {"./", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<String> parts;
        // Starts as the opposite of the expected value, so a function that forgets to set it is
        // noticed.
        bool isFolder = !c.isFolder;
        EXPECT_EQ(fs::impl::splitEntryName(String(c.name), parts, isFolder), c.accepted);
        // For a refused name just the return value is checked; the contents of `parts` and
        // `isFolder` are left open.
        if (!c.accepted) continue;
        EXPECT_EQ(isFolder, c.isFolder);
        std::vector<std::string> got;
        for (const String& p : parts) got.push_back(p.buf());
        EXPECT_EQ(got, c.parts);
    }
}

// The open descriptors of this process.
uint64 openDescriptors() {
    // The count includes the descriptor that the iterator itself holds on /proc/self/fd. It is
    // there in every call, so two counts can be compared, but a single one is not exact.
    return uint64(
        std::distance(stdfs::directory_iterator("/proc/self/fd"), stdfs::directory_iterator()));
}

// A progress callback that lets the first report through and throws at the second, while an
// archive is open.
struct ThrowOnSecond {
    int calls = 0;
    // A template because the zip and vsz calls pass different progress types; one callback serves
    // all four cases.
    template <class Progress>
    void operator()(Progress) {
        if (++calls == 2) throw std::runtime_error("host gave up");
    }
};

// A host's callback that throws stops the call: nothing crosses the API, every handle is
// closed, one error line names the archive, and the call fails.
TEST_F(ZipTest, ThrowingCallbacksFailTheCallAndLeaveNothingOpen) {
    const std::string archive = folder / "out/shot.vsz";
    ASSERT_TRUE(fs::writeZip(String(archive.c_str()), toList(sceneFiles())));
    const std::string before = readBytes(archive);
    struct Case {
        const char* name;
        std::function<bool()> call;
        std::string message;
    };
    const Case cases[] = {
        {"unpacking",
         [&] {
             // readZip returns a list and no flag, so a non-empty list is taken as success to fit
             // the bool of the other cases.
             return !fs::readZip(String(archive.c_str()), String((folder / "x").c_str()),
                                 ThrowOnSecond{})
                         .empty();
         },
         "Unpacking archive " + archive + " stopped: host gave up"},
        {"unpacking a scene", [&] { return fs::readVsz(String(archive.c_str()), ThrowOnSecond{}); },
         "Unpacking archive " + archive + " stopped: host gave up"},
        {"packing",
         [&] {
             return fs::writeZip(String(archive.c_str()), toList(sceneFiles()), ThrowOnSecond{});
         },
         "Packing archive " + archive + " stopped: host gave up"},
        {"packing a scene",
         [&] {
             return fs::writeVsz(String(archive.c_str()), toList(sceneFiles()), ThrowOnSecond{});
         },
         "Packing archive " + archive + " stopped: host gave up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken right before the call, so that the count afterwards differs only by what the call
        // itself left open.
        const uint64 descriptors = openDescriptors();
        bool succeeded = true;
        const std::string log = consoleOutputOf([&] { EXPECT_NO_THROW(succeeded = c.call()); });
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(log, testing::printedLine(LogType::Error, c.message));
        EXPECT_EQ(openDescriptors(), descriptors);
        // A stopped packing keeps the old archive and leaves no partial one beside it.
        EXPECT_EQ(readBytes(archive), before);
        // Files already unpacked, such as those below "shot/", may stay. Any other name that
        // begins with "shot.vsz" would be a leftover of the stopped packing; rfind with position 0
        // tests for that prefix.
        for (const std::string& name : tree(folder / "out"))
            EXPECT_TRUE(name == "shot.vsz" || name.rfind("shot.vsz", 0) != 0) << name;
    }
}

TEST_F(ZipTest, ArchiveIsReadWhereTheSystemFindsIt) {
    const testing::LinkLayout links(folder.path());
    // The two archives differ in content, three files here and one in the other, so the number of
    // listed files tells which archive was opened.
    ASSERT_TRUE(fs::writeZip(String(links.real("shot.vsz").c_str()), toList(sceneFiles())));
    ASSERT_TRUE(
        fs::writeZip(String(links.folded("shot.vsz").c_str()), toList({folder / "b/wood.png"})));
    const StringVector listed = fs::readZip(String(links.through("shot.vsz").c_str()), String());
    // Has to be an ASSERT: the next line reads listed[0], which must not happen with an empty
    // list.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(readBytes(listed[0].buf()), "scene bytes");
    // With an empty output folder the files must land beside the archive that was really opened,
    // not in the folder checked last.
    EXPECT_EQ(readBytes(links.real("shot.vsx")), "scene bytes");
    EXPECT_EQ(readBytes(links.real("res/wood.png")), std::string(5000, 'w'));
    EXPECT_FALSE(stdfs::exists(links.folded("shot.vsx")));
}

}  // namespace
}  // namespace qm
