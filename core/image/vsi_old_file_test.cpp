// The sample image's resume files against an independent reader and writer in Python (struct,
// zlib and numpy), the count encoding, the host lists, refusals of damaged files and resuming a
// sample stream.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/image/vsi_old_image.h"
#include "core/testing/vsi_old_test_support.h"
#include "corelib/pcg_rng.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using testing::bytesOf;

// "write <folder>": sample-image files of a 3 x 2 image in versions 4 to 7 and damaged ones.
// "check <file> <samples> <idSolver> <seconds>": reads a file the image saved, field by field
// and block by block, against sums it adds up itself from the sample list.
const char* const kVsiFileScript = R"(import struct, sys, zlib
import numpy as np
W, H = 3, 2
def block(raw, announced=None, stored=None):
    body = zlib.compress(raw)
    size = len(raw) if announced is None else announced
    n = len(body) if stored is None else stored
    return b'.1.' + struct.pack('<Q', size) + b'.' + struct.pack('<Q', n) + b'.' + body
def colour(): return np.arange((W + 1) * (H + 1) * 3, dtype='<f4') * 0.5
def lum(): return np.arange((2 * W + 1) * (2 * H + 1), dtype='<f4') + 0.25
def albedo(): return (np.arange(4 * W * H * 3) % 7).astype('<f2') * 0.125
def normal(): return (np.arange(4 * W * H * 4) % 5).astype('<f2') - 2
def header(version, sf, flags, hosts, xres=W, yres=H):
    b = b'VSI' + struct.pack('<QQQII', version, 42, 6, 0, 0)
    b += struct.pack('<IIffI', xres, yres, sf, 33.0, flags)
    if version >= 5: b += struct.pack('<I', len(hosts))
    if version >= 6: b += struct.pack('<Q', 0)
    return b
def body(version, sf, flags, hosts, seconds, colour_block=None):
    b = b''
    if version >= 5 and hosts: b += block(np.array(hosts, '<u8').tobytes())
    if version >= 6 and hosts: b += block(np.array(seconds, '<u8').tobytes())
    b += colour_block if colour_block is not None else block(colour().tobytes())
    b += block(lum().tobytes())
    if version >= 7: b += block(albedo().tobytes()) + block(normal().tobytes())
    if sf:
        for y in range(H): b += block(np.array([1 + x + W * y for x in range(W)], '<u2').tobytes())
    if version < 7 and flags & 1: b += block(bytes(range(72))) + block(bytes(range(100, 172)))
    return b
def whole(version, sf, flags, hosts, seconds, **kw):
    return header(version, sf, flags, hosts, **kw) + body(version, sf, flags, hosts, seconds)
def write(folder):
    py7 = whole(7, 2.0, 0, [9, 5], [100, 40])
    files = {
        'py7': py7,
        'py6': whole(6, 1.0, 1, [9, 5], [100, 40]),
        'py5': whole(5, 0.0, 0, [9, 5], []),
        'py4': whole(4, 1.0, 0, [], []),
        'py3': whole(3, 1.0, 0, [], []),
        'wrongRes': whole(7, 1.0, 0, [], [], xres=4),
        'huge': whole(7, 1.0, 0, [], [], xres=70000, yres=10),
        'hostsHuge': header(7, 1.0, 0, []) [:-12] + struct.pack('<IQ', 0xFFFFFFFF, 0) + body(7, 1.0, 0, [], []),
        'bigBlock': header(7, 1.0, 0, []) + body(7, 1.0, 0, [], [], colour_block=block(colour().tobytes(), stored=10 ** 6)),
        'bomb': header(7, 1.0, 0, []) + body(7, 1.0, 0, [], [], colour_block=block(bytes(1 << 16), announced=1 << 40)),
        'sfInfinite': whole(7, float('inf'), 0, [], []),
        'sfHuge': whole(7, 2.0 ** 33, 0, [], []),
        'truncated': py7[:len(py7) - 40],
        'trailingRowMissing': py7[:py7.rfind(b'.1.')],
    }
    for name, data in files.items(): open(folder + '/' + name + '.vsi', 'wb').write(data)
