#include "sdk/files/vsx_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "corelib/string_impl.h"
#include "corelib/test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

using qm::testing::consoleOutputOf;

// An element as text, "name code index", for comparing whole splits.
std::vector<std::string> elementsOf(const InputPath& path) {
    std::vector<std::string> out;
    for (uint64 i = 0; i < path.count(); ++i)
        out.push_back(std::string(path[i].name.buf()) + " " + std::to_string(path[i].code) + " " +
                      std::to_string(path[i].index));
    return out;
}

// The oracle: the whole path split, less its first element, as the reader split every path.
struct Split {
    std::string nodeName;
    std::vector<std::string> elements;
    std::string log;
};
Split splitAlone(const String& text) {
    Split out;
    out.log = consoleOutputOf([&] {
        InputPath path = InputPath::parse(text);
        out.nodeName = path.extract(0).name.buf();
        out.elements = elementsOf(path);
    });
    return out;
}

// Every shape of path, each split twice and then under other node names (which a kept split
// must not confuse), agrees with splitting it alone, log included.
TEST(VsxPaths, KeptSplitsAgreeWithSplittingEachPathAlone) {
    const char* const suffixes[] = {
        ".steps[0].xform", "[3].member", ".a.b.c",  ".list[*]", ".a[1][2]",   ".a..b",
        ".bad[x].c",       "[]",         ".m[007]", "",         ".trailing.", "[*].b[*]",
    };
    // Names of eight bytes and more end in a later word of the text, or hold a bracket there.
    const char* const names[] = {"node",         "x42",        "other",
                                 "]odd",         ".lead",      "[0]",
                                 "exactly8",     "xform55495", "a_name_of_twenty_one",
                                 "long_name]odd"};
    VsxPaths paths;
    for (int round = 0; round < 2; ++round)
        for (const char* name : names)
            for (const char* suffix : suffixes) {
                const String text = String(name) + suffix;
                SCOPED_TRACE(text.buf());
                const Split expected = splitAlone(text);
                Split got;
                got.log = consoleOutputOf([&] {
                    std::string_view nodeName;
                    const InputPath& path = paths.split(qm::impl::bytesOf(text), nodeName);
                    got.nodeName = nodeName;
                    got.elements = elementsOf(path);
                });
                EXPECT_EQ(got.nodeName, expected.nodeName);
                EXPECT_EQ(got.elements, expected.elements);
                EXPECT_EQ(got.log, expected.log);
            }
}

// More distinct paths than are kept, each followed by the one before it again (which the last
// splits found, also across the drop of all kept ones): each still splits as alone.
TEST(VsxPaths, ManyDistinctPathsStillSplitRight) {
    VsxPaths paths;
    String before = "m.first";
    for (int i = 0; i < 30000; i += 5) {
        const String text = String::format("n%d.a%d[%d].b", i, i, i % 13);
        for (const String& again : {text, before}) {
            std::string_view nodeName;
            const InputPath& path = paths.split(qm::impl::bytesOf(again), nodeName);
            ASSERT_EQ(elementsOf(path), splitAlone(again).elements) << again.buf();
            ASSERT_EQ(std::string(nodeName), splitAlone(again).nodeName);
        }
        before = text;
    }
}

// A file may name inputs by paths of any length; keeping thousands of long ones would hold many
// times the file's size.
TEST(VsxPaths, LongPathsSplitRightButAreNotKept) {
    VsxPaths paths;
    for (int i = 0; i < 50; ++i) {
        String text = String::format("n.p%d", i);
        for (int level = 0; level < 600; ++level) text += ".x";
        std::string_view nodeName;
        ASSERT_EQ(elementsOf(paths.split(qm::impl::bytesOf(text), nodeName)),
                  splitAlone(text).elements);
        ASSERT_EQ(nodeName, "n");
    }
    EXPECT_EQ(paths.keptCount(), 0u);
    std::string_view nodeName;
    paths.split("n.short", nodeName);
    EXPECT_EQ(paths.keptCount(), 1u);
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
