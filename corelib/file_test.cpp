#include "corelib/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "corelib/os/last_error.h"
#include "corelib/string_io.h"
#include "corelib/string_vector.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "corelib/testing/os_test_support.h"

namespace qm {
namespace {

using testing::consoleOutputOf;
using testing::LinkLayout;
using testing::printedLine;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

constexpr uint64 kBuffer = 0x100000;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(char(v));
    return out;
}

uint64 sizeOnDisk(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? uint64(info.st_size) : ~uint64(0);
}

class FileTest : public ::testing::Test {
protected:
    // Writes through `write` in the given format and returns the file's bytes.
    std::string written(File::Format format, const std::function<void(File&)>& write) {
        File file;
        EXPECT_TRUE(file.open(String(path.c_str()), File::Write, format));
        write(file);
        EXPECT_TRUE(file.ok()) << file.error().buf();
        EXPECT_TRUE(file.close());
        return readBytes(path);
    }
    File openRead(const std::string& content, File::Format format = File::Binary) {
        writeBytes(path, content);
        File file;
        EXPECT_TRUE(file.open(String(path.c_str()), File::Read, format));
        return file;
    }

    TempFolder folder;
    std::string path = folder / "data.bin";
};

// ---- scalars ----

struct ScalarCase {
    const char* name;
    std::function<void(File&)> write;
    std::string text;
    std::string binary;
    // Reads the value back from its binary form and tells whether it is the one written.
    std::function<bool(File&)> readBack;
};

template <class T>
ScalarCase scalar(const char* name, T value, std::string text, std::string binary) {
    return {name, [value](File& f) { f << value; }, std::move(text), std::move(binary),
            [value](File& f) {
                T read{};
                return f.read(read) && read == value;
            }};
}

TEST_F(FileTest, ScalarsHaveExactTextAndLittleEndianBinaryForms) {
    const ScalarCase cases[] = {
        scalar("bool", true, "true", bytes({1})),
        scalar("bool false", false, "false", bytes({0})),
        scalar("char", 'A', "A", "A"),
        scalar("signed char", (signed char)-5, "-5", bytes({0xFB})),
        scalar("unsigned char", (unsigned char)200, "200", bytes({0xC8})),
        scalar("short", (short)-2, "-2", bytes({0xFE, 0xFF})),
        scalar("unsigned short", (unsigned short)0x1234, "4660", bytes({0x34, 0x12})),
        scalar("int", -123456, "-123456", bytes({0xC0, 0x1D, 0xFE, 0xFF})),
        scalar("unsigned int", 0xDEADBEEFu, "3735928559", bytes({0xEF, 0xBE, 0xAD, 0xDE})),
        scalar("long long", -1LL, "-1", std::string(8, '\xFF')),
        scalar("unsigned long long", 0x8000000000000001ULL, "9223372036854775809",
               bytes({1, 0, 0, 0, 0, 0, 0, 0x80})),
        scalar("long", 5L, "5", bytes({5, 0, 0, 0, 0, 0, 0, 0})),
        scalar("size_t", size_t(0x0102030405060708), "72623859790382856",
               bytes({8, 7, 6, 5, 4, 3, 2, 1})),
        scalar("float", 0.1f, "0.1", bytes({0xCD, 0xCC, 0xCC, 0x3D})),
        scalar("double", 2.5, "2.5", bytes({0, 0, 0, 0, 0, 0, 4, 0x40})),
        scalar("double fraction", -0.125, "-0.125", bytes({0, 0, 0, 0, 0, 0, 0xC0, 0xBF})),
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(File::Text, c.write), c.text);
        EXPECT_EQ(written(File::Binary, c.write), c.binary);
        // Scalars are read in binary form whatever the format.
        for (File::Format format : {File::Binary, File::Text}) {
            File file = openRead(c.binary, format);
            EXPECT_TRUE(c.readBack(file));
            EXPECT_TRUE(file.eof());
        }
    }
}