def check(path, samples, id_solver, seconds):
    d = open(path, 'rb').read()
    pos = 0
    def take(fmt):
        nonlocal pos
        v = struct.unpack_from(fmt, d, pos)
        pos += struct.calcsize(fmt)
        return v
    assert d[:3] == b'VSI'
    pos = 3
    version, scene_hash, iterations, pw, ph = take('<QQQII')
    assert (version, scene_hash, iterations, pw, ph) == (7, 1234, 4, 0, 0), (version, scene_hash, iterations)
    assert pos == 35
    xres, yres, sf, sharp, flags, hosts, solver = take('<IIffIIQ')
    assert pos == 67
    assert (xres, yres, sf, sharp, flags, hosts) == (W, H, 1.0, 50.0, 0, 1), (xres, yres, sf, sharp, flags, hosts)
    assert solver == id_solver, (solver, id_solver)
    def blk(dtype):
        nonlocal pos
        assert d[pos:pos + 3] == b'.1.' and d[pos + 11:pos + 12] == b'.' and d[pos + 20:pos + 21] == b'.'
        size, stored = struct.unpack_from('<Q', d, pos + 3)[0], struct.unpack_from('<Q', d, pos + 12)[0]
        payload = d[pos + 21:pos + 21 + stored]
        pos += 21 + stored
        raw = zlib.decompress(payload)
        assert len(raw) == size
        assert zlib.compress(raw) == payload  # the default level
        return np.frombuffer(raw, dtype)
    assert list(blk('<u8')) == [5]
    assert list(blk('<u8')) == [seconds]
    c = np.zeros(((H + 1) * (W + 1), 3), np.float32)
    l = np.zeros((2 * H + 1) * (2 * W + 1), np.float32)
    for line in open(samples):
        x, y, X, Y, Z = [np.float32(v) for v in line.split()]
        i, j = int(x), int(y)
        col, row = 2 * i + int(2 * (x - i)), 2 * j + int(2 * (y - j))
        l[col + row * (2 * W + 1)] += (X + Y) + Z
        c[i + j * (W + 1)] += np.array([X, Y, Z], np.float32)
    assert np.array_equal(blk('<f4').reshape(-1, 3), c)
    assert np.array_equal(blk('<f4'), l)
    a = blk('<f2').reshape(2 * H, 2 * W, 3)
    n = blk('<f2').reshape(2 * H, 2 * W, 4)
    for y in range(2 * H):
        for x in range(2 * W):
            assert list(a[y, x]) == [x * 0.25, y * 0.5, 1], a[y, x]
            assert list(n[y, x][:3]) == [-1, x, y], n[y, x]
    for y in range(H):
        assert list(blk('<u2')) == [1 + 2 * x + 7 * y for x in range(W)]
    assert pos == len(d), (pos, len(d))
if sys.argv[1] == 'write': write(sys.argv[2])
else: check(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
)";

// The scene hash the script's header() packs right after the version. Loads that ask for this
// value pass the hash check without force; asking for 41 gives a mismatch.
constexpr uint64 kFileHash = 42;

// Everything a load may change, as bytes.
std::string sumsOf(const VsiOldImage& image) {
    const VsiOldSums& s = image.sums;
    std::string all = bytesOf(s.colour) + bytesOf(s.luminance) + bytesOf(s.counts) +
                      bytesOf(s.albedo) + bytesOf(s.normal) + bytesOf(s.auxA) + bytesOf(s.auxB);
    // Both lists hold uint64 entries, hence 8 bytes per element. They are compared along with the
    // buffers because a load replaces them too.
    all.append(reinterpret_cast<const char*>(s.hostIds.data()), s.hostIds.size() * 8);
    all.append(reinterpret_cast<const char*>(s.hostSeconds.data()), s.hostSeconds.size() * 8);
    return all;
}

