/*
 * Checks that the SDK reports the same build stamp as the core library, and not zero.
 */
#include "sdk/api/sdk_build_date.h"

#include <gtest/gtest.h>

#include "corelib/version.h"

namespace qm::vessa_sdk {
namespace {

TEST(SdkBuildDate, IsTheLibrarysBuildStamp) {
    EXPECT_EQ(vessaSdkBuildDate(), vessaBuildDate());
    EXPECT_GT(vessaSdkBuildDate(), 0u) << "the build gives the library a stamp";
}

}  // namespace
}  // namespace qm::vessa_sdk