TEST_F(FileTest, ConsecutiveWritesRunTogether) {
    EXPECT_EQ(written(File::Text, [](File& f) { f << 1 << 2; }), "12");
    EXPECT_EQ(written(File::Binary, [](File& f) { f << 1 << 2; }), bytes({1, 0, 0, 0, 2, 0, 0, 0}));
}

TEST_F(FileTest, AnyNonZeroByteReadsAsTrue) {
    File file = openRead(bytes({0, 2, 0xFF}));
    bool values[3] = {true, false, false};
    for (bool& v : values) ASSERT_TRUE(file.read(v));
    EXPECT_FALSE(values[0]);
    EXPECT_TRUE(values[1]);
    EXPECT_TRUE(values[2]);
    unsigned char representation;
    std::memcpy(&representation, &values[1], 1);
    EXPECT_EQ(representation, 1);
}

// ---- texts ----

TEST_F(FileTest, StringsAreLengthPrefixedInBinaryAndBareInText) {
    const std::string binary = bytes({3, 0, 0, 0, 0, 0, 0, 0}) + "abc";
    EXPECT_EQ(written(File::Binary, [](File& f) { f << String("abc"); }), binary);
    EXPECT_EQ(written(File::Text, [](File& f) { f << String("abc"); }), "abc");
    EXPECT_EQ(written(File::Binary, [](File& f) { f << "abc"; }), binary);
    EXPECT_EQ(written(File::Binary, [](File& f) { f << StringIO(String("abc")); }), binary);
    EXPECT_EQ(written(File::Binary, [](File& f) { f << String(); }), std::string(8, '\0'));
    EXPECT_EQ(written(File::Binary, [](File& f) { f.print("%d-%s", 7, "x"); }),
              bytes({3, 0, 0, 0, 0, 0, 0, 0}) + "7-x");
    EXPECT_EQ(written(File::Text, [](File& f) { f.printLn("%d", 42); }), "42\n");

    File file = openRead(binary + std::string(8, '\0'));
    String text("unchanged"), empty("unchanged");
    EXPECT_TRUE(file.read(text));
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(file.read(empty));
    EXPECT_TRUE(empty.isEmpty());

    file = openRead(binary);
    StringIO builder(String("old"));
    EXPECT_TRUE(file.read(builder));
    EXPECT_EQ(builder.str(), "abc");
}

TEST_F(FileTest, StringOnTextOpeningIsTheWholeFile) {
    File file = openRead("line one\nline two", File::Text);
    file.seek(5);
    String text;
    EXPECT_TRUE(file.read(text));
    EXPECT_EQ(text, "line one\nline two");
    EXPECT_EQ(file.pos(), 5u);

    file = openRead("", File::Text);
    EXPECT_FALSE(file.read(text));
}

TEST_F(FileTest, ForgedStringLengthFailsBeforeAllocating) {
    // A length of 2^48 in a file of 11 bytes.
    File file = openRead(bytes({0, 0, 0, 0, 0, 0, 1, 0}) + "abc");
    String text("kept");
    EXPECT_FALSE(file.read(text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(file.error(), "Attempted to read beyond file size.");
}

TEST_F(FileTest, WholeTextReadsAndLines) {
    File file = openRead(bytes({'a', '\n', '\n', 'b', '\r', '\n'}), File::Text);
    char c;
    file >> c >> c;
    EXPECT_EQ(file.read(), String("a\n\nb\r\n"));
    EXPECT_EQ(file.pos(), 2u);
    const StringVector lines = file.readLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[1], "b\r");

    file = openRead("abc", File::Binary);
    EXPECT_TRUE(file.read().isEmpty());
    EXPECT_EQ(file.error(), "read() is not supported in binary mode.");
}

// ---- math values ----

TEST_F(FileTest, MathValuesAsSpacedTextOrDoubles) {
    const math::VecT<3, double> v(1, 2.5, -3);
    EXPECT_EQ(written(File::Text, [&](File& f) { f << v; }), "1 2.5 -3");
    const std::string binary = written(File::Binary, [&](File& f) { f << v; });
    EXPECT_EQ(binary, bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 4, 0x40,  //
                             0, 0, 0, 0, 0, 0, 8,    0xC0}));

    File file = openRead(binary);
    math::VecT<3, double> back;
    EXPECT_TRUE(file.read(back));
    EXPECT_TRUE(back == v);

    file = openRead(binary, File::Text);
    EXPECT_FALSE(file.read(back));
    EXPECT_EQ(file.error(), "read(Vec3&) not supported in text mode.");
    File closed;
    math::MatT<4, double> m;
    EXPECT_FALSE(closed.read(m));
    EXPECT_EQ(closed.error(), "read(Mat4&) not supported in text mode.");
}