// The fixture runs the script once and shares its folder among the tests. Tests that save use
// names of their own in it, such as counts.vsi or hosts.vsi, so the files written by the script
// stay as they were, whatever order the tests run in.
class VsiOldFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new qm::testing::TempFolder();
        // A non-zero exit code means the script raised an error, so the files the other tests load
        // may be missing.
        ASSERT_EQ(qm::testing::runPython(*folder, kVsiFileScript, "write " + folder->path()), 0);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static String path(const std::string& name) { return String((*folder / name).c_str()); }
    // A fresh 3 x 2 image, ready to load into.
    static std::unique_ptr<VsiOldImage> image(VsiOldOwner* owner = nullptr) {
        auto made = std::make_unique<VsiOldImage>();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(made->allocate({3, 2}, 50, owner));
        return made;
    }
    static bool load(VsiOldImage& into, const std::string& name, String& error,
                     uint64 hash = kFileHash, bool force = false) {
        // The header passed here can stay empty: VsiOldImage::load ignores that argument and reads
        // the header again from the file at the path.
        return into.load(vessa_sdk::impl::VsiHeader(), path(name), hash, force, error);
    }
    static qm::testing::TempFolder* folder;
};
qm::testing::TempFolder* VsiOldFiles::folder = nullptr;

// Saves an image with known content and lets the script's check() decode the file. The script adds
// up its own sums from samples.txt, so an error shared by save and load cannot hide here as it
// could in a round trip.
TEST_F(VsiOldFiles, APythonReaderFindsEveryFieldAndBlockOfASave) {
    testing::VsiOwnerDouble owner;
    owner.earlier = 30;
    // recordThisHost adds the earlier 30 seconds and cuts the sum to whole seconds: 30 + 12.75 =
    // 42.75 is stored as 42, the last argument given to the script.
    owner.seconds = 12.75;
    auto saved = image(&owner);
    PcgRng rng(3, 17);
    std::ofstream samples(*folder / "samples.txt");
    // Nine significant digits bring a 32-bit float back exactly. The script compares its sums for
    // equality, so a rounded sample would make the check fail.
    samples.precision(9);
    for (int k = 0; k < 500; ++k) {
        // The limits keep positions inside the 3 x 2 image, so the script's int(x) is at most 2
        // and int(y) at most 1. It then picks the half-pixel column: x = 1.75 gives 2 * 1 +
        // int(1.5) = 3.
        const math::Vec2f at(std::min(3 * rng.uniformFloat(), 2.9999f),
                             std::min(2 * rng.uniformFloat(), 1.9999f));
        const math::Vec3f c(rng.uniformFloat(), 2 * rng.uniformFloat(), rng.uniformFloat());
        saved->addSample(c, at);
        // The list keeps the order of the addSample calls. Float sums depend on the order of
        // addition, and the script adds line by line.
        samples << at.x << ' ' << at.y << ' ' << c.x << ' ' << c.y << ' ' << c.z << '\n';
    }
    samples.close();
    // The counts run from 1 to 12 and differ from the 4 iterations of the save, so countFactor
    // returns 1 and the rows are written unscaled. With equal counts of 4 the factor would be 0
    // and the file would have no rows to check.
    for (uint32 y = 0; y < 2; ++y)
        for (uint32 x = 0; x < 3; ++x) saved->sums.counts.at(x, y) = 1 + 2 * x + 7 * y;
    // The guides have sub-pixel size, 6 x 4. The values are exact in half precision, so the script
    // can compare them with ==; it leaves the fourth component of the normal unchecked.
    for (uint32 y = 0; y < 4; ++y)
        for (uint32 x = 0; x < 6; ++x) {
            saved->sums.albedo.at(x, y) = {half(x * 0.25f), half(y * 0.5f), half(1.0f)};
            saved->sums.normal.at(x, y) = {half(-1.0f), half(float(x)), half(float(y)), half(0.0f)};
        }
    vessa_sdk::Scene scene;
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    const vessa_sdk::Node pass = scene.createNode("beautyPass");
    // The header records which solver the pass uses. The script expects the hash of this name,
    // which is passed to it below as String("dev").hash().
    pass.input("solver") = "dev";
    // A text left from an earlier call must be gone after a successful save, which the
    // empty-string check below confirms.
    String error("stale");
    ASSERT_TRUE(saved->save(pass, path("saved.vsi"), 1234, 4, error)) << error.buf();
    EXPECT_STREQ(error.buf(), "");
    const std::string arguments = "check " + (*folder / "saved.vsi") + " " +
                                  (*folder / "samples.txt") + " " +
                                  std::to_string(String("dev").hash()) + " 42";
    EXPECT_EQ(qm::testing::runPython(*folder, kVsiFileScript, arguments), 0);
}

