/*
 * Sends arrays described by a BufRef through qm::File and checks both the exact bytes that land on
 * disk and the memory a later read fills. The fixture's write and read each open the same path
 * with a fresh File, so state passes between them only as the content string a test hands over.
 * The cases cover plain runs and compressed blocks of one-byte components, wider components in
 * binary and text, strides, and input that must be refused with a given error text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corelib/file.h"
#include "corelib/testing/file_test_support.h"

namespace qm {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

// Takes ints so that a test can spell values such as 0x80 without a cast at each use. Zero bytes
// stay in the string because they are pushed one by one, where a C string literal would end at the
// first.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(char(v));
    return out;
}

// A stride of 0 means elements packed end to end. Otherwise it is the distance in bytes from the
// start of one element to the next, gap included.
BufRef refTo(void* p, DataType type, uint64 count, uint64 stride = 0) {
    BufRef ref;
    ref.ptr = p;
    ref.type = type;
    ref.count = count;
    ref.stride = stride;
    return ref;
}

class FileBufferTest : public ::testing::Test {
protected:
    // Writes `ref` and returns the file's bytes, with the write's result and error text.
    std::string write(File::Format format, const BufRef& ref, bool compressed, bool& ok,
                      std::string& error) {
        // Opening and closing must succeed even where the write is refused, so those two are
        // checked here while the write's own result goes to the caller.
        File file;
        EXPECT_TRUE(file.open(String(path.c_str()), File::Write, format));
        ok = file.write(ref, compressed);
        // Copied into a std::string while the file is still open, so the text is the write's and
        // nothing close does can alter it.
        error = file.error().buf();
        EXPECT_TRUE(file.close());
        return readBytes(path);
    }
    // For writes that must succeed. The expectation is not fatal, so a failed write is reported
    // with its error text and the test goes on with whatever reached the file.
    std::string write(File::Format format, const BufRef& ref, bool compressed = false) {
        bool ok = false;
        std::string error;
        const std::string out = write(format, ref, compressed, ok, error);
        EXPECT_TRUE(ok) << error;
        return out;
    }
    // Replaces the file's content first, so a test may pass bytes that no write produced. The
    // result and the error text are handed back separately because a read can succeed and still
    // leave a text set.
    bool read(const std::string& content, File::Format format, BufRef ref, std::string& error) {
        writeBytes(path, content);
        File file;
        EXPECT_TRUE(file.open(String(path.c_str()), File::Read, format));
        const bool ok = file.read(ref);
        error = file.error().buf();
        return ok;
    }

    // Must stay declared before path, whose initializer uses it: members are initialized in
    // declaration order.
    TempFolder folder;
    std::string path = folder / "buffer";
};

TEST_F(FileBufferTest, OneByteComponentsTravelAsOneRun) {
    unsigned char rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const BufRef ref = refTo(rgba, DataType::Rgba8, 2);
    // Text gives the same raw bytes as binary, with no digits or spaces, because the components
    // are one byte wide.
    EXPECT_EQ(write(File::Binary, ref), bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(write(File::Text, ref), bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    const std::string block = write(File::Binary, ref, true);
    // The block opens with ".1." and the byte count, 2 elements of 4 bytes, as a 64-bit
    // little-endian number: 3 + 8 = 11 bytes. Text writes the same count as digits closed by a
    // dot. The compressed data after the header is left to the round trip below.
    EXPECT_EQ(block.substr(0, 11), bytes({'.', '1', '.', 8, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(write(File::Text, ref, true).substr(0, 5), ".1.8.");

    for (File::Format format : {File::Binary, File::Text}) {
        unsigned char back[8] = {};
        std::string error;
        EXPECT_TRUE(read(write(format, ref, true), format, refTo(back, DataType::Rgba8, 2), error))
            << error;
        EXPECT_EQ(std::memcmp(back, rgba, 8), 0);
    }
}

TEST_F(FileBufferTest, WideComponentsAreLittleEndianOrSpacedText) {
    float values[6] = {1, 2, 3, 4.5f, 5, 6};
    const BufRef ref = refTo(values, DataType::Vec3f, 2);
    // Compression is requested here, yet the file holds the plain 2 * 3 * 4 = 24 bytes: the flag
    // has no effect on components wider than one byte.
    const std::string binary = write(File::Binary, ref, true);
    ASSERT_EQ(binary.size(), 24u);
    // 1.0f is 0x3F800000 and 4.5f is 0x40900000, stored lowest byte first. Offset 12 is the fourth
    // float, the start of the second Vec3f.
    EXPECT_EQ(binary.substr(0, 4), bytes({0, 0, 0x80, 0x3F}));
    EXPECT_EQ(binary.substr(12, 4), bytes({0, 0, 0x90, 0x40}));
    EXPECT_EQ(write(File::Text, ref), "1 2 3 4.5 5 6");

    float back[6] = {};
    std::string error;
    EXPECT_TRUE(read(binary, File::Binary, refTo(back, DataType::Vec3f, 2), error));
    EXPECT_EQ(std::memcmp(back, values, sizeof values), 0);
    float fromText[6] = {};
    EXPECT_TRUE(read("1 2 3 4.5 5 6", File::Text, refTo(fromText, DataType::Vec3f, 2), error));
    EXPECT_EQ(std::memcmp(fromText, values, sizeof values), 0);
    // The last token ends at the end of the file.
    EXPECT_EQ(error, "Attempted to read beyond file size.");
}

TEST_F(FileBufferTest, EveryComponentWidthRoundTrips) {
    short i16[3] = {-1, 0, 32767};
    int64 i64[2] = {-9000000000LL, 7};
    uint64 u64[2] = {18446744073709551615ull, 1};
    unsigned short u16[2] = {65535, 3};
    double d[3] = {0.5, -2.25, 1e-9};
    int mat[9] = {1, -2, 3, -4, 5, -6, 7, -8, 9};
    struct Case {
        void* data;
        DataType type;
        uint64 count;
        size_t size;
        const char* text;
    };
    // The values sit at the edges of their types: the UInt64 maximum does not fit a signed 64-bit
    // integer, and -9000000000 needs more than 32 bits. The double 1e-9 must come out in plain
    // decimals, without an exponent. Mat3i counts as one element but writes nine components.
    const Case cases[] = {
        {i16, DataType::Int16, 3, sizeof i16, "-1 0 32767"},
        {i64, DataType::Int64, 2, sizeof i64, "-9000000000 7"},
        {u64, DataType::UInt64, 2, sizeof u64, "18446744073709551615 1"},
        {u16, DataType::UInt16, 2, sizeof u16, "65535 3"},
        {d, DataType::Double, 3, sizeof d, "0.5 -2.25 0.000000001"},
        {mat, DataType::Mat3i, 1, sizeof mat, "1 -2 3 -4 5 -6 7 -8 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(typeName(c.type));
        const BufRef ref = refTo(c.data, c.type, c.count);
        EXPECT_EQ(write(File::Text, ref), c.text);
        for (File::Format format : {File::Binary, File::Text}) {
            const std::string content = write(format, ref);
            // Filled with 0xAB so that a byte the read leaves alone shows up; a cleared buffer
            // would hide it wherever the expected value is zero.
            std::vector<unsigned char> back(c.size, 0xAB);
            std::string error;
            EXPECT_TRUE(read(content, format, refTo(back.data(), c.type, c.count), error));
            EXPECT_EQ(std::memcmp(back.data(), c.data, c.size), 0);
        }
    }
}

TEST_F(FileBufferTest, StrideSkipsTheBytesBetweenElements) {
    float padded[8] = {1, 2, 3, -1, 4, 5, 6, -1};
    // A Vec3f takes 12 bytes, so a stride of 16 leaves one float between elements. The -1 values
    // there must not reach the file, which holds 2 * 12 = 24 bytes.
    const BufRef ref = refTo(padded, DataType::Vec3f, 2, 16);
    const std::string binary = write(File::Binary, ref);
    EXPECT_EQ(binary.size(), 24u);
    EXPECT_EQ(write(File::Text, ref), "1 2 3 4 5 6");

    // The 99s mark the gaps: a read that copied 16 bytes per element, or ignored the stride, would
    // overwrite them.
    float back[8] = {0, 0, 0, 99, 0, 0, 0, 99};
    std::string error;
    EXPECT_TRUE(read(binary, File::Binary, refTo(back, DataType::Vec3f, 2, 16), error));
    const float expected[8] = {1, 2, 3, 99, 4, 5, 6, 99};
    EXPECT_EQ(std::memcmp(back, expected, sizeof back), 0);

    // One-byte components with a stride: gathered on writing, scattered on reading.
    unsigned char slots[16] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0, 0};
    for (bool compressed : {false, true}) {
        const std::string run =
            write(File::Binary, refTo(slots, DataType::Rgba8, 2, 8), compressed);
        unsigned char into[16];
        std::memset(into, 0xEE, sizeof into);
        EXPECT_TRUE(read(run, File::Binary, refTo(into, DataType::Rgba8, 2, 8), error)) << error;
        const unsigned char expectedSlots[16] = {1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE,
                                                 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(std::memcmp(into, expectedSlots, sizeof into), 0);
    }
}

TEST_F(FileBufferTest, CompressedBlockFillsStridedSlots) {
    unsigned char packed[16];
    for (int i = 0; i < 16; ++i) packed[i] = (unsigned char)(i + 1);
    // The block records 16 packed bytes. The read below needs 4 * 4 = 16 as well, although its
    // slots span 32, so the gaps do not count towards the length a block must have.
    const std::string block = write(File::Text, refTo(packed, DataType::Rgba8, 4), true);
    unsigned char slots[32] = {};
    std::string error;
    EXPECT_TRUE(read(block, File::Text, refTo(slots, DataType::Rgba8, 4, 8), error)) << error;
    // Element 3, for example, comes from packed bytes 12 to 15 and lands at slots 24 to 27.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::memcmp(slots + 8 * i, packed + 4 * i, 4), 0);
        EXPECT_EQ(slots[8 * i + 4], 0);
    }
}

// The block holds 6 bytes and Rgba8[2] needs 8. Nothing is stored, not even the first element,
// which the 6 bytes would cover.
TEST_F(FileBufferTest, BlockShorterThanTheBufferFailsAndFillsNothing) {
    unsigned char six[6] = {1, 2, 3, 4, 5, 6};
    const std::string block = write(File::Binary, refTo(six, DataType::Byte, 6), true);
    unsigned char into[8];
    std::memset(into, 0xEE, sizeof into);
    std::string error;
    EXPECT_FALSE(read(block, File::Binary, refTo(into, DataType::Rgba8, 2), error));
    EXPECT_EQ(error, "Block of 6 bytes is too short for Rgba8[2].");
    for (unsigned char b : into) EXPECT_EQ(b, 0xEE);
}

TEST_F(FileBufferTest, IntegersFromText) {
    int values[3] = {};
    std::string error;
    EXPECT_TRUE(read("1 2 3", File::Text, refTo(values, DataType::Int32, 3), error));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[2], 3);
    // The read succeeded, yet the text is set because the last number runs up to the end of the
    // file. Callers must go by the result, not by an empty error.
    EXPECT_EQ(error, "Attempted to read beyond file size.");

    // A token that is no number fails the read, and so does a file with fewer numbers than the
    // count asks for.
    EXPECT_FALSE(read("1 x 3", File::Text, refTo(values, DataType::Int32, 3), error));
    EXPECT_FALSE(read("1 2", File::Text, refTo(values, DataType::Int32, 3), error));
}

TEST_F(FileBufferTest, InvalidReferencesAndTypes) {
    int value = 0;
    void* pointers[2] = {&value, &value};
    struct Case {
        const char* name;
        BufRef ref;
        File::Format format;
        const char* error;
    };
    // Each reference must be refused with the same text by write and by read.
    const Case cases[] = {
        {"null", refTo(nullptr, DataType::Int32, 1), File::Binary, "BufRef 'ptr' is null."},
        {"no elements", refTo(&value, DataType::Int32, 0), File::Binary, "BufRef 'count' is zero."},
        {"unknown type", refTo(&value, DataType(60), 1), File::Binary, "BufRef typeSize is zero."},
        {"Null type", refTo(&value, DataType::Null, 1), File::Binary,
         "BufRef typeElemSize is zero."},
        {"pointers as text", refTo(pointers, DataType::Ptr, 2), File::Text,
         "Invalid typeElemType: Ptr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = true;
        std::string error;
        write(c.format, c.ref, false, ok, error);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.error);
        // Seven bytes are more than a single Int32 needs, so the null and zero-count cases cannot
        // fail for lack of data.
        EXPECT_FALSE(read("1 2 3 4", c.format, c.ref, error));
        EXPECT_EQ(error, c.error);
    }
    bool ok = true;
    std::string error;
    EXPECT_EQ(write(File::Text, refTo(pointers, DataType::Ptr, 3), false, ok, error), "  ");
}

TEST_F(FileBufferTest, RunStartingWithADotIsTakenForABlock) {
    unsigned char run[4] = {'.', 'x', 'y', 'z'};
    const std::string content = write(File::Binary, refTo(run, DataType::Byte, 4));
    unsigned char back[4] = {};
    std::string error;
    // A reader recognises a block by its leading dot, and here 'x' stands where the header has
    // '1'.
    EXPECT_FALSE(read(content, File::Binary, refTo(back, DataType::Byte, 4), error));
    // The reference was made with stride 0; the message shows the packed stride it stands for, the
    // size of one Byte.
    EXPECT_EQ(error, "Decompression failed attempting to read Byte[4] using stride 1.");
}

TEST_F(FileBufferTest, RunLongerThanTheFileFailsBeforeTouchingTheBuffer) {
    unsigned char into[16];
    std::memset(into, 0xEE, sizeof into);
    std::string error;
    // Two Rgb8 elements need 6 bytes and the file has 4. The first element alone would fit, but
    // the whole length is checked before any byte is stored.
    EXPECT_FALSE(read("abcd", File::Binary, refTo(into, DataType::Rgb8, 2, 8), error));
    EXPECT_EQ(error, "Attempted to read beyond file size.");
    for (unsigned char b : into) EXPECT_EQ(b, 0xEE);
}

}  // namespace
}  // namespace qm