TEST_F(FileTest, EveryMathTypeRoundTripsInBinary) {
    const math::VecT<2, double> v2(1, -2);
    const math::VecT<4, double> v4(1, 2, 3, 4);
    const math::PosT<2, double> p2(0.5, 0.25);
    const math::PosT<3, double> p3(7, 8, 9);
    const math::QuatT<double> q(0, 0, 0.5, 1);
    const math::RgbaT<double> c(0.1, 0.2, 0.3, 1);
    math::MatT<3, double> m3;
    math::MatT<4, double> m4;
    for (int i = 0; i < 9; ++i) m3.m[i] = i * 1.5;
    for (int i = 0; i < 16; ++i) m4.m[i] = -i;
    const std::string data =
        written(File::Binary, [&](File& f) { f << v2 << v4 << p2 << p3 << q << c << m3 << m4; });
    EXPECT_EQ(data.size(), 8u * (2 + 4 + 2 + 3 + 4 + 4 + 9 + 16));
    File file = openRead(data);
    math::VecT<2, double> rv2;
    math::VecT<4, double> rv4;
    math::PosT<2, double> rp2;
    math::PosT<3, double> rp3;
    math::QuatT<double> rq;
    math::RgbaT<double> rc;
    math::MatT<3, double> rm3;
    math::MatT<4, double> rm4;
    file >> rv2 >> rv4 >> rp2 >> rp3 >> rq >> rc >> rm3 >> rm4;
    EXPECT_TRUE(file.ok()) << file.error().buf();
    EXPECT_TRUE(rv2 == v2 && rv4 == v4 && rp2 == p2 && rp3 == p3 && rq == q && rc == c);
    EXPECT_TRUE(rm3 == m3 && rm4 == m4);
    EXPECT_TRUE(file.eof());
}

// A matrix read where a buffer fill ends holds its doubles; one the file cuts takes the whole
// components the file holds, fails as a read of the cut one alone does, and leaves the value.
TEST_F(FileTest, MathValuesAcrossAFillAndCutByTheEnd) {
    constexpr uint64 kFill = 0x10000;
    math::MatT<4, double> m4;
    for (int i = 0; i < 16; ++i) m4.m[i] = i * 0.75 - 3;
    const std::string matrix = written(File::Binary, [&](File& f) { f << m4; });
    const std::string content = std::string(kFill - 20, 'x') + matrix + matrix.substr(0, 44);
    File file = openRead(content);
    file.seek(int64(kFill - 20));
    math::MatT<4, double> back;
    ASSERT_TRUE(file.read(back)) << file.error().buf();
    EXPECT_TRUE(back == m4);
    EXPECT_FALSE(file.read(back));
    EXPECT_TRUE(back == m4);
    EXPECT_EQ(file.error(), "Attempted to read beyond file size.");
    EXPECT_EQ(file.pos(), kFill - 20 + 128 + 40);
}

// ---- the byte engine ----

