/*
 * Exercises sample-image headers from three sides: files built byte by byte in Python and read
 * back, headers written by writeTo and read again, and resume decisions on a header that never
 * touches disk. The Python files check the reader against a layout the C++ writer had no part in,
 * so a mistake shared by reader and writer cannot hide. The read tests share one folder filled
 * before the first of them, while the writer test has its own. The resume tests change one input
 * or field at a time and must put it back before the next check.
 */
#include "sdk/files/vsi_header.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "sdk/testing/render_scene_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

// Headers written by Python's struct module, one file per case, named after the case.
const char* const kWriter = R"(import struct, sys, zlib
folder = sys.argv[1]
def block(raw, announced=None):
    body = zlib.compress(raw)
    size = len(raw) if announced is None else announced
    return b'.1.' + struct.pack('<Q', size) + b'.' + struct.pack('<Q', len(body)) + b'.' + body
def header(version, preview=(0, 0), preview_block=b'', sf=1.0, solver=0, scene_hash=42):
    b = b'VSI' + struct.pack('<QQQII', version, scene_hash, 7, preview[0], preview[1])
    b += preview_block + struct.pack('<IIffI', 640, 480, sf, 0.5, 3)
    if version >= 5: b += struct.pack('<I', 9)
    if version >= 6: b += struct.pack('<Q', solver)
    return b + b'SAMPLES'
cases = {
    'v7': header(7, solver=0),
    'v7preview': header(7, (2, 3), block(bytes(range(18)))),
    'v6': header(6),
    'v5': header(5),
    'v4': header(4),
    'v3': header(3),
    'twoBytes': b'VS',
    'wrongId': b'VSX' + header(7)[3:],
    'sfHalf': header(7, sf=0.5),
    'sfNegative': header(7, sf=-1.0),
    'sfZero': header(7, sf=0.0),
    'sfLarge': header(7, sf=2.5),
    'previewZeroWide': header(7, (0, 100)),
    'previewWrongSize': header(7, (1000, 1000), block(bytes(18))),
    'previewHugeAnnounced': header(7, (65535, 65535), block(bytes(18), 65535 * 65535 * 3)),
    'truncatedAfterVersion': header(7)[:11],
    'truncatedSolver': header(7)[:-12],
}
for name, data in cases.items():
    open(folder + '/' + name + '.vsi', 'wb').write(data)
)";

// One file and what the header must hold after the read, on failure too: fields read before the
// failing one keep their values, later ones keep their defaults.
struct VsiCase {
    const char* file;
    const char* reason;  // empty: read succeeds
    uint64 version;
    uint32 numHosts;
    uint64 previewBytes;
    float samplingFactor;
};

