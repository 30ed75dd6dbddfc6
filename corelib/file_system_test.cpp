/*
 * Runs the path-based file functions on real files in a temporary tree and compares what they
 * report with what is on disk. Most tests lay out files with the fixture, call through `fs::`,
 * then look at the result by other means, such as std::filesystem or the fixture's own reads, so
 * that a function is not its own witness. Failures are also checked through the last-error record
 * and the captured console output. A few tests go below `fs::` to the helpers in `qm::os::posix`,
 * where the finer outcomes can be seen.
 */
#include "corelib/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "corelib/os/last_error.h"
#include "corelib/os/posix_files.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "corelib/testing/os_test_support.h"

namespace {

namespace fs = qm::fs;
using qm::LogType;
using qm::String;
using qm::StringVector;
using qm::testing::consoleOutputOf;
using qm::testing::printedLine;

// Fixture over a temporary tree: `root` is its folder and `at` gives the full path of a name
// inside it. The helpers here translate between those std::string paths and the library's own
// types.
class FileSystem : public qm::testing::TempTree {
protected:
    String p(const std::string& relative) const { return String(at(relative).c_str()); }

    // Turns listing results into names relative to `root`, in the order received, so that a test
    // can check the sorting too. A path that does not begin with `root` is kept whole, which is
    // what lets the relative listing be told from an absolute one.
    std::vector<std::string> names(const StringVector& paths) const {
        std::vector<std::string> out;
        for (const String& path : paths) {
            std::string text(path.buf(), path.len());
            // Searching backwards from position 0 can match at position 0 only, so this is a
            // prefix test. The extra 1 drops the slash: with root "/t/r", "/t/r/n/e" becomes
            // "n/e".
            if (text.rfind(root + "/", 0) == 0) text = text.substr(root.size() + 1);
            out.push_back(text);
        }
        return out;
    }

    // Files in the folder whose names mark them as left-overs of a replacement.
    std::vector<std::string> strayFiles(const std::string& folder) const {
        // Looks at the folder's direct entries only. The iterator's order is unspecified, so a
        // caller that expects several names would have to sort them first.
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp") != std::string::npos || name.find(".bak") != std::string::npos)
                out.push_back(name);
        }
        return out;
    }
};

// ---- streams ----