TEST_F(FileTest, ReadsAcrossTheBufferBoundary) {
    std::string content(kBuffer + 300, '\0');
    for (uint64 i = 0; i < content.size(); ++i) content[i] = char(i * 7 + i / 251);
    File file = openRead(content);
    EXPECT_EQ(file.seek(kBuffer - 100), kBuffer - 100);
    std::string span(250, '\0');
    ds::Vector<unsigned char> run(250, false, 0);
    ASSERT_TRUE(file.read(run, Compression::None));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(run.data()), 250),
              content.substr(kBuffer - 100, 250));
    EXPECT_EQ(file.pos(), kBuffer + 150);

    // One byte at a time over the whole file, through two buffer fills.
    file.seek(0);
    std::string again;
    char c;
    while (file.read(c)) again.push_back(c);
    EXPECT_EQ(again, content);
    EXPECT_EQ(file.error(), "Attempted to read beyond file size.");
}

// Seeks and skips land where they say, whether the buffer holds the place (forward, back, its
// very end) or not (past it, before it, a place a fill has not reached), and the next read
// finds the byte there; a seek before the start fails and leaves the position where it was.
TEST_F(FileTest, SeeksAndSkipsInAndAroundTheBufferReadOnFromThere) {
    constexpr uint64 kFill = 0x10000;  // what one fill of a read takes
    std::string content(3 * kFill, '\0');
    for (uint64 i = 0; i < content.size(); ++i) content[i] = char(i * 7 + i / 251);
    File file = openRead(content);
    char c = 0;
    ASSERT_TRUE(file.read(c));  // the first fill
    struct Step {
        bool relative;
        int64 offset;
        uint64 expected;
    };
    const Step steps[] = {
        {true, 10, 11},         // forward in the buffer
        {true, -5, 7},          // back in the buffer (the read moved one on)
        {false, 3, 3},          // to a place the buffer holds
        {false, kFill, kFill},  // to the buffer's very end
        {true, 5, kFill + 6},   // past it
        {false, 2 * kFill + 9, 2 * kFill + 9},
        {false, 100, 100},  // before the buffer a fill at 2 * kFill left
        {true, -1000, 0},   // before the start: fails
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.offset);
        const uint64 before = file.pos();
        const uint64 at = step.relative ? file.skip(step.offset) : file.seek(step.offset);
        EXPECT_EQ(at, step.expected);
        if (step.expected == 0) {
            EXPECT_EQ(file.error(), "Seek failed, returning zero.");
            EXPECT_EQ(file.pos(), before);
            continue;
        }
        EXPECT_TRUE(file.error().isEmpty());
        ASSERT_TRUE(file.read(c));
        EXPECT_EQ(c, content[step.expected]);
    }
    // A seek in the buffer clears the error text of a failed read as a seek through the stream
    // does.
    file.seek(int64(content.size()) - 1);
    EXPECT_FALSE(file.read(&c, 2));
    EXPECT_FALSE(file.error().isEmpty());
    EXPECT_EQ(file.skip(-1), content.size() - 2);
    EXPECT_TRUE(file.error().isEmpty());
}