// Each row gives what a version's file must bring along and what must stay untouched because that
// version does not store it.
TEST_F(VsiOldFiles, FilesWrittenByPythonLoadAsTheirVersionSays) {
    // The script's albedo values are multiples of 0.125 up to 0.75, so a 7 that is still there
    // after the load proves that the buffer was not replaced.
    const half3 marker{half(7.0f), half(7.0f), half(7.0f)};
    // The expected counts follow from the factor in each file. py7 stores 1 to 6 with factor 2,
    // which gives 2 to 12; py6 and py4 use factor 1; py5 has factor 0 and no rows, so each pixel
    // gets the header's 6 iterations.
    const struct {
        const char* file;
        bool hosts, seconds, aux, pair;
        std::vector<uint32> counts;  // row-major
    } rows[] = {
        {"py7.vsi", true, true, true, false, {2, 4, 6, 8, 10, 12}},
        {"py6.vsi", true, true, false, true, {1, 2, 3, 4, 5, 6}},
        {"py5.vsi", true, false, false, false, {6, 6, 6, 6, 6, 6}},
        {"py4.vsi", false, false, false, false, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        auto loaded = image();
        for (uint64 i = 0; i < loaded->sums.albedo.elementCount(); ++i)
            loaded->sums.albedo.data[i] = marker;
        String error("stale");
        ASSERT_TRUE(load(*loaded, row.file, error)) << error.buf();
        EXPECT_STREQ(error.buf(), "");
        EXPECT_TRUE(loaded->loaded);
        EXPECT_EQ(loaded->header.iterations, 6u);
        // The expected figure is the header's 6 iterations for all four files, although the counts
        // per pixel of three of them vary.
        EXPECT_EQ(loaded->samplesPerPixel(), 6u);
        // The colour buffer is read as one run of floats: 4 x 3 elements with three channels give
        // 36 values, numbered as in the script's colour().
        const float* colour = &loaded->sums.colour.data[0].x;
        for (uint64 i = 0; i < loaded->sums.colour.elementCount() * 3; ++i)
            ASSERT_EQ(colour[i], float(i) * 0.5f) << i;
        for (uint64 i = 0; i < loaded->sums.luminance.elementCount(); ++i)
            ASSERT_EQ(loaded->sums.luminance.data[i], float(i) + 0.25f) << i;
        const half* albedo = &loaded->sums.albedo.data[0].x;
        const half* normal = &loaded->sums.normal.data[0].x;
        // 6 x 4 sub-pixels with three channels make 72 halves; the normals below have four
        // channels and so 96.
        for (uint64 i = 0; i < 72; ++i)
            ASSERT_EQ(float(albedo[i]), row.aux ? float(i % 7) * 0.125f : 7.0f) << i;
        if (row.aux)
            for (uint64 i = 0; i < 96; ++i) ASSERT_EQ(float(normal[i]), float(i % 5) - 2) << i;
        const std::vector<uint32> counts(loaded->sums.counts.data, loaded->sums.counts.data + 6);
        EXPECT_EQ(counts, row.counts);
        EXPECT_EQ(loaded->sums.hostIds.size(), row.hosts ? 2u : 0u);
        uint64 mine = 0;
        // Hosts 9 and 5 carry 100 and 40 seconds, which gives 140 in total and 40 for host 5.
        // Version 5 lists the hosts without seconds, so the load leaves zeros there; version 4 has
        // no list at all.
        EXPECT_EQ(loaded->hostSamples(5, mine), row.seconds ? 140u : 0u);
        EXPECT_EQ(mine, row.seconds ? 40u : 0u);
        EXPECT_EQ(loaded->sums.auxA.isEmpty(), !row.pair);
        if (row.pair) {
            // The pair is stored as three bytes per sub-pixel. The first block counts up from 0,
            // so the second channel of element 5 is byte 5 * 3 + 1 = 16; the second block starts
            // at 100.
            EXPECT_EQ(loaded->sums.auxA.data[5].g, 16);
            EXPECT_EQ(loaded->sums.auxB.data[0].r, 100);
        }
        // Clearing and allocating for the next render keep what was loaded, the other
        // machines' seconds included.
        const std::string before = sumsOf(*loaded);
        loaded->clear();
        EXPECT_EQ(sumsOf(*loaded), before);
        testing::VsiOwnerDouble owner;
        // This owner has id 5, which is also in the files of versions 5 to 7. Allocating for it
        // must not reset the 40 seconds already recorded under that id.
        ASSERT_TRUE(loaded->allocate({3, 2}, 50, &owner));
        EXPECT_EQ(sumsOf(*loaded), before);
    }
}

// A load that fails at any stage must leave the buffers and host lists byte for byte as they were.
// This holds because readData fills scratch buffers and moves them over after the last block has
// been read.
TEST_F(VsiOldFiles, RefusalsKeepTheEarlierSums) {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak of the whole process and never falls, so the difference at the end
    // shows how far the loads below pushed it up.
    const long rssBefore = usage.ru_maxrss;
    // wrongRes, huge, hostsHuge and sfInfinite fail on the header's values before a block is read.
    // bigBlock, bomb, truncated and trailingRowMissing fail inside the body; the last lacks just
    // its final row of counts, so nearly everything had been read by then.
    const struct {
        const char* file;
        const char* reason;
        uint64 hash;
    } rows[] = {
        {"py3.vsi", "deprecated version invalid.", kFileHash},
        {"py7.vsi", "VSI/scene hash mismatch: 42/41.", 41},
        {"missing.vsi", "failed to open file.", kFileHash},
        {"wrongRes.vsi", "Failed to read VSI data.", kFileHash},
        {"huge.vsi", "Failed to read VSI data.", kFileHash},
        {"hostsHuge.vsi", "Failed to read VSI data.", kFileHash},
        {"bigBlock.vsi", "Failed to read VSI data.", kFileHash},
        {"bomb.vsi", "Failed to read VSI data.", kFileHash},
        {"truncated.vsi", "Failed to read VSI data.", kFileHash},
        {"trailingRowMissing.vsi", "Failed to read VSI data.", kFileHash},
        {"sfInfinite.vsi", "Failed to read VSI data.", kFileHash},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        testing::VsiOwnerDouble owner;
        auto kept = image(&owner);
        // The sample and the count of 9 make the sums differ from those of a new image. Without
        // them, a refused load that cleared the buffers would go unnoticed.
        kept->addSample({1, 2, 3}, {1.5f, 0.25f});
        kept->sums.counts.at(2, 1) = 9;
        const std::string before = sumsOf(*kept);
        String error;
        EXPECT_FALSE(load(*kept, row.file, error, row.hash));
        EXPECT_STREQ(error.buf(), row.reason);
        EXPECT_FALSE(kept->loaded);
        EXPECT_EQ(sumsOf(*kept), before);
    }
    getrusage(RUSAGE_SELF, &usage);
    // The largest body here is a few hundred bytes: nothing may be sized from the sizes the
    // damaged files announce (up to a terabyte).
    EXPECT_LT(usage.ru_maxrss - rssBefore, 64 * 1024) << "kilobytes";
}

TEST_F(VsiOldFiles, CountsBeyond32BitsSaturate) {
    auto loaded = image();
    String error;
    ASSERT_TRUE(load(*loaded, "sfHuge.vsi", error)) << error.buf();
    // The factor 2^33 is finite and so passes the header check. Even the smallest stored count, 1,
    // becomes 8589934592, which is above the 32-bit range, so decodeCount returns the maximum for
    // all six pixels.
    for (uint64 i = 0; i < 6; ++i) EXPECT_EQ(loaded->sums.counts.data[i], UINT32_MAX) << i;
}

TEST_F(VsiOldFiles, AForcedLoadWarnsAndGoesOn) {
    auto loaded = image();
    String error;
    const std::string log = qm::testing::consoleOutputOf(
        [&] { EXPECT_TRUE(load(*loaded, "py7.vsi", error, 41, true)); });
    EXPECT_NE(log.find("Forcing-loading VSI hash 42 with scene hash 41."), std::string::npos)
        << log;
    // Forcing never aligns another resolution.
    EXPECT_FALSE(load(*loaded, "wrongRes.vsi", error, kFileHash, true));
}

// Counts of a 3 x 1 image saved at `iterations` and loaded back.
struct CountRow {
    // Three counts from left to right, copied into the image before the save.
    std::vector<uint32> counts;
    uint64 iterations;
    float previousFactor;  // in the image's header, as a file loaded earlier leaves it
    float factor;          // written
    // The counts expected after loading; they differ from those saved where scaling to 16 bits
    // loses precision.
    std::vector<uint32> loaded;
};

TEST_F(VsiOldFiles, TheCountFactorComesFromTheLargestCountOfEachSave) {
    // In the second row the factor is 131070 / 65535 = 2. The 1 is stored as int(0.5 + 0.5) = 1
    // and read back as 2. The 0 would be stored as 0, but encodeCount raises it to 1, so it comes
    // back as 2 as well.
    const CountRow rows[] = {
        {{0, 5, 65535}, 3, 0, 1.0f, {0, 5, 65535}},
        {{0, 1, 131070}, 3, 0, 2.0f, {2, 2, 131070}},
        // Equal counts that are the iterations need no rows.
        {{70000, 70000, 70000}, 70000, 1.0f, 0.0f, {70000, 70000, 70000}},
        // Equal counts above 16 bits are not cut to their low bits.
        {{70000, 70000, 70000}, 12, 1.0f, float(70000.0 / 65535.0), {70000, 70000, 70000}},
        // Equal counts that are not the iterations are stored.
        {{9, 9, 9}, 4, 0, 1.0f, {9, 9, 9}},
        // 0 and small counts are stored as 1, one step of 61036 when read.
        {{4000000000u, 1, 7}, 3, 0, float(4000000000.0 / 65535.0), {4000000000u, 61036, 61036}},
    };
    for (const CountRow& row : rows) {
        SCOPED_TRACE(row.counts[2]);
        VsiOldImage saved;
        ASSERT_TRUE(saved.allocate({3, 1}, 50, nullptr));
        // A factor left in the header by an earlier load must not reach the new file: save works
        // out its own from the current counts.
        saved.header.samplingFactor = row.previousFactor;
        std::copy(row.counts.begin(), row.counts.end(), saved.sums.counts.data);
        String error;
        ASSERT_TRUE(
            saved.save(vessa_sdk::Node(), path("counts.vsi"), kFileHash, row.iterations, error))
            << error.buf();
        vessa_sdk::impl::VsiHeader header;
        ASSERT_TRUE(header.read(path("counts.vsi"), nullptr));
        // Exact comparison works because the table divides in double and then narrows to float,
        // just as countFactor does.
        EXPECT_EQ(header.samplingFactor, row.factor);
        VsiOldImage loaded;
        ASSERT_TRUE(loaded.allocate({3, 1}, 50, nullptr));
        ASSERT_TRUE(load(loaded, "counts.vsi", error)) << error.buf();
        const std::vector<uint32> counts(loaded.sums.counts.data, loaded.sums.counts.data + 3);
        // The largest count of this row need not come back exactly, so it gets a tolerance of half
        // a step plus the float spacing. The two small ones are exact: 1 * 61036.09 + 0.5 is cut
        // to 61036.
        if (row.counts[0] == 4000000000u) {
            // Stored in 16 bits at 61036 per step, read in single precision (256 apart there).
            EXPECT_NEAR(double(counts[0]), 4e9, 61036.0 / 2 + 256);
            EXPECT_EQ(counts[1], 61036u);
            EXPECT_EQ(counts[2], 61036u);
        } else {
            EXPECT_EQ(counts, row.loaded);
        }
    }
}

// One image is saved several times under changing owners. recordThisHost walks past the larger
// ids, then either overwrites the entry it finds or inserts a new one at that place, which keeps
// the order and prevents duplicates.
TEST_F(VsiOldFiles, HostListsKeepOneEntryPerMachineInDescendingOrder) {
    testing::VsiOwnerDouble first;
    first.earlier = 3;
    first.seconds = 10.9;
    auto saving = image(&first);
    String error;
    // The file is read into a new image without an owner, so the pairs returned come from the file
    // and not from the list held by the saving image.
    const auto saveAndRead = [&] {
        EXPECT_TRUE(saving->save(vessa_sdk::Node(), path("hosts.vsi"), kFileHash, 1, error));
        auto read = image();
        EXPECT_TRUE(load(*read, "hosts.vsi", error)) << error.buf();
        std::vector<std::pair<uint64, uint64>> hosts;
        for (uint64 i = 0; i < read->sums.hostIds.size(); ++i)
            hosts.emplace_back(read->sums.hostIds[i], read->sums.hostSeconds[i]);
        return hosts;
    };
    using Hosts = std::vector<std::pair<uint64, uint64>>;
    // 3 + 10.9 = 13.9 seconds, stored as 13.
    EXPECT_EQ(saveAndRead(), (Hosts{{5, 13}}));
    first.seconds = 30;
    // The entry is replaced by 3 + 30 = 33 and not added to the earlier 13: the owner reports its
    // running total at each save.
    EXPECT_EQ(saveAndRead(), (Hosts{{5, 33}}));
    testing::VsiOwnerDouble second;
    second.id = 9;
    second.seconds = 7;
    // A change of owner stands for another machine that goes on with the same image. Id 9 is
    // inserted before 5, whose 33 seconds stay.
    saving->solver = &second;
    EXPECT_EQ(saveAndRead(), (Hosts{{9, 7}, {5, 33}}));
    testing::VsiOwnerDouble third;
    third.id = 2;
    third.seconds = 1;
    saving->solver = &third;
    // Id 2 is smaller than both others, so the search runs to the end of the list and the entry is
    // appended.
    EXPECT_EQ(saveAndRead(), (Hosts{{9, 7}, {5, 33}, {2, 1}}));
}

TEST_F(VsiOldFiles, AFailedOpenNamesThePath) {
    auto saving = image();
    String error;
    // The image is allocated, so it passes the size checks that come first in save, and the error
    // is the one from opening the file.
    EXPECT_FALSE(saving->save(vessa_sdk::Node(), String("/nonexistent-folder/x.vsi"), 1, 1, error));
    EXPECT_STREQ(error.buf(), "failed to open VSI for writing: /nonexistent-folder/x.vsi");
}

// The deterministic stream of a render: per pass, one sample in every pixel at a PCG32 offset
// with a PCG32 colour, the pixel's count raised by one.
void renderStream(VsiOldImage& image, PcgRng& rng, int passes) {
    // Passes form the outer loop, so stopping after some of them leaves a state from which the
    // remaining passes can follow with the same generator.
    for (int pass = 0; pass < passes; ++pass)
        for (uint32 y = 0; y < image.sums.counts.height; ++y)
            for (uint32 x = 0; x < image.sums.counts.width; ++x) {
                // A sample uses five draws, two for the offset and three for the colour. Both the
                // split and the whole run must draw equally often per pixel, or their streams
                // drift apart.
                const math::Vec2f offset(rng.uniformFloat(), rng.uniformFloat());
                const math::Vec3f c(rng.uniformFloat(), rng.uniformFloat(), rng.uniformFloat());
                image.addSampleAtPixel(c, {x, y}, offset);
                ++image.sums.counts.at(x, y);
            }
}

TEST_F(VsiOldFiles, AResumedRenderEqualsAnUninterruptedOne) {
    constexpr int kPasses = 16;
    // With even counts every pixel holds 16 at the save, equal to the iterations, so no rows are
    // written and the load fills the counts from the header. With uneven ones, pixel (3, 2) holds
    // 100 + 16 = 116 and the rows are stored.
    for (const bool unevenCounts : {false, true}) {
        SCOPED_TRACE(unevenCounts);
        VsiOldImage whole, first, resumed;
        for (VsiOldImage* image : {&whole, &first, &resumed})
            ASSERT_TRUE(image->allocate({7, 5}, 50, nullptr));
        // Both generators start from the same state. splitRng is not seeded again between the two
        // halves: it carries on in the resumed image where the first one stopped.
        PcgRng wholeRng(11, 5), splitRng(11, 5);
        if (unevenCounts) {
            whole.sums.counts.at(3, 2) = first.sums.counts.at(3, 2) = 100;
        }
        renderStream(whole, wholeRng, 2 * kPasses);
        renderStream(first, splitRng, kPasses);
        String error;
        ASSERT_TRUE(first.save(vessa_sdk::Node(), path("resume.vsi"), kFileHash, kPasses, error));
        ASSERT_TRUE(load(resumed, "resume.vsi", error)) << error.buf();
        renderStream(resumed, splitRng, kPasses);
        // Equality to the last bit is possible because the file keeps the sums as full floats and
        // the later samples are added in the same order.
        EXPECT_EQ(bytesOf(resumed.sums.colour), bytesOf(whole.sums.colour));
        EXPECT_EQ(bytesOf(resumed.sums.luminance), bytesOf(whole.sums.luminance));
        EXPECT_EQ(bytesOf(resumed.sums.counts), bytesOf(whole.sums.counts));
        EXPECT_EQ(resumed.totalSamples(), whole.totalSamples());
    }
}

TEST_F(VsiOldFiles, AnInterruptedSaveLeavesTheOldFile) {
    // The previous resume file, and a large image whose save takes a while.
    const std::string target = *folder / "interrupted.vsi";
    std::filesystem::copy_file(*folder / "py7.vsi", target,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string old = qm::testing::readBytes(target);

    // The child does the save and the parent watches the folder, so the save can be stopped at a
    // moment no code in the process has prepared for.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        VsiOldImage big;
        // _exit ends the child without destructors or exit handlers and keeps it from returning
        // into the test runner, where it would go on with the parent's tests and shared folder.
        if (!big.allocate({1024, 1024}, 50, nullptr)) _exit(2);
        PcgRng rng(1, 2);
        // Random floats hardly compress, so the luminance block of 2049 x 2049 values stays many
        // megabytes long and leaves time for the kill.
        for (uint64 i = 0; i < big.sums.luminance.elementCount(); ++i)
            big.sums.luminance.data[i] = rng.uniformFloat();
        for (uint64 i = 0; i < big.sums.colour.elementCount(); ++i)
            big.sums.colour.data[i] = {rng.uniformFloat(), 0, 0};
        String error;
        big.save(vessa_sdk::Node(), String(target.c_str()), 1, 1, error);
        _exit(0);
    }
    // Killed once its new file has bytes in it, i.e. between or inside its blocks; the wait is
    // bounded at a minute, which a child under a sanitizer on a busy machine stays far below.
    bool started = false;
    for (int i = 0; i < 300000 && !started; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(folder->path())) {
            const std::string name = entry.path().filename().string();
            std::error_code ec;
            // The dot at the end of the prefix excludes the target itself and matches the file
            // written beside it. 67 bytes is the length of a version 7 header without a preview,
            // so a larger file has reached its blocks.
            if (name.rfind("interrupted.vsi.", 0) == 0 && entry.file_size(ec) > 67) started = true;
        }
        if (!started) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // SIGKILL cannot be caught, so the child gets no chance to tidy up or to finish the
    // replacement.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Checked after the kill and the wait, so a failure here leaves no child running.
    ASSERT_TRUE(started);
    // A child that reached _exit ended normally and was not interrupted, in which case the
    // comparison below would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before it was stopped";
    EXPECT_EQ(qm::testing::readBytes(target), old);
}

}  // namespace
}  // namespace qm::vessa
