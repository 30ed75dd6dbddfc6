/*
 * Checks the kernel error texts and the device record, filled once from a real device and once
 * from none. The real-device test looks entries up by position, so reordering the property list
 * means renumbering the indexes here.
 */
#include "core/geometry/embree_device_info.h"

#include <gtest/gtest.h>

namespace qm::vessa {
namespace {

TEST(EmbreeDeviceInfo, ErrorTextsTable) {
    struct Case {
        uint32 code;
        const char* text;
    };
    // Code 6 is the last with its own text; 7 sits just past the table and 42 well beyond it, and
    // both must come back with their number.
    const Case cases[] = {
        {0, ""},
        {1, "An unknown error has occurred."},
        {2, "An invalid argument was specified."},
        {3, "The operation is not allowed for the specified object."},
        {4, "There is not enough memory left to complete the operation."},
        {5,
         "The CPU is not supported as it does not support the lowest ISA Embree is compiled "
         "for."},
        {6,
         "The operation got canceled by a memory monitor callback or progress monitor "
         "callback function."},
        {7, "Invalid Embree RTCError code: 7"},
        {42, "Invalid Embree RTCError code: 42"},
    };
    for (const Case& c : cases) EXPECT_EQ(embreeErrorText(c.code), c.text) << c.code;
}

TEST(EmbreeDeviceInfo, RealDeviceAnswersEveryProperty) {
    RTCDevice device = rtcNewDevice(nullptr);
    // Stops the test here on failure, since what follows needs a device.
    ASSERT_NE(device, nullptr);
    EmbreeDeviceInfo info;
    info.query(device);
    EXPECT_TRUE(info.ok);
    EXPECT_TRUE(info.error.isEmpty());
    int supported = 0;
    for (const EmbreeDeviceInfo::Entry& entry : info.entries) {
        // A supported property has no text.
        EXPECT_TRUE(!entry.supported || entry.error.isEmpty());
        supported += entry.supported;
    }
    // Every kernel build answers user geometry and triangles.
    EXPECT_TRUE(info.entries[10].supported);
    EXPECT_TRUE(info.entries[15].supported);
    // The triangle and user geometry entries count towards this, so at least four others must be
    // supported too.
    EXPECT_GT(supported, 5);
    // Sphere culling is numbered by the later series only: this one refuses it.
    EXPECT_FALSE(info.entries[5].supported);
    EXPECT_EQ(info.entries[5].error, "An invalid argument was specified.");
    // Each refusal's error was read, so none is left pending.
    EXPECT_EQ(rtcGetDeviceError(device), RTC_ERROR_NONE);
    rtcReleaseDevice(device);
}

TEST(EmbreeDeviceInfo, WithoutDeviceEveryEntryIsCleared) {
    EmbreeDeviceInfo info;
    // Plants a stale answer: a fresh record is false already, so only this shows that a null query
    // overwrites earlier results.
    info.entries[0].supported = true;
    info.query(nullptr);
    EXPECT_FALSE(info.ok);
    for (const EmbreeDeviceInfo::Entry& entry : info.entries) {
        EXPECT_FALSE(entry.supported);
        EXPECT_TRUE(entry.error.isEmpty());
    }
}

}  // namespace
}  // namespace qm::vessa