// Bytes come in place only while the buffer holds all of them; else nothing is consumed, and
// the ordinary read that follows finds them.
TEST_F(FileTest, HeldBytesComeInPlaceOnlyWhereTheBufferHoldsThemAll) {
    constexpr uint64 kFill = 0x10000;  // what one fill of a read takes
    std::string content(2 * kFill + 7, '\0');
    for (uint64 i = 0; i < content.size(); ++i) content[i] = char(i * 7 + i / 251);
    File file = openRead(content);
    const auto held = [&](uint64 n) {
        const unsigned char* bytes = file.readHeld(n);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes), n) : "<none>";
    };
    EXPECT_EQ(held(1), "<none>");  // nothing read yet
    char c = 0;
    ASSERT_TRUE(file.read(c));
    EXPECT_EQ(held(10), content.substr(1, 10));
    EXPECT_EQ(held(kFill - 11), content.substr(11, kFill - 11));  // up to the fill's end
    EXPECT_EQ(file.pos(), kFill);
    EXPECT_EQ(held(1), "<none>");
    EXPECT_EQ(file.pos(), kFill);
    ASSERT_TRUE(file.read(c));
    EXPECT_EQ(c, content[kFill]);
    EXPECT_EQ(held(kFill), "<none>");  // one more than the fill holds
    EXPECT_EQ(held(kFill - 1), content.substr(kFill + 1, kFill - 1));
    std::string tail(7, '\0');
    ASSERT_TRUE(file.read(tail.data(), 7));
    EXPECT_EQ(tail, content.substr(2 * kFill));
    EXPECT_TRUE(file.eof());

    File writer;
    ASSERT_TRUE(writer.open(String((folder / "out.bin").c_str()), File::Write, File::Binary));
    ASSERT_TRUE(writer.write(uint64{1}));
    EXPECT_EQ(writer.readHeld(0), nullptr);
}

// The peeked bytes are what the buffer holds from the position to the fill's end, whatever was
// read before; nothing is consumed, and a file being written shows none.
TEST_F(FileTest, PeekedBytesAreTheRestOfTheFillAndConsumeNothing) {
    constexpr uint64 kFill = 0x10000;
    std::string content(kFill + 300, '\0');
    for (uint64 i = 0; i < content.size(); ++i) content[i] = char(i * 11 + i / 253);
    File file = openRead(content);
    const auto peeked = [&] {
        uint64 count = 99;
        const unsigned char* bytes = file.peekHeld(count);
        EXPECT_EQ(bytes == nullptr, count == 0);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes), count) : "<none>";
    };
    EXPECT_EQ(peeked(), "<none>");  // nothing read yet
    char c = 0;
    ASSERT_TRUE(file.read(c));
    EXPECT_EQ(peeked(), content.substr(1, kFill - 1));
    EXPECT_EQ(file.pos(), 1u);
    ASSERT_NE(file.readHeld(kFill - 3), nullptr);
    EXPECT_EQ(peeked(), content.substr(kFill - 2, 2));
    ASSERT_NE(file.readHeld(2), nullptr);
    EXPECT_EQ(peeked(), "<none>");  // the fill is used up; the next read fills again
    ASSERT_TRUE(file.read(c));
    EXPECT_EQ(peeked(), content.substr(kFill + 1));

    File writer;
    ASSERT_TRUE(writer.open(String((folder / "out.bin").c_str()), File::Write, File::Binary));
    ASSERT_TRUE(writer.write(uint64{1}));
    uint64 count = 5;
    EXPECT_EQ(writer.peekHeld(count), nullptr);
    EXPECT_EQ(count, 0u);
}

// Room comes in place only while the write buffer has it all; else nothing is taken, and the
// ordinary write that follows spills the buffer. The file holds every byte in order either way.
TEST_F(FileTest, HeldRoomComesInPlaceOnlyWhereTheWriteBufferHasItAll) {
    constexpr uint64 kBuffer = 0x100000;
    std::string expected;
    const std::string bytes = written(File::Binary, [&](File& file) {
        const auto put = [&](uint64 n, char fill) {
            unsigned char* room = file.writeHeld(n);
            if (room) {
                std::memset(room, fill, n);
            } else {
                EXPECT_TRUE(file.write(std::string(n, fill).data(), n, Compression::None));
            }
            expected.append(n, fill);
            EXPECT_EQ(file.pos(), expected.size());
            return room != nullptr;
        };
        EXPECT_TRUE(put(5, 'a'));
        EXPECT_TRUE(put(kBuffer - 6, 'b'));
        EXPECT_FALSE(put(2, 'c'));  // one byte left: the write spills and starts the buffer anew
        EXPECT_TRUE(put(kBuffer - 2, 'd'));  // up to the buffer's end
        EXPECT_TRUE(put(0, 'e'));
        EXPECT_FALSE(put(1, 'f'));
        EXPECT_FALSE(put(kBuffer + 1, 'g'));  // more than the buffer: straight to the stream
        EXPECT_TRUE(put(kBuffer, 'h'));       // the whole empty buffer
        EXPECT_FALSE(put(3, 'i'));
    });
    EXPECT_EQ(bytes, expected);

    File reader = openRead("abc");
    EXPECT_EQ(reader.writeHeld(1), nullptr);
    EXPECT_EQ(File().writeHeld(1), nullptr);
}

