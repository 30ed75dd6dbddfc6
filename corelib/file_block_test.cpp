/*
 * Writes raw file blocks to a temporary file, checks their exact bytes and reads them back through
 * another File. writeBlock produces content with the code under test, while le64 and binaryHeader
 * build it by hand, so that damaged headers can be made and the layout is checked against
 * something independent. Python scripts read two of the blocks with their own zlib module as a
 * further check. The fixture has a single path whose content later writes replace, so tests keep
 * the returned content in strings instead of relying on the file.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "corelib/file.h"
#include "corelib/testing/file_test_support.h"

namespace qm {
namespace {

using testing::readBytes;
using testing::runPython;
using testing::TempFolder;
using testing::writeBytes;

using Bytes = ds::Vector<unsigned char>;

Bytes toBytes(const std::string& s) {
    return Bytes(reinterpret_cast<const unsigned char*>(s.data()),
                 reinterpret_cast<const unsigned char*>(s.data()) + s.size());
}

std::string toString(const Bytes& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Low byte first: 5 gives a 05 and seven zero bytes. Built with shifts, it does not depend on the
// byte order of the machine.
std::string le64(uint64 v) {
    std::string out;
    for (int i = 0; i < 8; ++i) out.push_back(char(v >> (8 * i)));
    return out;
}

std::string binaryHeader(char digit, uint64 size, uint64 storedSize) {
    return std::string(".") + digit + "." + le64(size) + "." + le64(storedSize) + ".";
}

class FileBlockTest : public ::testing::Test {
protected:
    std::string writeBlock(File::Format format, const Bytes& data,
                           Compression c = Compression::Zlib) {
        File file;
        EXPECT_TRUE(file.open(String(path.c_str()), File::Write, format));
        EXPECT_TRUE(file.write(data, c)) << file.error().buf();
        EXPECT_TRUE(file.close());
        // Read only after close, when the buffered bytes have reached the file.
        return readBytes(path);
    }
    // Reads one block back from `content`; false with the file's error text in `error`.
    bool readBlock(const std::string& content, File::Format format, Bytes& out,
                   std::string& error) {
        writeBytes(path, content);
        File file;
        EXPECT_TRUE(file.open(String(path.c_str()), File::Read, format));
        const bool ok = file.read(out, Compression::Zlib);
        error = file.error().buf();
        return ok;
    }

    TempFolder folder;
    // Initialised from folder, so it has to stay declared after it.
    std::string path = folder / "block";
};

TEST_F(FileBlockTest, BinaryBlockIsReadableByPythonZlibAndStruct) {
    const std::string content = writeBlock(File::Binary, toBytes("hello"));
    // Stops the test before substr would throw on a start position past the end.
    ASSERT_GE(content.size(), 21u);
    EXPECT_EQ(content.substr(0, 11), std::string(".1.") + le64(5));
    EXPECT_EQ(content.substr(11, 1), ".");
    EXPECT_EQ(content.substr(12, 8), le64(content.size() - 21));
    // 78 9c opens a zlib stream with a 32 KB window and the default level.
    EXPECT_EQ(content.substr(20, 3), ".\x78\x9c");

    // '<' turns off padding as well as fixing the byte order; the format then covers 3 + 8 + 1 + 8
    // + 1 = 21 bytes, the length of the slice.
    const char* script = R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
dot1, digit, dot2, size, dot3, stored, dot4 = struct.unpack('<cccQcQc', data[:21])
assert (dot1, digit, dot2, dot3, dot4) == (b'.', b'1', b'.', b'.', b'.'), data[:21]
assert size == 5 and stored == len(data) - 21, (size, stored)
assert zlib.decompress(data[21:]) == b'hello'
)";
    EXPECT_EQ(runPython(folder, script, path), 0);

    Bytes back;
    std::string error;
    EXPECT_TRUE(readBlock(content, File::Binary, back, error)) << error;
    EXPECT_EQ(toString(back), "hello");
}

TEST_F(FileBlockTest, TextBlockHasDecimalLengthsAndLowerCaseHex) {
    const std::string content = writeBlock(File::Text, toBytes("hello"));
    ASSERT_EQ(content.substr(0, 5), ".1.5.");
    // Index 5 is the first digit of the stored length, so the search finds the dot that ends it.
    const size_t dot = content.find('.', 5);
    ASSERT_NE(dot, std::string::npos);
    const std::string hex = content.substr(dot + 1);
    EXPECT_EQ(content.substr(5, dot - 5), std::to_string(hex.size()));
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(hex.substr(0, 4), "789c");

    // Splitting at dots gives an empty string before the first one, then four fields; any further
    // dot would break the unpacking into five names.
    const char* script = R"(
import sys, zlib
text = open(sys.argv[1], 'rb').read().decode('ascii')
empty, one, size, hexlen, body = text.split('.')
assert (empty, one, int(size), int(hexlen)) == ('', '1', 5, len(body))
assert zlib.decompress(bytes.fromhex(body)) == b'hello'
)";
    EXPECT_EQ(runPython(folder, script, path), 0);

    Bytes back;
    std::string error;
    EXPECT_TRUE(readBlock(content, File::Text, back, error)) << error;
    EXPECT_EQ(toString(back), "hello");
}

TEST_F(FileBlockTest, LargeBlockRoundTripsAcrossBufferFills) {
    std::mt19937 random(7);
    // 3,145,745 bytes with values below 16 carry about four bits each, so the compressed body
    // still exceeds a megabyte. The fixed seed gives the same data on each run.
    Bytes data(3 * 0x100000 + 17, false, 0);
    for (unsigned char& b : data) b = (unsigned char)(random() % 16);
    for (File::Format format : {File::Binary, File::Text}) {
        const std::string content = writeBlock(format, data);
        Bytes back;
        std::string error;
        EXPECT_TRUE(readBlock(content, format, back, error)) << error;
        // Compared as a bool, so a mismatch does not print megabytes of data.
        EXPECT_TRUE(back.size() == data.size() && toString(back) == toString(data));
    }
}

TEST_F(FileBlockTest, EmptyRunIsAHeaderWithoutBody) {
    EXPECT_EQ(writeBlock(File::Binary, Bytes()), binaryHeader('1', 0, 0));
    EXPECT_EQ(writeBlock(File::Text, Bytes()), ".1.0.0.");
    for (File::Format format : {File::Binary, File::Text}) {
        // The old content shows that the read clears the vector and does not merely leave it
        // alone.
        Bytes back = toBytes("old");
        std::string error;
        EXPECT_TRUE(readBlock(writeBlock(format, Bytes()), format, back, error));
        EXPECT_TRUE(back.empty());
    }
}

TEST_F(FileBlockTest, NoneMovesPlainBytes) {
    EXPECT_EQ(writeBlock(File::Text, toBytes("abcdef"), Compression::None), "abcdef");
    writeBytes(path, "abcdef");
    File file;
    ASSERT_TRUE(file.openReadBinary(String(path.c_str())));
    Bytes three(3, true, 0);
    ASSERT_TRUE(file.read(three, Compression::None));
    EXPECT_EQ(toString(three), "abc");
    Bytes rest;
    // Back to the start, because the empty vector below asks for as many bytes as the whole file
    // has, and three are already consumed.
    file.seek(0);
    ASSERT_TRUE(file.read(rest, Compression::None));  // empty: the whole file
    EXPECT_EQ(toString(rest), "abcdef");
}

TEST_F(FileBlockTest, UnsupportedCompressionWritesNothing) {
    File file;
    ASSERT_TRUE(file.openWriteBinary(String(path.c_str())));
    EXPECT_FALSE(file.write(toBytes("abc"), Compression::Reserved2));
    EXPECT_EQ(file.error(), "Compression failed.");
    ASSERT_TRUE(file.close());
    // The file stays empty because the body is compressed before the header goes out.
    EXPECT_EQ(readBytes(path), "");
}

TEST_F(FileBlockTest, MalformedBlocksFailWithTheirMessage) {
    const std::string good = writeBlock(File::Binary, toBytes("hello"));
    const std::string body = good.substr(21);
    const std::string textGood = writeBlock(File::Text, toBytes("hello"));
    struct Case {
        const char* name;
        std::string content;
        File::Format format;
        // Null where the read must fail but its message is not compared.
        const char* error;
    };
    // The entries follow the stages of a read: parsing the header, comparing the stored length
    // with the file, and inflating. The 33 digits are one above the accepted 32, and 1ull << 40 is
    // the 1099511627776 in the expected message.
    const Case cases[] = {
        {"digit other than 1", binaryHeader('2', 5, body.size()) + body, File::Binary,
         "Failed to read un/compressed length."},
        {"missing dot", good.substr(0, 11) + "," + good.substr(12), File::Binary,
         "Failed to read un/compressed length."},
        {"truncated header", good.substr(0, 15), File::Binary,
         "Failed to read un/compressed length."},
        {"33-digit text length", ".1." + std::string(33, '1') + ".4.789c", File::Text,
         "Failed to read un/compressed length."},
        {"text length not a number", ".1.5x.4.789c", File::Text,
         "Failed to read un/compressed length."},
        {"empty text length", ".1..4.789c", File::Text, "Failed to read un/compressed length."},
        {"stored size beyond the file", binaryHeader('1', 5, 1ull << 40) + body, File::Binary,
         "Failed to read compressed buffer."},
        {"text stored size beyond the file", ".1.5.999999999999.789c", File::Text,
         "Failed to read compressed buffer."},
        {"size far beyond what the body inflates to",
         binaryHeader('1', 1ull << 40, body.size()) + body, File::Binary,
         "Failed to decompress data (compressed size: 13, decompressed size: 1099511627776)."},
        {"size larger than the inflated data", binaryHeader('1', 6, body.size()) + body,
         File::Binary, "Failed to decompress data (compressed size: 13, decompressed size: 6)."},
        {"size smaller than the inflated data", binaryHeader('1', 4, body.size()) + body,
         File::Binary, "Failed to decompress data (compressed size: 13, decompressed size: 4)."},
        {"damaged body", binaryHeader('1', 5, body.size()) + std::string(body.size(), 'z'),
         File::Binary, "Failed to decompress data (compressed size: 13, decompressed size: 5)."},
        {"damaged hex", textGood.substr(0, textGood.size() - 4) + "zzzz", File::Text, nullptr},
    };
    // The messages above contain 13: 2 bytes of zlib header, 7 of deflate data and 4 of checksum
    // for "hello". Another compressed length would stop the test here and not as a puzzling text
    // mismatch.
    ASSERT_EQ(body.size(), 13u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out = toBytes("old");
        std::string error;
        EXPECT_FALSE(readBlock(c.content, c.format, out, error));
        if (c.error) {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(FileBlockTest, DecodersWorkOnMemory) {
    const std::string block = writeBlock(File::Binary, toBytes("hello"));
    const Bytes exact = toBytes(block);
    // Starting values that differ from the expected results, so each output is seen to be written.
    Compression c = Compression::Reserved3;
    uint64 stored = 1, size = 1;
    unsigned char* body = nullptr;
    ASSERT_TRUE(File::decodeRawFileData(exact, c, stored, size, body));
    EXPECT_EQ(c, Compression::Zlib);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(stored, exact.size() - 21);
    // The decoder returns a pointer into exact and copies nothing, so exact has to outlive body.
    EXPECT_EQ(body, exact.data() + 21);
    EXPECT_EQ(toString(decompress(body, stored, false, size)), "hello");

    EXPECT_FALSE(File::decodeRawFileData(toBytes(block + "x"), c, stored, size, body));
    // 20 bytes are one short of a header, so the call fails on the length and only resets the
    // outputs, which puts body back to null.
    EXPECT_FALSE(File::decodeRawFileData(toBytes(block.substr(0, 20)), c, stored, size, body));
    EXPECT_EQ(body, nullptr);

    // Any digit 0 to 3 is accepted; the outputs decoded before a mismatch stay set.
    std::string other = block;
    other[1] = '3';
    // The temporary vector is gone after this statement, so body must not be dereferenced from
    // here on. Only c is examined.
    EXPECT_TRUE(File::decodeRawFileBlock(toBytes(other).data(), c, stored, size, body));
    EXPECT_EQ(c, Compression::Reserved3);
    // Byte 20 is the last dot, checked after both lengths are stored, so they survive the failure
    // while body stays null.
    other[20] = ',';
    EXPECT_FALSE(File::decodeRawFileBlock(toBytes(other).data(), c, stored, size, body));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(stored, exact.size() - 21);
    EXPECT_EQ(body, nullptr);
    // The digit is checked before anything is decoded, so c falls back to None.
    other[1] = '4';
    EXPECT_FALSE(File::decodeRawFileBlock(toBytes(other).data(), c, stored, size, body));
    EXPECT_EQ(c, Compression::None);
}

TEST_F(FileBlockTest, ABlockOfAnotherLengthThanExpectedFailsBeforeInflating) {
    for (File::Format format : {File::Binary, File::Text}) {
        const std::string block = writeBlock(format, toBytes("hello"));
        writeBytes(path, block);
        // 0 accepts any length, 5 matches the block and 4 does not.
        for (uint64 expected : {uint64(0), uint64(5), uint64(4)}) {
            File file;
            ASSERT_TRUE(file.open(String(path.c_str()), File::Read, format));
            Bytes back;
            EXPECT_EQ(file.read(back, Compression::Zlib, expected), expected != 4);
            if (expected == 4) {
                // This text, and not one about decompression, shows that the length was compared
                // first.
                EXPECT_STREQ(file.error().buf(), "Block of 5 bytes where 4 were expected.");
                EXPECT_TRUE(back.empty());
            }
        }
    }
}

TEST_F(FileBlockTest, ABlockInflatesIntoTheCallersBytesOnlyAtExactlyTheirLength) {
    const std::string good = writeBlock(File::Binary, toBytes("hello"));
    const std::string body = good.substr(21);
    const std::string text = writeBlock(File::Text, toBytes("hello"));
    const std::string empty = writeBlock(File::Binary, Bytes());
    struct Case {
        const char* name;
        std::string content;
        File::Format format;
        uint64 n;
        const char* error;  // null: read succeeds
    };
    // Lengths are tested twice: n against the announced size, then the announced size against what
    // the body inflates to. Entries where n equals the announced 4 or 6 get past the first test
    // and fail at the second. With the body cut by 3 bytes, the header still claims 13 where 10
    // remain.
    const Case cases[] = {
        {"exact", good, File::Binary, 5, nullptr},
        {"exact text", text, File::Text, 5, nullptr},
        {"empty", empty, File::Binary, 0, nullptr},
        {"shorter buffer", good, File::Binary, 4, "Block of 5 bytes where 4 were expected."},
        {"longer buffer", good, File::Binary, 6, "Block of 5 bytes where 6 were expected."},
        {"empty buffer", good, File::Binary, 0, "Block of 5 bytes where 0 were expected."},
        {"announced 6, inflates to 5", binaryHeader('1', 6, body.size()) + body, File::Binary, 6,
         "Failed to decompress data (compressed size: 13, decompressed size: 6)."},
        {"announced 4, inflates to 5", binaryHeader('1', 4, body.size()) + body, File::Binary, 4,
         "Failed to decompress data (compressed size: 13, decompressed size: 4)."},
        {"announced 5, no body", binaryHeader('1', 5, 0), File::Binary, 5,
         "Failed to decompress data (compressed size: 0, decompressed size: 5)."},
        {"stored size beyond the file", binaryHeader('1', 5, 1ull << 40) + body, File::Binary, 5,
         "Failed to read compressed buffer."},
        {"damaged body", binaryHeader('1', 5, body.size()) + std::string(body.size(), 'z'),
         File::Binary, 5, "Failed to decompress data (compressed size: 13, decompressed size: 5)."},
        {"truncated body", good.substr(0, good.size() - 3), File::Binary, 5,
         "Failed to read compressed buffer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, c.content);
        File file;
        ASSERT_TRUE(file.open(String(path.c_str()), File::Read, c.format));
        char out[8] = "xxxxxxx";
        EXPECT_EQ(file.read(out, c.n, Compression::Zlib), c.error == nullptr);
        if (c.error) {
            EXPECT_STREQ(file.error().buf(), c.error);
        } else {
            // Successful cases have n of 0 or 5, so the prefix taken from "hello" stays within it;
            // for 0 two empty strings are compared.
            EXPECT_EQ(std::string(out, c.n), std::string("hello", c.n));
        }
    }
}

TEST_F(FileBlockTest, ConcatenatedBlocksReadOneAfterAnother) {
    File file;
    ASSERT_TRUE(file.openWriteBinary(String(path.c_str())));
    file.write(toBytes("first"), Compression::Zlib);
    // An empty block still takes up its 21 header bytes, which the second read must consume to
    // reach "second".
    file.write(Bytes(), Compression::Zlib);
    file.write(toBytes("second"), Compression::Zlib);
    ASSERT_TRUE(file.close());
    ASSERT_TRUE(file.openReadBinary(String(path.c_str())));
    Bytes a, b, c;
    EXPECT_TRUE(file.read(a, Compression::Zlib));
    EXPECT_TRUE(file.read(b, Compression::Zlib));
    EXPECT_TRUE(file.read(c, Compression::Zlib));
    EXPECT_EQ(toString(a), "first");
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(toString(c), "second");
    // End of file after the third read shows that the three reads together consumed all headers
    // and bodies exactly.
    EXPECT_TRUE(file.eof());
}

}  // namespace
}  // namespace qm