TEST_F(FileSystem, StreamsReadWriteSeekAndRecordOpens) {
    FILE* out = fs::Fopen(p("s.bin"), "wb");
    ASSERT_NE(out, nullptr);
    // A successful open is recorded too, with code 0, so an older failure cannot be mistaken for
    // this call's result.
    EXPECT_EQ(qm::os::currentErrorCaller(), "Fopen");
    EXPECT_EQ(qm::os::currentErrorCode(), 0);
    const char data[] = "0123456789";
    EXPECT_EQ(fs::Fwrite(data, 1, 10, out), 10);
    EXPECT_EQ(fs::Fflush(out), 0);
    EXPECT_EQ(fs::Fclose(out), 0);

    // "\" in a stored path text is a separator.
    FILE* in = fs::Fopen((root + "\\s.bin").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(fs::Fseek(in, 4, SEEK_SET), 0);
    EXPECT_EQ(fs::Ftell(in), 4);
    char buffer[4] = {};
    // The result counts elements, not bytes: two elements of two bytes return 2 and fill all four
    // bytes, "4567" from offset 4.
    EXPECT_EQ(fs::Fread(buffer, 2, 2, in), 2);
    EXPECT_EQ(std::string(buffer, 4), "4567");
    // Reopening closes the old opening and takes over its stream, so `in` must not be closed
    // afterwards; `again` is the one to close. The position starts over at 0.
    FILE* again = fs::Freopen(p("s.bin"), "rb", in);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(qm::os::currentErrorCaller(), "Freopen");
    EXPECT_EQ(fs::Ftell(again), 0);
    EXPECT_EQ(fs::Fclose(again), 0);

    EXPECT_EQ(fs::Fopen(p("missing/x.bin"), "rb"), nullptr);
    EXPECT_EQ(qm::os::currentErrorCode(), ENOENT);
    EXPECT_EQ(qm::os::currentErrorCaller(), "Fopen");
    // The C library can open a folder for reading and fail only at the first read. Here the
    // refusal has to come at the open, with EISDIR as its reason.
    EXPECT_EQ(fs::Fopen(root.c_str(), "rb"), nullptr);
    EXPECT_EQ(qm::os::currentErrorCode(), EISDIR);

    EXPECT_EQ(fs::Frename(p("s.bin"), p("t.bin")), 0);
    EXPECT_TRUE(fs::Fremove(p("t.bin")));
    // Removing a missing file is a failure here, whereas `rmFile` returns true for it because
    // nothing is left at the path.
    EXPECT_FALSE(fs::Fremove(p("t.bin")));
    EXPECT_NE(fs::Frename(p("t.bin"), p("u.bin")), 0);
    // Null streams are refused, not dereferenced.
    EXPECT_EQ(fs::Fclose(nullptr), EOF);
    EXPECT_EQ(fs::Fread(buffer, 1, 1, nullptr), 0);
}

TEST_F(FileSystem, OpenedStreamsStayOutOfChildProcesses) {
    // Children started by other code (the host's own, a dialog helper) must not inherit them.
    for (const char* mode : {"wb", "rb", "ab", "r+be"}) {
        // The order of the modes matters: "wb" creates the file that "rb" and "r+be" need. The
        // last one already carries the close-on-exec letter, which must do no harm.
        FILE* stream = fs::Fopen(p("c.bin"), mode);
        ASSERT_NE(stream, nullptr) << mode;
        EXPECT_TRUE(::fcntl(::fileno(stream), F_GETFD) & FD_CLOEXEC) << mode;
        EXPECT_EQ(fs::Fclose(stream), 0);
    }
}

// ---- queries and listings ----

TEST_F(FileSystem, KindQueries) {
    write("d/f.txt");
    struct Case {
        std::string path;
        bool dir, file;
    };
    // The paths cover trailing and doubled separators, backslashes and surrounding spaces, which
    // must not change the answer. "/dev/null" counts as a file because any existing entry that is
    // not a folder does.
    const Case cases[] = {
        {"", false, false},
        {at("d"), true, false},
        {at("d") + "/", true, false},
        {root + "\\d\\", true, false},
        {" " + at("d//f.txt") + " ", false, true},
        {at("missing"), false, false},
        {"/dev/null", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fs::isDir(c.path.c_str()), c.dir);
        EXPECT_EQ(fs::isFile(c.path.c_str()), c.file);
        EXPECT_EQ(fs::exists(c.path.c_str()), c.dir || c.file);
    }
}

TEST_F(FileSystem, ListingsAreSortedAndFilteredByExtension) {
    // The names are created out of order and in mixed letter case, and "n/z/in.vnf" lies one level
    // down, where a listing of "n" must not reach.
    for (const char* name : {"n/c.vnf", "n/a.PNG", "n/d.VNL", "n/b.png", "n/e", "n/z/in.vnf"})
        write(name);
    makeDir("n/y");
    makeDir("n/.hidden");
    // A link to a folder is listed as a folder, so it must appear in `listDirs` and stay out of
    // `listFiles`.
    ASSERT_EQ(::symlink(at("n/y").c_str(), at("n/link").c_str()), 0);

    using Names = std::vector<std::string>;
    EXPECT_EQ(names(fs::listDirs(p("n"))), (Names{"n/.hidden", "n/link", "n/y", "n/z"}));
    EXPECT_EQ(qm::os::currentErrorCaller(), "listDirs");

    // With "png" and ".png" both entries match both images, so each image comes twice, side by
    // side in the sorted result. "*.png" matches nothing because entries are extensions, not
    // patterns.
    const std::pair<StringVector, Names> cases[] = {
        {{}, {"n/a.PNG", "n/b.png", "n/c.vnf", "n/d.VNL", "n/e"}},
        {{".vnf", ".vnl"}, {"n/c.vnf", "n/d.VNL"}},
        {{"vnf"}, {"n/c.vnf"}},
        {{"png", ".png"}, {"n/a.PNG", "n/a.PNG", "n/b.png", "n/b.png"}},
        {{""}, {"n/e"}},
        {{"*.png"}, {}},
    };
    for (const auto& [extensions, expected] : cases)
        EXPECT_EQ(names(fs::listFiles(p("n"), extensions)), expected) << expected.size();

    // A missing folder, or a file in place of the folder, gives an empty list, so the result alone
    // does not tell failure from an empty folder.
    EXPECT_TRUE(fs::listFiles(p("missing"), {}).empty());
    EXPECT_TRUE(fs::listDirs(p("n/e")).empty());

    // A relative folder gives relative results.
    qm::testing::CurrentDirScope inside(root);
    EXPECT_EQ(names(fs::listFiles("n/z", {})), (Names{"n/z/in.vnf"}));
}

// ---- folders ----

TEST_F(FileSystem, MkDirMakesParentsAndRefusesFiles) {
    EXPECT_TRUE(fs::mkDir(p("a/b/c")));
    EXPECT_TRUE(std::filesystem::is_directory(at("a/b/c")));
    EXPECT_TRUE(fs::mkDir(p("a/b")));
    // Dots inside the path are accepted: "a/./b/../b/d" steps into "b", out and in again, and so
    // makes "a/b/d".
    EXPECT_TRUE(fs::mkDir(p("a/./b/../b/d")));
    EXPECT_TRUE(std::filesystem::is_directory(at("a/b/d")));
    EXPECT_FALSE(fs::mkDir(""));

    write("file.txt");
    // Starts as true so that the false checked below can only have come from the call.
    bool made = true;
    // A file already at the path fails without a console message; the reason is left in the
    // last-error record alone. A file in place of a parent, tested next, is logged as well.
    EXPECT_EQ(consoleOutputOf([&] { made = fs::mkDir(p("file.txt")); }), "");
    EXPECT_FALSE(made);
    EXPECT_EQ(qm::os::currentErrorCode(), EEXIST);

    EXPECT_EQ(consoleOutputOf([&] { made = fs::mkDir(p("file.txt/sub")); }),
              printedLine(LogType::Error, "Failed to create dir: " + at("file.txt/sub") +
                                              " [err: " + std::strerror(ENOTDIR) + "]."));
    EXPECT_FALSE(made);
    EXPECT_EQ(qm::os::currentErrorCaller(), "mkDir");
    EXPECT_EQ(qm::os::currentErrorCode(), ENOTDIR);
}

TEST_F(FileSystem, RmDirRemovesOnlyEmptyFolders) {
    write("full/f.txt");
    makeDir("empty");
    bool removed = true;
    // The folder still holds a file, so the system refuses with ENOTEMPTY. The expected reason is
    // built with strerror, which keeps the test independent of the library's wording.
    EXPECT_EQ(consoleOutputOf([&] { removed = fs::rmDir(p("full")); }),
              printedLine(LogType::Error, "Failed to remove dir: " + at("full") +
                                              " [err: " + std::strerror(ENOTEMPTY) + "]."));
    EXPECT_FALSE(removed);
    EXPECT_TRUE(std::filesystem::exists(at("full/f.txt")));
    EXPECT_EQ(qm::os::currentErrorCaller(), "rmDir");

    // A file is turned down with a message of its own, which carries no system error text.
    EXPECT_EQ(consoleOutputOf([&] { removed = fs::rmDir(p("full/f.txt")); }),
              printedLine(LogType::Error, "rmDir called for file: " + at("full/f.txt") + "."));
    EXPECT_FALSE(removed);

    EXPECT_TRUE(fs::rmDir(p("empty/")));
    EXPECT_FALSE(present(at("empty")));
    // Success means that no folder is left at the path, so a folder that never existed counts as
    // removed.
    EXPECT_TRUE(fs::rmDir(p("missing")));
    EXPECT_FALSE(fs::rmDir(""));
}

// The folder functions act where the system finds the path, not where its folded text points.
TEST_F(FileSystem, FolderFunctionsFollowTheSystemThroughALinkAndDotDot) {
    // Gives one name two possible places. If "/l" links to "/r/deep", the system takes "/l/../x"
    // to "/r/x", while folding the text gives "/x". `through` builds such a path, `real` is where
    // the system lands and `folded` is where the text points.
    const qm::testing::LinkLayout links(root);
    auto through = [&](const std::string& name) { return String(links.through(name).c_str()); };

    EXPECT_TRUE(fs::mkDir(through("made")));
    EXPECT_TRUE(std::filesystem::is_directory(links.real("made")));
    EXPECT_FALSE(present(links.folded("made")));

    // Both places get the folder, so removing the wrong one would show even though the call
    // returned true.
    std::filesystem::create_directories(links.real("gone"));
    std::filesystem::create_directories(links.folded("gone"));
    EXPECT_TRUE(fs::rmDir(through("gone")));
    EXPECT_FALSE(present(links.real("gone")));
    EXPECT_TRUE(present(links.folded("gone")));

    // A file at the folded place does not stand in the way of a folder at the real one.
    write("decoy");
    // `write` takes names relative to the root while the layout gives full paths, so the file is
    // made first and then renamed into place.
    std::filesystem::rename(at("decoy"), links.folded("taken"));
    EXPECT_TRUE(fs::mkDir(through("taken")));
    EXPECT_TRUE(std::filesystem::is_directory(links.real("taken")));

    write("r.txt", "real");
    // The source now exists at the real place only; a copy that folded the path would not find it.
    std::filesystem::rename(at("r.txt"), links.real("r.txt"));
    EXPECT_TRUE(fs::copyFile(through("r.txt"), through("copy.txt")));
    EXPECT_EQ(read(links.real("copy.txt")), "real");
    EXPECT_TRUE(fs::rmFile(through("copy.txt")));
    EXPECT_FALSE(present(links.real("copy.txt")));
}

// Checks a purely textual step: "." parts and a trailing slash go, backslashes turn into slashes,
// and a relative path gets the current folder in front. ".." stays, since dropping the part before
// it is wrong when that part is a link: "/a/./b/../c/" becomes "/a/b/../c".
TEST(AbsolutePath, KeepsDotDotForTheSystem) {
    const std::string current = std::filesystem::current_path().string();
    const struct {
        const char* path;
        std::string expected;
    } cases[] = {
        {"/a/./b/../c/", "/a/b/../c"}, {"/a\\b", "/a/b"}, {"/", "/"}, {"", ""},
        {"x/./y", current + "/x/y"},   {".", current},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qm::os::posix::absolutePath(c.path), String(c.expected.c_str())) << c.path;
}

// The system's own resolution: a link followed before the ".." after it, unlike the folded text.
TEST_F(FileSystem, ResolvedPathFollowsLinksAsTheSystemDoes) {
    const qm::testing::LinkLayout links(root);
    // The decoy makes the folded path exist too, so a wrong resolution would still succeed and
    // only the comparison of the paths would reveal it.
    write("x.txt", "decoy");
    write("real/x.txt", "real");
    String resolved;
    ASSERT_TRUE(qm::os::posix::resolvedPath(links.through("x.txt").c_str(), resolved));
    EXPECT_EQ(resolved, String(links.real("x.txt").c_str()));
    EXPECT_FALSE(qm::os::posix::resolvedPath(p("missing.txt"), resolved));
    EXPECT_FALSE(qm::os::posix::resolvedPath(String(), resolved));
}

// The modification time to the nanosecond, before 1970 as after it.
TEST_F(FileSystem, StatusKeepsTheModificationTimeToTheNanosecond) {
    const std::string file = write("t.txt");
    // Nanoseconds count forward even before 1970: -2 s plus 500000000 ns is 1.5 s before the
    // epoch. Rounding toward zero would give -1 s instead.
    for (const timespec when : {timespec{1700000000, 123456789}, timespec{-2, 500000000}}) {
        // utimensat takes the access time first and the modification time second; both are set to
        // the same value.
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        qm::os::posix::FileStatus status;
        ASSERT_TRUE(qm::os::posix::queryStatus(file.c_str(), status));
        EXPECT_EQ(status.mtimeSeconds, when.tv_sec);
        EXPECT_EQ(status.mtimeNanoseconds, when.tv_nsec);
    }
}

TEST_F(FileSystem, RmFileLeavesFoldersAlone) {
    write("f.txt");
    makeDir("d");
    EXPECT_TRUE(fs::rmFile(p("f.txt")));
    EXPECT_FALSE(present(at("f.txt")));
    // The second call finds nothing and still returns true, since the result tells whether a file
    // is left. For the same reason the folder below gives true while staying in place.
    EXPECT_TRUE(fs::rmFile(p("f.txt")));
    EXPECT_TRUE(fs::rmFile(p("d")));
    EXPECT_TRUE(std::filesystem::is_directory(at("d")));
}

// ---- moving ----

TEST_F(FileSystem, MoveReplacesDestinationAndKeepsUnrelatedBackup) {
    write("new.vsx", "new scene");
    write("out.vsx", "old scene");
    // Shares the destination's base name, so a move that parked the old file under ".bak" would
    // overwrite it. It is also why the stray-file check below expects exactly this one name.
    write("out.bak", "the user's own backup");
    EXPECT_TRUE(fs::moveFile(p("new.vsx"), p("out.vsx")));
    EXPECT_EQ(read(at("out.vsx")), "new scene");
    EXPECT_FALSE(present(at("new.vsx")));
    EXPECT_EQ(read(at("out.bak")), "the user's own backup");
    EXPECT_EQ(strayFiles(root), std::vector<std::string>{"out.bak"});

    // Onto a missing destination.
    EXPECT_TRUE(fs::moveFile(p("out.vsx"), p("moved.vsx")));
    EXPECT_EQ(read(at("moved.vsx")), "new scene");
}

TEST_F(FileSystem, FailedMoveChangesNothing) {
    write("dest.vsx", "kept");
    EXPECT_FALSE(fs::moveFile(p("missing.vsx"), p("dest.vsx")));
    EXPECT_EQ(read(at("dest.vsx")), "kept");

    makeDir("folder");
    write("src.vsx", "source");
    // A folder cannot be replaced by a file. The source must survive this failure as well, or its
    // content would be lost.
    EXPECT_FALSE(fs::moveFile(p("src.vsx"), p("folder")));
    EXPECT_EQ(read(at("src.vsx")), "source");
    EXPECT_FALSE(fs::moveFile(p("src.vsx"), p("no/such/folder/x.vsx")));
    EXPECT_EQ(read(at("src.vsx")), "source");
    EXPECT_EQ(strayFiles(root), std::vector<std::string>{});
}

TEST_F(FileSystem, MoveAcrossFileSystems) {
    const std::string other = "/dev/shm";
    qm::os::posix::FileStatus here, there;
    // A rename cannot cross file systems, so the move has to copy and then remove the source. That
    // path is taken only if the two device numbers differ, and the test needs write access on the
    // other side; otherwise it is skipped.
    if (!qm::os::posix::queryStatus(root.c_str(), here) ||
        !qm::os::posix::queryStatus(other.c_str(), there) || here.device == there.device ||
        ::access(other.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "no second writable file system";
    }
    // The process id keeps test runs going on at the same time from sharing this file, which lies
    // outside the temporary tree.
    const std::string source = other + "/vessa-move-" + std::to_string(::getpid()) + ".vsx";
    std::ofstream(source) << "from far away";
    write("out.vsx", "old");
    EXPECT_TRUE(fs::moveFile(source.c_str(), p("out.vsx")));
    EXPECT_EQ(read(at("out.vsx")), "from far away");
    EXPECT_FALSE(present(source));
    EXPECT_EQ(strayFiles(root), std::vector<std::string>{});
}

// The copy that replaces a destination goes through a complete file beside it.
TEST_F(FileSystem, ReplacementKeepsDestinationWhenCopyFails) {
    namespace posix = qm::os::posix;
    write("dest.txt", "precious");
    write("src.txt", "new");
    // The outcome tells which stage ended the work: the source could not be used, the copying
    // broke off, or the finished copy could not take the destination's place. The cases below
    // reach these in that order.
    EXPECT_EQ(posix::replaceWithCopy(p("src.txt"), p("dest.txt")), posix::CopyOutcome::Copied);
    EXPECT_EQ(read(at("dest.txt")), "new");

    write("dest.txt", "precious");
    EXPECT_EQ(posix::replaceWithCopy(p("missing"), p("dest.txt")),
              posix::CopyOutcome::SourceFailed);
    // Reading /proc/self/mem at offset 0 fails after the open: a copy that breaks midway.
    if (::access("/proc/self/mem", R_OK) == 0) {
        EXPECT_EQ(posix::replaceWithCopy("/proc/self/mem", p("dest.txt")),
                  posix::CopyOutcome::CopyFailed);
    }
    // The inner folder keeps "folder" from being empty, so nothing can take its place and the
    // failure comes at the last step, after the copy is complete.
    makeDir("folder/inside");
    EXPECT_EQ(posix::replaceWithCopy(p("src.txt"), p("folder")), posix::CopyOutcome::ReplaceFailed);
    EXPECT_EQ(read(at("dest.txt")), "precious");
    // Three different failures have happened by now, and none may leave its partial or finished
    // copy behind.
    EXPECT_EQ(strayFiles(root), std::vector<std::string>{});
}

// ---- copying ----

TEST_F(FileSystem, CopyMakesOrReplacesTheDestination) {
    // 3 << 20 is 3145728 bytes, large enough to show a copy that stops early.
    const std::string big(3 << 20, 'q');
    write("src.bin", big);
    EXPECT_TRUE(fs::copyFile(p("src.bin"), p("copy.bin")));
    EXPECT_EQ(read(at("copy.bin")), big);

    write("small.txt", "small");
    // Five bytes replace 3145728, so any remainder of the longer old content would show up in the
    // comparison.
    EXPECT_TRUE(fs::copyFile(p("small.txt"), p("copy.bin")));
    EXPECT_EQ(read(at("copy.bin")), "small");
    EXPECT_EQ(read(at("small.txt")), "small");

    // Names that differ only in letter case are different files here.
    EXPECT_TRUE(fs::copyFile(p("small.txt"), p("SMALL.txt")));
    EXPECT_EQ(read(at("SMALL.txt")), "small");
    EXPECT_EQ(strayFiles(root), std::vector<std::string>{});
}

TEST_F(FileSystem, CopyOntoItselfIsRefusedWithAWarning) {
    write("a.txt", "content");
    // A hard link is the same file under an unrelated name, so comparing path texts, even
    // normalized ones, would miss it.
    ASSERT_EQ(::link(at("a.txt").c_str(), at("hard.txt").c_str()), 0);
    qm::testing::CurrentDirScope inside(root);
    for (const char* other : {"./a.txt", "a.txt", "hard.txt"}) {
        bool copied = false;
        // The warning quotes the source as the caller gave it, not as an absolute path; the test
        // enters the folder to be able to pass the bare name.
        EXPECT_EQ(consoleOutputOf([&] { copied = fs::copyFile("a.txt", other); }),
                  printedLine(LogType::Warning, "Cannot copy 'a.txt' to itself."))
            << other;
        // Nothing is copied, yet the result is true: the destination already holds the source's
        // content.
        EXPECT_TRUE(copied);
        EXPECT_EQ(read(at("a.txt")), "content");
    }
}

TEST_F(FileSystem, FailedCopyKeepsTheDestination) {
    write("dest.txt", "precious");
    makeDir("folder");
    EXPECT_FALSE(fs::copyFile(p("missing.txt"), p("dest.txt")));
    // A folder exists but has no content to copy, so it fails as a source just as a missing file
    // does.
    EXPECT_FALSE(fs::copyFile(p("folder"), p("dest.txt")));
    EXPECT_EQ(read(at("dest.txt")), "precious");

    write("src.txt", "new");
    // Missing parent folders are not created on the way; a caller that wants them has to call
    // `mkDir` first.
    EXPECT_FALSE(fs::copyFile(p("src.txt"), p("no/such/folder/x.txt")));
    EXPECT_FALSE(fs::copyFile(p("src.txt"), p("folder")));
    EXPECT_TRUE(std::filesystem::is_directory(at("folder")));
    EXPECT_EQ(strayFiles(root), std::vector<std::string>{});
}

}  // namespace
