/*
 * Runs the path search against real files in a temporary tree. Results are rewritten to start with
 * "@" so that expectations do not depend on where the tree lies. A table covers one example of
 * each way to a hit, and the later tests fix the order of the probes and the edge cases.
 */
#include "corelib/resolve_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/testing/os_test_support.h"

namespace {

using qm::String;
using qm::StringVector;
using qm::fs::resolvePath;

class ResolvePath : public qm::testing::TempTree {
protected:
    // Paths in the test texts are written relative to the tree; "@" stands for the tree itself.
    String p(const std::string& relative) const { return String(at(relative).c_str()); }
    std::string resolve(const std::string& path, const StringVector& folders,
                        const StringVector& extensions) const {
        const String found = resolvePath(path.c_str(), folders, extensions);
        std::string text(found.buf(), found.len());
        // rfind with position 0 only matches at the start of the text; the "/" in the prefix keeps
        // a sibling folder whose name begins like the root from matching.
        if (text.rfind(root + "/", 0) == 0) text = "@/" + text.substr(root.size() + 1);
        return text;
    }
    StringVector sceneFolders() const { return {p("scene"), p("scene/res")}; }
};

struct Example {
    const char* path;  // "@/" is the tree; other texts are relative to the current folder
    std::vector<const char*> files;
    const char* expected;
};

TEST_F(ResolvePath, Examples) {
    // In order: by file name, by relative path, with a backslash, by wildcard, by an appended
    // extension, and no hit.
    const Example examples[] = {
        {"@/old/wood.png", {"scene/res/wood.png"}, "@/scene/res/wood.png"},
        {"tex/wood.png", {"scene/tex/wood.png"}, "@/scene/tex/wood.png"},
        {"tex\\wood.png", {"scene/tex/wood.png"}, "@/scene/tex/wood.png"},
        {"@/scene/wood.*", {"scene/wood.jpg"}, "@/scene/wood.jpg"},
        {"@/scene/wood.old", {"scene/res/wood.old.png"}, "@/scene/res/wood.old.png"},
        {"@/scene/wood.png", {}, ""},
    };
    makeDir("elsewhere");
    // Relative examples must not exist from the current folder, or they would be returned directly
    // without any search.
    qm::testing::CurrentDirScope inside(at("elsewhere"));
    for (const Example& e : examples) {
        SCOPED_TRACE(e.path);
        // Files of an earlier example would answer a later one: the scene/res/wood.png of the
        // first would be found by the last, which expects nothing.
        std::filesystem::remove_all(at("scene"));
        makeDir("scene/res");
        for (const char* file : e.files) write(file);
        std::string path = e.path;
        // Dropping only the "@" keeps the slash that joins the rest to the root.
        if (path.rfind("@/", 0) == 0) path = root + path.substr(1);
        EXPECT_EQ(resolve(path, sceneFolders(), {".png", ".jpg", "*"}), e.expected);
    }
}

TEST_F(ResolvePath, ExistingPathIsReturnedCanonical) {
    write("outside/f.txt");
    EXPECT_EQ(resolve(at("outside/../outside/./f.txt"), sceneFolders(), {}), "@/outside/f.txt");
    EXPECT_EQ(resolve("", sceneFolders(), {".png"}), "");
}

TEST_F(ResolvePath, EmptyListsTryNoAlternatives) {
    write("scene/wood.png");
    // The file exists in the path's own folder, yet no search folder means no probe at all.
    EXPECT_EQ(resolve(at("scene/wood.*"), {}, {".png"}), "");
    EXPECT_EQ(resolve(at("scene/wood.*"), sceneFolders(), {}), "");
    EXPECT_EQ(resolve(at("x/wood.old"), {}, {".png"}), "");
    write("scene/wood.old.png");
    EXPECT_EQ(resolve(at("x/wood.old"), sceneFolders(), {}), "");
    // The extension is appended, not exchanged: "wood.old" becomes "wood.old.png".
    EXPECT_EQ(resolve(at("x/wood.old"), sceneFolders(), {"png"}), "@/scene/wood.old.png");
}

// "scene/missing" does not exist, so its parent "scene" is searched in its place.
TEST_F(ResolvePath, MissingSearchFolderLooksInItsParent) {
    write("scene/wood.png");
    EXPECT_EQ(resolve(at("x/wood.png"), {p("scene/missing")}, {}), "@/scene/wood.png");
}

TEST_F(ResolvePath, ExtensionsWithoutDotAndStarEntries) {
    write("scene/wood.jpg");
    EXPECT_EQ(resolve(at("x/wood.*"), sceneFolders(), {"*", "jpg"}), "@/scene/wood.jpg");
    EXPECT_EQ(resolve(at("x/wood.*"), sceneFolders(), {"*"}), "");
}

TEST_F(ResolvePath, OwnFolderFirstThenFoldersBeforeExtensions) {
    write("x/wood.jpg");
    write("scene/wood.png");
    // The own folder has no .png, so the search folder's .png wins before .jpg is tried; with the
    // list reversed, the own folder's .jpg comes first.
    EXPECT_EQ(resolve(at("x/wood.*"), {p("scene")}, {".png", ".jpg"}), "@/scene/wood.png");
    EXPECT_EQ(resolve(at("x/wood.*"), {p("scene")}, {".jpg", ".png"}), "@/x/wood.jpg");

    write("scene2/wood.jpg");
    write("scene2/res/wood.png");
    // The first folder's .jpg beats the second folder's .png although .png is listed first.
    EXPECT_EQ(resolve(at("y/wood.*"), {p("scene2"), p("scene2/res")}, {".png", ".jpg"}),
              "@/scene2/wood.jpg");
}

}  // namespace