// Small fields between runs of every size (below, at and past what one fill reads, and past the
// whole buffer), as a scene file's records surround its buffers: each run, read straight into
// its own memory or through the buffer, holds exactly its bytes.
TEST_F(FileTest, RunsOfEverySizeBetweenSmallFieldsReadBack) {
    const uint64 runs[] = {3, 40000, 65535, 65536, 65537, 200000, kBuffer - 1, kBuffer + 5};
    std::string content;
    for (uint64 n : runs) {
        content += "head";
        for (uint64 i = 0; i < n; ++i) content.push_back(char(i * 13 + n + i / 509));
    }
    File file = openRead(content);
    uint64 at = 0;
    for (uint64 n : runs) {
        char head[4];
        std::string run(n, '\0');
        ASSERT_TRUE(file.read(head, 4) && file.read(run.data(), n))
            << n << ": " << file.error().buf();
        EXPECT_EQ(std::string(head, 4), "head");
        EXPECT_EQ(run, content.substr(at + 4, n)) << n;
        at += 4 + n;
        EXPECT_EQ(file.pos(), at);
    }
    EXPECT_TRUE(file.eof());
}

TEST_F(FileTest, ReadPastTheEndConsumesNothing) {
    File file = openRead("xyz");
    int four = 7;
    EXPECT_FALSE(file.read(four));
    EXPECT_EQ(four, 7);
    EXPECT_EQ(file.error(), "Attempted to read beyond file size.");
    EXPECT_EQ(file.pos(), 0u);
    ds::Vector<unsigned char> three(3, true, 0);
    EXPECT_TRUE(file.read(three, Compression::None));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(three.data()), 3), "xyz");
}

TEST_F(FileTest, WritesUpToOneBufferWaitLargerOnesGoStraightOut) {
    File file;
    ASSERT_TRUE(file.openWriteBinary(String(path.c_str())));
    ds::Vector<unsigned char> block(kBuffer, true, 0x5A);
    ASSERT_TRUE(file.write(block, Compression::None));
    EXPECT_EQ(sizeOnDisk(path), 0u);
    ASSERT_TRUE(file.write(&block[0], 1, Compression::None));  // the waiting bytes go out first
    EXPECT_EQ(sizeOnDisk(path), kBuffer);
    ASSERT_TRUE(file.close());
    EXPECT_EQ(sizeOnDisk(path), kBuffer + 1);

    ds::Vector<unsigned char> large(kBuffer + 1, true, 0x33);
    ASSERT_TRUE(file.openWriteBinary(String(path.c_str())));
    ASSERT_TRUE(file.write(large, Compression::None));
    EXPECT_GE(sizeOnDisk(path), kBuffer);  // handed to the stream, not kept in the buffer
    EXPECT_EQ(file.pos(), kBuffer + 1);
    EXPECT_TRUE(file.eof());  // size is 0 on a Write opening
    ASSERT_TRUE(file.close());
}

