// The SDK icon table is filled once per process, at load, and each icon is inflated once per
// process, so these tests have a program of their own.
#include "sdk/svg/svg_icons.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <barrier>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "corelib/icons.h"
#include "corelib/test_support.h"
#include "sdk/svg/svg_icon_set.h"
#include "sdk/testing/node_fixture_test_support.h"

namespace {

std::atomic<int> g_inflations{0};

}  // namespace

// Counts the inflations this program starts: the library's objects are linked into it, so their
// calls reach this definition first; it hands each on to zlib's own.
extern "C" int inflateInit_(z_streamp stream, const char* version, int streamSize) {
    ++g_inflations;
    using Inflate = int (*)(z_streamp, const char*, int);
    static const auto zlibInflateInit = reinterpret_cast<Inflate>(dlsym(RTLD_NEXT, "inflateInit_"));
    return zlibInflateInit(stream, version, streamSize);
}

namespace qm::vessa_sdk::impl {
namespace {

// The text of the set's file of that name, without its byte-order mark.
String fileText(const std::string& fileName) {
    const ds::Vector<unsigned char>& bytes = svgIconSet();
    for (const EmbeddedFile& file : svgIconSetFiles())
        if (fileName == file.name)
            return String(reinterpret_cast<const char*>(bytes.data() + file.offset), file.size)
                .removeUtf8Bom();
    ADD_FAILURE() << "no icon file " << fileName;
    return String();
}

// First in the program, so it sees the process as loading left it.
TEST(SvgIcons, NothingIsInflatedWhileLoading) {
    EXPECT_EQ(g_inflations.load(), 0);
}

TEST(SvgIcons, TheLibrarysSetIsRegisteredAtLoadAndASecondRegistrationIsRefused) {
    EXPECT_FALSE(findSvg("areaLight").isEmpty());
    const std::string log =
        qm::testing::consoleOutputOf([] { EXPECT_FALSE(registerSvgIcons(builtInSvgIcons())); });
    EXPECT_THAT(log, ::testing::HasSubstr("The SVG icon table is already registered."));
}

TEST(SvgIcons, FindsAnIconByAnyCaseWithOrWithoutItsSuffix) {
    const String sphere = fileText("sphere.svg");
    ASSERT_TRUE(sphere.startsWith("<?xml"));  // the byte-order mark is dropped
    struct Case {
        const char* name;
        String text;
    };
    const Case cases[] = {
        {"sphere", sphere}, {"SPHERE", sphere}, {"Sphere_SVG", sphere},
        {"noSuchIcon", ""}, {"", ""},  // looked up as "unnamed"
    };
    for (const Case& c : cases) EXPECT_EQ(findSvg(c.name), c.text) << "'" << c.name << "'";
}

// The core library's icons win over the set's icons of their names, in every spelling of the
// name, so that one name never gives two drawings.
TEST(SvgIcons, ACoreIconTakesItsNameInEverySpelling) {
    const char* shadowed[] = {"copy",    "export", "help",   "hidden", "import", "info",
                              "inherit", "misc",   "remove", "vessa",  "visible"};
    for (const char* name : shadowed) {
        const String core = icons::svgIcon(name);
        ASSERT_NE(core, fileText(std::string(name) + ".svg")) << name;
        const String plain(name);
        for (const String& spelling : {plain, plain.toUpper(true), plain + "_svg",
                                       String(name).left(1).toUpper(true) + (name + 1) + "_SVG"})
            EXPECT_EQ(findSvg(spelling), core) << spelling.buf();
    }
    // A core name with a hyphen is another name than the set's with an underscore.
    EXPECT_EQ(findSvg("Vessa-B"), icons::svgIcon("vessa-b"));
    EXPECT_EQ(findSvg("VESSA_B"), fileText("vessa_b.svg"));
}

TEST(SvgIcons, InflatesTheSetOnceHoweverManyIconsAreAskedFor) {
    const int before = g_inflations.load();
    const String first = findSvg("water");
    const int afterFirst = g_inflations.load();
    EXPECT_LE(afterFirst, before + 1);
    EXPECT_EQ(findSvg("WATER"), first);
    for (const char* name : {"grass", "sphere", "lens", "noise"})
        EXPECT_FALSE(findSvg(name).isEmpty()) << name;
    EXPECT_EQ(fileText("water.svg"), first);
    EXPECT_EQ(g_inflations.load(), afterFirst);
}

TEST(SvgIcons, NamesAreTheSortedSdkNamesThenTheCoreNamesEachOnce) {
    const StringVector coreNames = icons::svgIconNames();
    StringVector expected;
    for (const EmbeddedFile& file : svgIconSetFiles()) {
        const String stem = String(file.name).removeLast(".svg");
        if (!coreNames.contains(stem, true)) expected.push_back(stem);
    }
    expected.sort();
    for (const String& name : coreNames) expected.push_back(name);
    const StringVector names = svgIconNames();
    EXPECT_EQ(qm::testing::texts(names), qm::testing::texts(expected));
    EXPECT_EQ(names.size(), 159u);
    std::set<std::string> distinct;
    for (const String& name : names) distinct.insert(name.toLower(true).buf());
    EXPECT_EQ(distinct.size(), names.size());
    EXPECT_TRUE(svgIconNames().equalTo(names));
}

TEST(SvgIcons, NodesWithoutAnIconTakeTheFirstBaseIconFound) {
    testing::SceneNode lamp("lamp", "lamp1");
    lamp->setBases(StringVector{"noSuchIcon", "pointLight", "sun"});
    EXPECT_EQ(lamp->svgIcon(false), fileText("pointLight.svg"));
    EXPECT_TRUE(lamp->svgIcon(true).isEmpty());
    lamp->setBases(StringVector{"noSuchIcon"});
    EXPECT_EQ(lamp->svgIcon(false), icons::defaultNodeSvgIcon());
}

// Eight threads look icons up at once; in a process of the suite's own (as CTest runs it) these
// are the first lookups, which build the tables and inflate the set, once.
TEST(SvgIconsConcurrency, EightThreadsLookingUpAtOnceInflateTheSetOnce) {
    constexpr int kThreads = 8;
    const char* names[kThreads] = {"grass", "Water", "sphere_svg", "HELP",
                                   "lens",  "noise", "visible",    "grass"};
    const int before = g_inflations.load();
    std::barrier start(kThreads);
    std::vector<String> found(kThreads);
    std::vector<StringVector> lists(kThreads);
    std::vector<const ds::Vector<unsigned char>*> sets(kThreads, nullptr);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                found[i] = findSvg(names[i]);
                lists[i] = svgIconNames();
                sets[i] = &svgIconSet();
            });
    }
    EXPECT_LE(g_inflations.load(), before + 1);
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(found[i], findSvg(names[i])) << names[i];
        EXPECT_FALSE(found[i].isEmpty()) << names[i];
        EXPECT_TRUE(lists[i].equalTo(lists[0]));
        EXPECT_EQ(sets[i], sets[0]);
    }
    EXPECT_EQ(found[0], found[kThreads - 1]);
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
