#include "corelib/path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "corelib/testing/os_test_support.h"

namespace {

using qm::Path;
using qm::String;
using qm::StringVector;

std::string str(const String& s) {
    return std::string(s.buf(), s.len());
}

std::vector<std::string> strs(const StringVector& v) {
    std::vector<std::string> out;
    for (const String& s : v) out.push_back(str(s));
    return out;
}

// ---- parsing by text ----

struct ParseCase {
    const char* text;
    std::vector<std::string> components;
    const char* dir;
    const char* file;
    const char* ext;
};

TEST(Path, ParsesTextWithoutResolving) {
    const ParseCase cases[] = {
        {"/a/b.txt", {"a", "b.txt"}, "/a", "b", "txt"},
        {"/a/b.tar.gz", {"a", "b.tar.gz"}, "/a", "b.tar", "gz"},
        {"/a/d/", {"a", "d"}, "/a", "d", ""},
        {"/a", {"a"}, "/", "a", ""},
        {"a/b", {"a", "b"}, "a", "b", ""},
        {".bashrc", {".bashrc"}, "", ".bashrc", ""},
        {"/", {}, "/", "", ""},
        {"a.", {"a."}, "", "a", ""},
        // Text stored by other systems: "\" separates too.
        {"\\a\\b.txt", {"a", "b.txt"}, "/a", "b", "txt"},
        {"tex\\wood.png", {"tex", "wood.png"}, "tex", "wood", "png"},
        {" //a//b/c.d ", {"a", "b", "c.d"}, "/a/b", "c", "d"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Path p(c.text, false);
        EXPECT_EQ(strs(p.components()), c.components);
        EXPECT_EQ(p.dir(), c.dir);
        EXPECT_EQ(p.file(false), c.file);
        EXPECT_EQ(p.ext(false), c.ext);
        EXPECT_FALSE(p.statOK());
        EXPECT_FALSE(p.exists());
        EXPECT_TRUE(p.canonical().isEmpty());
        EXPECT_FALSE(p.isAbs());
        EXPECT_FALSE(p.isUnc());
        EXPECT_TRUE(p.server().isEmpty() && p.share().isEmpty());
    }
}

TEST(Path, KindFromTextAlone) {
    EXPECT_TRUE(Path("/a/b.txt", false).isFile());
    EXPECT_FALSE(Path("/a/b.txt", false).isDir());
    EXPECT_TRUE(Path("/", false).isDir());
    EXPECT_FALSE(Path("/a/b", false).isFile());
    EXPECT_FALSE(Path("/a/b", false).isDir());
}

TEST(Path, EmptyText) {
    for (const Path& p : {Path(), Path("", false)}) {
        EXPECT_TRUE(p.isEmpty());
        EXPECT_FALSE(p.exists());
        EXPECT_TRUE(p.isAbs());
        EXPECT_TRUE(p.normalized().isEmpty());
        EXPECT_TRUE(p.dir().isEmpty());
        EXPECT_TRUE(p.components().empty());
        EXPECT_EQ(p.info().code, 0);
    }
    EXPECT_TRUE(Path::isAbs(""));
    EXPECT_FALSE(Path::isRel(""));
}

TEST(Path, FileExtensionAndQuotes) {
    const Path p("/a/b.txt", false);
    EXPECT_EQ(p.file(true), "b.txt");
    EXPECT_EQ(p.ext(true), ".txt");
    EXPECT_TRUE(p.hasExt(".TXT"));
    EXPECT_TRUE(p.hasExt(" txt "));
    EXPECT_FALSE(p.hasExt("png"));
    EXPECT_TRUE(Path("/a/b", false).hasExt(""));
    EXPECT_EQ(Path("a.", false).file(true), "a");
    EXPECT_EQ(p.stripExt(), "/a/b");
    EXPECT_EQ(Path("\\a\\b", false).toPosix(), "/a/b");
    EXPECT_EQ(Path("/a/b", false).toWin32(), "\\a\\b");

    EXPECT_EQ(Path::quote("a b"), "\"a b\"");
    EXPECT_EQ(Path::quote("\"a b\""), "\"a b\"");
    EXPECT_EQ(Path::quote(""), "\"\"");
    EXPECT_EQ(Path::unquote("'\"x\"'"), "x");
}

TEST(Path, Normalize) {
    const std::pair<const char*, const char*> cases[] = {
        {" /a//b/ ", "/a/b/"},    {"a\\\\b", "a/b"},  {"/a/./../b", "/a/./../b"},
        {"\\\\srv\\x", "/srv/x"}, {"\t/a\r\n", "/a"}, {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Path::normalize(text), expected) << text;
}

TEST(Path, Join) {
    const std::pair<StringVector, const char*> cases[] = {
        {{"/a/", "/b/", "c"}, "/a/b/c"},
        {{"", "x"}, "x"},
        {{"x", ""}, "x"},
        {{"/", "b"}, "/b"},
        {{"/a", "/b"}, "/a/b"},
        {{"a\\", "\\b"}, "a/b"},
        {{" a ", " b "}, "a/b"},
        {{}, ""},
    };
    for (const auto& [parts, expected] : cases) EXPECT_EQ(Path::join(parts), expected) << expected;
    EXPECT_EQ(Path::join("/a", "b"), "/a/b");
    EXPECT_EQ(Path::join(String("/a"), String("b")), "/a/b");
}

TEST(Path, ChangeExt) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/a/b.txt", "png", "/a/b.png"},
        {"b", ".png", "b.png"},
        {"/a/d/", "png", "/a/d.png"},
        {"", "png", ".png"},
        {"b.txt", "", "b."},
        {"/a/b.tar.gz", "zip", "/a/b.tar.zip"},
    };
    for (const auto& [path, ext, expected] : cases)
        EXPECT_EQ(Path::changeExt(path, ext), expected) << path << " " << ext;
}

TEST(Path, RootAndRelativeTexts) {
    struct Case {
        const char* text;
        bool hasRoot, isRoot, isRel;
    };
    const Case cases[] = {
        {"/", true, true, false},    {"/a", true, false, false}, {" /a", true, false, false},
        {"\\a", true, false, false}, {"//", true, true, false},  {"a/b", false, false, true},
        {"./a", false, false, true}, {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Path::hasRoot(c.text), c.hasRoot);
        EXPECT_EQ(Path::isRoot(c.text), c.isRoot);
        EXPECT_EQ(Path::root(c.text), c.hasRoot ? "/" : "");
        EXPECT_EQ(Path::isRel(c.text), c.isRel);
        EXPECT_EQ(Path::isAbs(c.text), !c.isRel);
        EXPECT_FALSE(Path::isUnc(c.text));
    }
}

// ---- canonical form ----

class PathCanonical : public qm::testing::TempTree {};

// Inputs whose canonical form must agree with Python's normpath(abspath(p)), run from a folder
// two levels down in the tree. "{cwd}" stands for that folder.
const std::pair<const char*, const char*> kCanonicalCases[] = {
    {"a/../b", "{cwd}/b"},
    {".", "{cwd}"},
    {"./", "{cwd}"},
    {"..", "{parent}"},
    {"../x/./y/", "{parent}/x/y"},
    {"/", "/"},
    {"/..", "/"},
    {"/../a/./b/", "/a/b"},
    {"/a/b/../../..", "/"},
    {"/a/b/c/../d/./e/..", "/a/b/d"},
    {"...", "{cwd}/..."},
    {"a/.../b", "{cwd}/a/.../b"},
    {".hidden/..", "{cwd}"},
    {"a/./b/./", "{cwd}/a/b"},
    {"a//b///c", "{cwd}/a/b/c"},
    {"..a/b..", "{cwd}/..a/b.."},
    {"no/such/thing.txt", "{cwd}/no/such/thing.txt"},
    {"/no/such/../thing", "/no/thing"},
};

std::string expand(std::string text, const std::string& cwd, const std::string& parent) {
    for (const auto& [key, value] :
         {std::pair{std::string("{cwd}"), cwd}, std::pair{std::string("{parent}"), parent}}) {
        const size_t at = text.find(key);
        if (at != std::string::npos) text.replace(at, key.size(), value);
    }
    return text;
}

TEST_F(PathCanonical, CollapsesDotsByTextAgainstCurrentFolder) {
    const std::string cwd = makeDir("w/x");
    qm::testing::CurrentDirScope inside(cwd);
    for (const auto& [input, expected] : kCanonicalCases)
        EXPECT_EQ(str(Path::canonical(input)), expand(expected, cwd, at("w"))) << input;

    // Forms this system reads its own way: "\" separates, blanks around the text go, and a
    // leading "//" is one root.
    EXPECT_EQ(str(Path::canonical("a\\b\\..\\c")), cwd + "/a/c");
    EXPECT_EQ(str(Path::canonical(" /a/b ")), "/a/b");
    EXPECT_EQ(str(Path::canonical("//a//b")), "/a/b");
    EXPECT_TRUE(Path::canonical("").isEmpty());
    EXPECT_EQ(qm::os::currentErrorCaller(), "canonical");
}

TEST_F(PathCanonical, AgreesWithPython) {
    const std::string cwd = makeDir("w/x");
    std::ofstream inputs(at("inputs.txt"));
    for (const auto& [input, expected] : kCanonicalCases) inputs << input << "\n";
    inputs.close();
    const std::string command = "cd '" + cwd +
                                "' && /usr/bin/python3 -c 'import os,sys\n"
                                "for line in open(sys.argv[1]):\n"
                                "    print(os.path.normpath(os.path.abspath(line[:-1])))' '" +
                                at("inputs.txt") + "' > '" + at("outputs.txt") + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "python3 is not available";

    qm::testing::CurrentDirScope inside(cwd);
    std::ifstream outputs(at("outputs.txt"));
    for (const auto& [input, expected] : kCanonicalCases) {
        std::string python;
        std::getline(outputs, python);
        EXPECT_EQ(str(Path::canonical(input)), python) << input;
    }
}

// ---- resolving against the file system ----

class PathResolved : public qm::testing::TempTree {};

TEST_F(PathResolved, ExistingFile) {
    const std::string file = write("d/f.txt", "hello");
    const Path p(file.c_str(), true);
    EXPECT_TRUE(p.statOK());
    EXPECT_TRUE(p.isFile());
    EXPECT_FALSE(p.isDir());
    EXPECT_TRUE(p.exists());
    EXPECT_TRUE(p.dirExists());
    EXPECT_TRUE(p.isAbs());
    EXPECT_EQ(p.size(), 5u);
    EXPECT_GT(p.mtime(), 0u);
    EXPECT_GT(p.ctime(), 0u);
    EXPECT_GT(p.atime(), 0u);
    EXPECT_EQ(p.dir(), at("d").c_str());
    EXPECT_EQ(p.info().code, 0);
    EXPECT_EQ(p.info().caller, "Path");
    EXPECT_EQ(Path::size(file.c_str()), 5u);
    EXPECT_TRUE(Path::exists(file.c_str()));
}

TEST_F(PathResolved, ExistingFolderKeepsItsLastComponent) {
    makeDir("d/e");
    for (const std::string& text : {at("d/e"), at("d/e/")}) {
        const Path p(text.c_str(), true);
        EXPECT_TRUE(p.isDir()) << text;
        EXPECT_FALSE(p.isFile());
        EXPECT_EQ(p.dir(), at("d/e").c_str());
        EXPECT_TRUE(p.file(true).isEmpty());
        EXPECT_EQ(p.size(), 0u);
    }
    // The trailing "/" makes the text differ from its canonical form.
    EXPECT_TRUE(Path(at("d/e").c_str(), true).isAbs());
    EXPECT_FALSE(Path(at("d/e/").c_str(), true).isAbs());
    EXPECT_TRUE(Path("/", true).isDir());
    EXPECT_EQ(Path("/", true).dir(), "/");
}

TEST_F(PathResolved, MissingPathKeepsTheError) {
    const Path p(at("missing.txt").c_str(), true);
    EXPECT_FALSE(p.statOK());
    EXPECT_FALSE(p.exists());
    EXPECT_FALSE(p.isFile());
    EXPECT_TRUE(p.dirExists());
    EXPECT_EQ(p.size(), 0u);
    EXPECT_EQ(p.mtime(), 0u);
    EXPECT_EQ(p.info().code, ENOENT);
    EXPECT_EQ(p.info().caller, "Path");
    EXPECT_FALSE(p.info().message.isEmpty());
    // The kept copy does not follow later records.
    qm::os::clearCurrentError();
    EXPECT_EQ(p.info().code, ENOENT);
    EXPECT_FALSE(Path(at("no/such/x.txt").c_str(), true).dirExists());
}

TEST_F(PathResolved, RelativeTextIsResolvedAgainstCurrentFolder) {
    write("d/f.txt");
    qm::testing::CurrentDirScope inside(root);
    const Path p("d/../d/./f.txt", true);
    EXPECT_TRUE(p.isFile());
    EXPECT_EQ(p.canonical(), at("d/f.txt").c_str());
    EXPECT_TRUE(p.isRel());
    EXPECT_EQ(p.dir(), "d/../d/.");
    EXPECT_TRUE(Path::isFile("d\\f.txt", true));
}

TEST_F(PathResolved, TimesBefore1970WrapAsTwosComplement) {
    const std::string file = write("old.txt");
    const timespec times[2] = {{-100, 0}, {-100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(Path::mtime(file.c_str()), qm::uint64(-100));
    EXPECT_EQ(Path::atime(file.c_str()), qm::uint64(-100));
    // Half a second before 1970 is truncated toward zero.
    const timespec half[2] = {{-1, 500000000}, {-1, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), half, 0), 0);
    EXPECT_EQ(Path::mtime(file.c_str()), 0u);
}

TEST_F(PathResolved, CopiesShareTheParsedRecord) {
    const Path a(at("x.txt").c_str(), false);
    const Path b = a;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(b.file(true), "x.txt");
}

}  // namespace