TEST_F(FileTest, AppendKeepsTheContentAndWritesAfterIt) {
    writeBytes(path, "0123456789");
    File file;
    ASSERT_TRUE(file.openAppendBinary(String(path.c_str())));
    EXPECT_EQ(file.len(), 10u);
    EXPECT_EQ(file.pos(), 10u);
    file << 'A' << (short)0x4342;
    EXPECT_EQ(readBytes(path), "0123456789");
    ASSERT_TRUE(file.close());
    EXPECT_EQ(readBytes(path), "0123456789ABC");

    // A missing file is created.
    const std::string fresh = folder / "fresh.txt";
    ASSERT_TRUE(file.openAppendText(String(fresh.c_str())));
    file << 12;
    ASSERT_TRUE(file.close());
    EXPECT_EQ(readBytes(fresh), "12");

    // The stream is write-only, so a read fails at the stream.
    ASSERT_TRUE(file.openAppendBinary(String(path.c_str())));
    file.seek(0);
    int value;
    EXPECT_FALSE(file.read(value));
    EXPECT_EQ(file.error(), "Fread failed. Requested 13, read 0.");
}

TEST_F(FileTest, PeekLooksWithoutConsuming) {
    File file = openRead("ab");
    EXPECT_EQ(file.peek(), 'a');
    EXPECT_EQ(file.pos(), 0u);
    char c;
    file >> c;
    EXPECT_EQ(file.peek(), 'b');
    file >> c;
    EXPECT_EQ(c, 'b');
    EXPECT_EQ(file.peek(), 0);  // at the end: 0 and no error
    EXPECT_TRUE(file.ok());
    EXPECT_EQ(file.pos(), 2u);

    File writer;
    ASSERT_TRUE(writer.openWriteBinary(String((folder / "w").c_str())));
    EXPECT_EQ(writer.peek(), 0);
    EXPECT_EQ(writer.error(), "File::peek() only supported in read mode.");

    File closed;
    EXPECT_EQ(closed.peek(), 0);
    EXPECT_EQ(closed.error(), "Cannot seek, file is not opened.");
}

TEST_F(FileTest, FlushInReadModeContinuesAtThePosition) {
    File file = openRead("abcdef");
    char c;
    file >> c >> c;
    EXPECT_TRUE(file.flush());
    file >> c;
    EXPECT_EQ(c, 'c');
    EXPECT_EQ(file.skip(2), 5u);
    file >> c;
    EXPECT_EQ(c, 'f');
}

TEST_F(FileTest, CopiesShareOnePosition) {
    File file = openRead("abcd");
    File copy = file;
    char c;
    copy >> c;
    EXPECT_EQ(file.pos(), 1u);
    file >> c;
    EXPECT_EQ(c, 'b');
    EXPECT_EQ(copy.pos(), 2u);
}

TEST_F(FileTest, GuardsNameTheProblem) {
    File closed;
    int value = 0;
    EXPECT_FALSE(closed.read(value));
    EXPECT_EQ(closed.error(), "File not successfully opened, cannot read.");
    EXPECT_FALSE(closed.write(value));
    EXPECT_EQ(closed.error(), "File not successfully opened, cannot write.");
    EXPECT_TRUE(closed.close());
    EXPECT_TRUE(closed.ok());

    File reader = openRead("1234");
    EXPECT_FALSE(reader.write(value));
    EXPECT_EQ(reader.error(), "Cannot write while in read mode.");

    File writer;
    ASSERT_TRUE(writer.openWriteBinary(String((folder / "w").c_str())));
    EXPECT_FALSE(writer.read(value));
    EXPECT_FALSE(writer.ok());
}

TEST_F(FileTest, FailedOpenLeavesTheReasonInTheLastErrorRecord) {
    File file;
    EXPECT_FALSE(file.openReadBinary(String((folder / "missing").c_str())));
    EXPECT_TRUE(file.ok());
    EXPECT_EQ(os::currentErrorCaller(), "Fopen");
    EXPECT_NE(os::currentErrorCode(), 0);
    EXPECT_FALSE(file.openReadBinary(String(folder.path().c_str())));  // a folder
}

TEST_F(FileTest, OpenClosesThePreviousOpeningFirst) {
    File file;
    ASSERT_TRUE(file.openWriteText(String(path.c_str())));
    file << "pending";
    ASSERT_TRUE(file.openReadText(String(path.c_str())));
    EXPECT_EQ(file.read(), String("pending"));
}

