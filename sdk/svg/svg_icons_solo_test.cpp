// The SDK icon table is filled once per process, at load, and each icon is inflated once per
// process, so these tests have a program of their own.
#include "sdk/svg/svg_icons.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "corelib/icons.h"
#include "corelib/test_support.h"
#include "sdk/testing/node_fixture_test_support.h"
#include "sdk/svg/svg_icon_set.h"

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

String iconText(const ds::Vector<unsigned char>& bytes) {
    return String(reinterpret_cast<const char*>(bytes.data()), bytes.size()).removeUtf8Bom();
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
    const String sphere = iconText(sphere_svg());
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

TEST(SvgIcons, ACoreIconWinsOverTheSdkEntryOfItsName) {
    const String sdkHelp = iconText(help_svg());
    EXPECT_EQ(findSvg("help"), icons::svgIcon("help"));
    EXPECT_NE(findSvg("help"), sdkHelp);
    // Only the exact core name is the core's: another case reaches the SDK entry.
    EXPECT_EQ(findSvg("Help"), sdkHelp);
}

TEST(SvgIcons, InflatesAnIconOnceHoweverItIsAskedFor) {
    const int before = g_inflations.load();
    const String first = findSvg("water");
    EXPECT_EQ(g_inflations.load(), before + 1);
    EXPECT_EQ(findSvg("WATER"), first);
    EXPECT_EQ(iconText(water_svg()), first);
    EXPECT_EQ(g_inflations.load(), before + 1);
}

TEST(SvgIcons, EightThreadsAskingAtOnceInflateOnce) {
    constexpr int kThreads = 8;
    const int before = g_inflations.load();
    std::barrier start(kThreads);
    std::vector<const ds::Vector<unsigned char>*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = &grass_svg();
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(g_inflations.load(), before + 1);
    for (const auto* bytes : seen) {
        EXPECT_EQ(bytes, seen[0]);
        EXPECT_FALSE(bytes->empty());
    }
}

TEST(SvgIcons, NamesAreTheSortedSdkNamesThenTheCoreNames) {
    StringVector expected;
    for (const SvgIconEntry& entry : builtInSvgIcons())
        expected.push_back(String(entry.name).removeLast("_svg"));
    expected.sort();
    for (const String& name : icons::svgIconNames()) expected.push_back(name);
    const StringVector names = svgIconNames();
    EXPECT_EQ(qm::testing::texts(names), qm::testing::texts(expected));
    EXPECT_TRUE(svgIconNames().equalTo(names));
}

TEST(SvgIcons, NodesWithoutAnIconTakeTheFirstBaseIconFound) {
    testing::SceneNode lamp("lamp", "lamp1");
    lamp->setBases(StringVector{"noSuchIcon", "pointLight", "sun"});
    EXPECT_EQ(lamp->svgIcon(false), iconText(pointLight_svg()));
    EXPECT_TRUE(lamp->svgIcon(true).isEmpty());
    lamp->setBases(StringVector{"noSuchIcon"});
    EXPECT_EQ(lamp->svgIcon(false), icons::defaultNodeSvgIcon());
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