// The files are only read, so a single Python run serves the whole suite; a test that changed one
// would disturb the others.
class VsiFiles : public ::testing::Test {
protected:
    // Runs once, before the suite's first test; path() dereferences the folder made here and must
    // not be called earlier.
    static void SetUpTestSuite() {
        folder = new qm::testing::TempFolder();
        ASSERT_EQ(qm::testing::runPython(*folder, kWriter, folder->path()), 0);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static String path(const char* name) { return String((*folder / name).c_str()); }
    static qm::testing::TempFolder* folder;
};
qm::testing::TempFolder* VsiFiles::folder = nullptr;

TEST_F(VsiFiles, HeadersReadOrFailWithTheirReason) {
    // Cuts are placed by byte count. A version 7 file without preview is 74 bytes, 7 of them
    // samples; dropping 12 leaves 62, and numHosts ends at 59, so idSolver finds 3 of its 8 bytes.
    // A sampling factor of 0.5 or -1 is refused yet stays in the header, while 0 and 2.5 pass. The
    // huge preview announces exactly the size its dimensions ask for, so only its short body gives
    // it away.
    const VsiCase cases[] = {
        {"v7.vsi", "", 7, 9, 0, 1.0f},
        {"v7preview.vsi", "", 7, 9, 18, 1.0f},
        {"v5.vsi", "", 5, 9, 0, 1.0f},
        {"v4.vsi", "", 4, 0, 0, 1.0f},
        {"v3.vsi", "deprecated version invalid.", 3, 0, 0, 0.0f},
        {"twoBytes.vsi", "failed to read file ID.", 0, 0, 0, 0.0f},
        {"wrongId.vsi", "wrong file ID.", 0, 0, 0, 0.0f},
        {"missing.vsi", "failed to open file.", 0, 0, 0, 0.0f},
        {"sfHalf.vsi", "failed to read samplingFactor.", 7, 0, 0, 0.5f},
        {"sfNegative.vsi", "failed to read samplingFactor.", 7, 0, 0, -1.0f},
        {"sfZero.vsi", "", 7, 9, 0, 0.0f},
        {"sfLarge.vsi", "", 7, 9, 0, 2.5f},
        {"previewZeroWide.vsi", "", 7, 9, 0, 1.0f},
        {"previewWrongSize.vsi", "failed to read preview buffer.", 7, 0, 0, 0.0f},
        {"previewHugeAnnounced.vsi", "failed to read preview buffer.", 7, 0, 0, 0.0f},
        {"truncatedAfterVersion.vsi", "failed to read scene hash.", 7, 0, 0, 0.0f},
        {"truncatedSolver.vsi", "failed to read idSolver.", 7, 9, 0, 1.0f},
    };
    for (const VsiCase& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh header for each file, so that a value left by the previous case cannot pass for
        // one read here.
        impl::VsiHeader header;
        // The old text must be gone even after a successful read, which has to leave the error
        // empty.
        String error("stale");
        const bool ok = header.read(path(c.file), &error);
        EXPECT_EQ(ok, c.reason[0] == 0);
        EXPECT_STREQ(error.buf(), c.reason);
        EXPECT_EQ(header.version, c.version);
        EXPECT_EQ(header.numHosts, c.numHosts);
        EXPECT_EQ(header.preview.size(), c.previewBytes);
        EXPECT_EQ(header.samplingFactor, c.samplingFactor);
        if (ok) {
            EXPECT_EQ(header.sceneHash, 42u);
            EXPECT_EQ(header.iterations, 7u);
            EXPECT_EQ(header.xRes, 640u);
            EXPECT_EQ(header.yRes, 480u);
            EXPECT_EQ(header.flags, 3u);
            EXPECT_EQ(header.idSolver, 0u);
        }
    }
}

TEST_F(VsiFiles, TheFileStandsAtTheSampleDataAfterTheHeader) {
    // Three layouts that end at different offsets: no preview, a compressed preview, and version
    // 4, which lacks the last two fields.
    for (const char* name : {"v7.vsi", "v7preview.vsi", "v4.vsi"}) {
        SCOPED_TRACE(name);
        File file;
        impl::VsiHeader header;
        ASSERT_TRUE(header.readFrom(path(name), file, nullptr));
        ds::Vector<unsigned char> rest(7, false, 0);
        // Reading raw from the current position shows a header read that took one byte too many or
        // too few, since the letters would shift.
        ASSERT_TRUE(file.read(rest, Compression::None));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rest.data()), 7), "SAMPLES");
    }
    impl::VsiHeader header;
    ASSERT_TRUE(header.read(path("v7preview.vsi"), nullptr));
    // The writer stored the bytes 0 to 17 compressed, so this checks their inflated content and
    // order, not just the count.
    for (unsigned i = 0; i < 18; ++i) EXPECT_EQ(header.preview[i], i);
}

struct HeaderWriter : RenderSceneFixture {
    qm::testing::TempFolder folder;
    String path(const char* name) { return String((folder / name).c_str()); }
};