TEST_F(FileTest, FailedWritesReachTheErrorText) {
    File file;
    ASSERT_TRUE(file.openWriteBinary(String("/dev/full")));
    file << 1;
    EXPECT_FALSE(file.flush());
    EXPECT_EQ(file.error(), "fflush failed.");
    file << 2;
    EXPECT_FALSE(file.close());
    EXPECT_EQ(file.error(), "Fclose failed.");
}

TEST_F(FileTest, LostLengthOfAnEmptyStringIsAFailure) {
    // The buffer is one length short of full, so the length itself goes out to the full disk.
    File file;
    ASSERT_TRUE(file.openWriteBinary(String("/dev/full")));
    const std::string filler(kBuffer - 4, 'f');
    ASSERT_TRUE(file.write(filler.data(), filler.size(), Compression::None));
    EXPECT_FALSE(file.write(String()));
    EXPECT_FALSE(file.ok());
}

// ---- paths ----

TEST_F(FileTest, OpensWhatTheSystemFindsThroughALinkAndDotDot) {
    const LinkLayout links(folder.path());
    writeBytes(links.real("f.txt"), "real");
    writeBytes(links.folded("f.txt"), "decoy");
    const String through(links.through("f.txt").c_str());

    File file;
    ASSERT_TRUE(file.openReadText(through));
    EXPECT_EQ(file.read(), String("real"));
    ASSERT_TRUE(file.openWriteText(through));
    file << "written";
    ASSERT_TRUE(file.close());
    EXPECT_EQ(readBytes(links.real("f.txt")), "written");
    EXPECT_EQ(readBytes(links.folded("f.txt")), "decoy");
}

// ---- memory ----

// Under the system's default memory accounting an allocation far beyond the memory fails at
// once; where every allocation is granted, the huge reads below would really be attempted.
bool allocationsAlwaysGranted() {
    std::ifstream in("/proc/sys/vm/overcommit_memory");
    int mode = 0;
    return (in >> mode) && mode == 1;
}

std::string littleEndian64(uint64 value) {
    std::string out;
    for (int i = 0; i < 8; ++i) out.push_back(char(value >> (8 * i)));
    return out;
}

// A sparse file far larger than any memory makes the reads below ask for what cannot be had.
TEST_F(FileTest, MemoryShortageIsLoggedAndFailsTheOperation) {
    if (allocationsAlwaysGranted()) GTEST_SKIP() << "the system grants every allocation";
    constexpr uint64 kHuge = uint64(8) << 40;
    struct Case {
        const char* name;
        std::string head;
        std::function<bool(File&)> read;
    };
    const Case cases[] = {
        {"whole file as one run", "",
         [](File& f) {
             ds::Vector<unsigned char> all;
             return f.read(all, Compression::None);
         }},
        {"block announcing a huge body",
         ".1." + littleEndian64(16) + "." + littleEndian64(kHuge / 2) + ".",
         [](File& f) {
             ds::Vector<unsigned char> block;
             return f.read(block, Compression::Zlib);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, c.head);
        ASSERT_EQ(::truncate(path.c_str(), off_t(kHuge)), 0);
        File file;
        ASSERT_TRUE(file.openReadBinary(String(path.c_str())));
        bool read = true;
        const std::string log = consoleOutputOf([&] { EXPECT_NO_THROW(read = c.read(file)); });
        EXPECT_FALSE(read);
        EXPECT_EQ(file.error(), "Out of memory.");
        EXPECT_EQ(log, printedLine(LogType::Error, "Out of memory: File::read failed."));
        // The file stays usable.
        EXPECT_EQ(file.seek(0), 0u);
        char first = 'x';
        EXPECT_TRUE(file.read(first));
        EXPECT_EQ(first, c.head.empty() ? '\0' : c.head[0]);
    }
}

}  // namespace
}  // namespace qm
