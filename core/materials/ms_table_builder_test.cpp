#include "core/materials/ms_table_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/materials/ms_blocks.h"
#include "core/materials/ms_tables.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

// A block a test damages, handed to the builder in place of the embedded one.
ds::Vector<unsigned char> g_handed;
const ds::Vector<unsigned char>& handedBlock() {
    return g_handed;
}

// The value at `index` of the raw block at `offset` of `blocks`, `floats` long.
float storedFloat(const ds::Vector<unsigned char>& blocks, uint64& offset, uint64 floats,
                  uint64 index) {
    const ds::Vector<unsigned char> bytes = unpackRawZlibBlock(blocks, offset, floats * 4);
    float value = 0;
    if (!bytes.empty()) std::memcpy(&value, bytes.data() + index * 4, 4);
    return value;
}

// The library registers its builder at start-up: the render-world build finds tables without any
// test registering one. A registration of the same builder starts a fresh build here, since
// earlier tests of the program decoded tables of their own.
TEST(MsTableBuilder, TheLibrarysBuilderDecodesTheEmbeddedBlocks) {
    EXPECT_TRUE(initBsdfData());
    const ScopedBsdfTableBuilder fresh(msTableBuilder(&msConductorBlob, &msDielectricBlob));
    ASSERT_TRUE(initBsdfData());
    const MsTables& tables = msTables();
    const int i = 200 * kMsSide + 37;
    uint64 offset = 0;
    const float e = storedFloat(msConductorBlob(), offset, kMsEntries * 3, 3 * i);
    offset = 0;
    const float m1 = storedFloat(msConductorBlob(), offset, kMsEntries * 3, 3 * i + 1);
    EXPECT_EQ(tables.conductorCos[i].x, e);
    EXPECT_EQ(tables.conductorCos[i].y, m1);
    EXPECT_EQ(tables.conductor[i].y, m1 / 2);
    offset = 0;
    for (int k = 0; k < 2 * kIorSlices; ++k) {
        SCOPED_TRACE(k);
        const float weight = storedFloat(msDielectricBlob(), offset, kMsEntries, i);
        const float2 entry =
            (k % 2 == 0 ? tables.dielectricEnter : tables.dielectricExit)[(k / 2) * kMsEntries + i];
        EXPECT_EQ(entry.x, e);
        EXPECT_EQ(entry.y, weight);
    }
}

// A block that does not decode fails the build with an error naming it, over the library's
// builder; the tables stay as they were and the library's builder builds again once the failing
// one goes.
TEST(MsTableBuilder, ABlockThatDoesNotDecodeFailsTheBuild) {
    ASSERT_TRUE(initBsdfData());
    // The offset of raw block 9 of the dielectric block: past nine headers and their payloads.
    uint64 ninth = 0;
    for (int k = 0; k < 9; ++k) unpackRawZlibBlock(msDielectricBlob(), ninth, kMsEntries * 4);
    struct Case {
        const char* name;
        bool conductor;  // which block is handed damaged
        uint64 at;       // the byte flipped
        const char* error;
    };
    const Case cases[] = {
        {"conductor payload", true, 100, "the conductor block"},
        {"dielectric header", false, ninth + 11, "raw block 9 of the dielectric block"},
        {"dielectric payload", false, ninth + 400, "raw block 9 of the dielectric block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float2* before = msTables().dielectricExit;
        g_handed = c.conductor ? msConductorBlob() : msDielectricBlob();
        g_handed[c.at] ^= 0x5a;
        bool ok = true;
        std::string log;
        {
            const ScopedBsdfTableBuilder damaged(
                c.conductor ? msTableBuilder(&handedBlock, &msDielectricBlob)
                            : msTableBuilder(&msConductorBlob, &handedBlock));
            log = qm::testing::consoleOutputOf([&] { ok = initBsdfData(); });
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(log.find(c.error), std::string::npos) << log;
        EXPECT_EQ(msTables().dielectricExit, before);
        EXPECT_TRUE(initBsdfData());
    }
}

}  // namespace
}  // namespace qm::vessa