TEST_F(HeaderWriter, WritesVersion7AndAPreviewOnlyWhenItsBytesMatch) {
    beauty.input("solver") = "dev";
    const struct {
        const char* name;
        uint32 width, height;
        uint64 bytes;
        // A 2 x 3 preview needs 2 * 3 * 3 = 18 bytes. With 17 bytes, or a width of 0, the sizes
        // disagree and the preview is dropped, but the write still succeeds.
        uint64 wantBytes;
        const interfaces::INode* pass;
        uint64 wantSolver;
    } rows[] = {
        {"withPreview", 2, 3, 18, 18, beauty.impl(), String("dev").hash()},
        {"zeroWide", 0, 3, 18, 0, beauty.impl(), String("dev").hash()},
        {"wrongSize", 2, 3, 17, 0, nullptr, 0},
        {"noPass", 0, 0, 0, 0, nullptr, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        impl::VsiHeader header;
        // A stale version that the reader would refuse; the read below succeeds only because
        // writeTo puts 7 in the file whatever this field says.
        header.version = 3;
        header.sceneHash = 99;
        header.iterations = 12;
        header.previewXres = row.width;
        header.previewYres = row.height;
        header.preview = ds::Vector<unsigned char>(row.bytes, true, 7);
        header.xRes = 640;
        header.yRes = 2;
        header.samplingFactor = 2.5f;
        header.sharpness = 0.25f;
        header.flags = 1;
        header.numHosts = 4;
        // Must not reach the file: the rows expect the hash of the pass's solver text, or 0
        // without a pass.
        header.idSolver = 123;
        {
            // The inner block ends this file object's life before the same path is opened for
            // reading.
            File file;
            ASSERT_TRUE(file.open(path(row.name), File::Write, File::Binary));
            String error("stale");
            EXPECT_TRUE(header.writeTo(const_cast<interfaces::INode*>(row.pass), file, &error));
            EXPECT_STREQ(error.buf(), "");
        }
        impl::VsiHeader read;
        ASSERT_TRUE(read.read(path(row.name), nullptr));
        EXPECT_EQ(read.version, 7u);
        EXPECT_EQ(read.preview.size(), row.wantBytes);
        // A dropped preview also has its width written as 0, even in the row whose header says 2;
        // otherwise a reader would look for a preview block that is not there.
        EXPECT_EQ(read.previewXres, row.wantBytes ? 2u : 0u);
        EXPECT_EQ(read.idSolver, row.wantSolver);
        EXPECT_EQ(read.sceneHash, 99u);
        EXPECT_EQ(read.iterations, 12u);
        EXPECT_EQ(read.xRes, 640u);
        EXPECT_EQ(read.yRes, 2u);
        EXPECT_EQ(read.samplingFactor, 2.5f);
        EXPECT_EQ(read.sharpness, 0.25f);
        EXPECT_EQ(read.flags, 1u);
        EXPECT_EQ(read.numHosts, 4u);
        // Without a preview the header is 67 bytes.
        if (!row.wantBytes) EXPECT_EQ(std::filesystem::file_size(path(row.name).buf()), 67u);
    }
}

// Resume checks against a header made in memory and the render scene's beauty pass.
struct ResumeCheck : RenderSceneFixture {
    impl::VsiHeader header;
    void SetUp() override {
        RenderSceneFixture::SetUp();
        // Fractions on both sides of one half: 640.4 must count as 640 and 479.5 as 480.
        // Truncating would give 479 and rounding up 641, and either would refuse the matching
        // header.
        camera.input("resolution") = math::Vec2(640.4, 479.5);
        beauty.input("solver") = "dev";
        header.version = 7;
        header.sceneHash = 1234;
        header.xRes = 640;
        header.yRes = 480;
        header.idSolver = String("dev").hash();
    }
    // Asks with the beauty pass as it is now, so an input changed between two calls counts in the
    // second.
    bool check(uint64 sceneHash) {
        return header.checkResume(const_cast<interfaces::INode*>(beauty.impl()), sceneHash);
    }
};

TEST_F(ResumeCheck, DecidesByVersionModeSolverResolutionAndHash) {
    EXPECT_TRUE(check(1234));
    EXPECT_FALSE(check(99));

    // By name, a different scene hash no longer matters; the capitals show that the mode is
    // matched without regard to case.
    beauty.input("resume") = "BYNAME";
    EXPECT_TRUE(check(99));
    beauty.input("resume") = "disabled";
    EXPECT_FALSE(check(1234));
    // Back to comparing hashes; left disabled, the pass would refuse every later check and hide
    // what those are meant to show.
    beauty.input("resume") = "byHash";

    // A version 6 header can be read but not resumed from, even when all else matches.
    header.version = 6;
    EXPECT_FALSE(check(1234));
    header.version = 7;

    // An idSolver of 0 means no solver was recorded, so it matches whatever the pass uses; a
    // nonzero one must equal the hash of the pass's text.
    header.idSolver = 0;
    beauty.input("solver") = "other";
    EXPECT_TRUE(check(1234));
    header.idSolver = String("dev").hash();
    // The message names the pass's present solver hash as expected and the header's as found;
    // swapping them would mislead whoever reads the log.
    const std::string solverLog = logOf([&] { EXPECT_FALSE(check(1234)); });
    EXPECT_NE(solverLog.find("Cannot resume " + std::string(beauty.name().buf()) +
                             " due to solver mismatch (expected " +
                             std::to_string(String("other").hash()) + " found " +
                             std::to_string(String("dev").hash()) + ")."),
              std::string::npos)
        << solverLog;
    // Restored so that the width is the only difference left for the next check.
    beauty.input("solver") = "dev";

    // One pixel off is enough to refuse; there is no tolerance beyond the rounding of the camera's
    // resolution.
    header.xRes = 641;
    const std::string sizeLog = logOf([&] { EXPECT_FALSE(check(1234)); });
    EXPECT_NE(sizeLog.find("due to resolution mismatch (expected 640 x 480 found 641 x 480)."),
              std::string::npos)
        << sizeLog;
}

TEST_F(ResumeCheck, AnotherPassIsCheckedByVersionSolverAndHashOnly) {
    Node albedo = addExtraPass("albedoPass");
    // The value writeTo records for a pass that is not a beauty pass.
    header.idSolver = 0;
    // This width would refuse the beauty pass; being accepted here shows that the size is not
    // compared for other passes, while the last check shows that the hash still is.
    header.xRes = 1;
    auto* pass = const_cast<interfaces::INode*>(albedo.impl());
    EXPECT_TRUE(header.checkResume(pass, 1234));
    EXPECT_FALSE(header.checkResume(pass, 1));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
