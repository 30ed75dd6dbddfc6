/*
 * Exercises the hexadecimal coding, the zlib compression built beside it, and the text block that
 * combines both. Inputs are std::strings turned into byte vectors, sent through the library and
 * turned back for comparison. Failures show up as an empty result, as an error text for blocks,
 * and for refused codecs as a console message that the tests capture. Besides round trips, the
 * tests damage, truncate and mislabel streams, and check how far buffers may grow. Interoperation
 * with Python is checked against a stored stream and, where Python can be started, by running a
 * helper script through temporary files.
 */
#include "corelib/compression.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "corelib/test_support.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child
// process inherits this one's environment.
extern char** environ;

namespace {

using qm::Compression;
using Bytes = qm::ds::Vector<unsigned char>;
using qm::String;
using ::testing::HasSubstr;

// Goes by length, not by terminator, so NUL bytes inside the string survive; the random inputs
// contain them.
Bytes bytesOf(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    return Bytes(p, p + s.size());
}

std::string textOf(const Bytes& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// The seed fixes the sequence, so a failure can be repeated. Random bytes hardly compress, which
// keeps streams about as long as their input.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, 0);
    for (char& c : s) c = char(random() & 0xFF);
    return s;
}

// ---- hexadecimal ----

TEST(Hex, EncodeAndDecode) {
    // 0x0F shows that a leading zero digit is kept, and 0xA0 that the high nibble comes first.
    const Bytes raw{0x00, 0x0F, 0xA0, 0xFF};
    EXPECT_EQ(textOf(qm::encodeHex(raw)), "000fa0ff");
    EXPECT_EQ(textOf(qm::decodeHex(bytesOf("000fa0ff"))), textOf(raw));
    EXPECT_EQ(textOf(qm::decodeHex(bytesOf("000FA0FF"))), textOf(raw));
    EXPECT_TRUE(qm::encodeHex(Bytes()).empty());

    struct Case {
        const char* text;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"", {}},       {"a", {}},      {"abc", {0xAB}},
        {"g1", {0x01}}, {"1g", {0x10}}, {"zz7f", {0x00, 0x7F}},
    };
    // In "g1" the g counts as 0, giving 0 * 16 + 1 = 0x01, while "1g" gives 1 * 16 + 0 = 0x10.
    // "abc" has 3 / 2 = 1 whole pair, so only 0xAB comes out.
    for (const Case& c : cases) {
        const Bytes decoded = qm::decodeHex(bytesOf(c.text));
        EXPECT_EQ(std::vector<unsigned char>(decoded.begin(), decoded.end()), c.bytes) << c.text;
    }
    EXPECT_TRUE(qm::decodeHex(nullptr, 8).empty());
}

// ---- compression ----

TEST(Compression, RoundTripWithAnyExpectedLength) {
    // The last input shrinks to little more than its 5000 random bytes but inflates to 105000, so
    // with an unknown length the output buffer has to double several times. The empty input still
    // yields a stream, since zlib writes its header and checksum regardless.
    const std::string inputs[] = {
        "", "x", "hello", randomBytes(1000, 1), std::string(100000, 'a') + randomBytes(5000, 2),
    };
    for (const std::string& input : inputs) {
        for (bool hex : {false, true}) {
            const Bytes stream = qm::compress(bytesOf(input), hex);
            ASSERT_FALSE(stream.empty());
            // Default level: the stream begins 78 9C.
            const Bytes raw = hex ? qm::decodeHex(stream) : stream;
            EXPECT_EQ(raw[0], 0x78);
            EXPECT_EQ(raw[1], 0x9C);

            // Exact, unknown and too large expectations give the same bytes.
            for (qm::uint64 expected :
                 {qm::uint64(input.size()), qm::uint64(0), qm::uint64(input.size() * 3 + 7)}) {
                // For "hello" the three expectations are 5, 0 and 22. An exact one allows 6 bytes
                // of output, so the stream ends before the limit is reached; a too large one is
                // cut down to the real length afterwards.
                const Bytes inflated = qm::decompress(stream, hex, expected);
                EXPECT_EQ(textOf(inflated), input) << input.size() << " " << expected;
                // The working buffer may be larger than the result, so this holds only if the
                // final resize gives the surplus back.
                EXPECT_EQ(inflated.capacity(), inflated.size());
            }
        }
    }
}

// None is refused as well: it does not mean that the bytes are passed through unchanged. The
// message differs by one word from the one the text block reader logs, so the two can't be shared
// between tests.
TEST(Compression, OnlyZlibIsSupported) {
    for (Compression c : {Compression::None, Compression::Reserved2, Compression::Reserved3}) {
        const std::string printed = qm::testing::consoleOutputOf(
            [c] { EXPECT_TRUE(qm::compress(bytesOf("abc"), false, c).empty()); });
        EXPECT_THAT(printed, HasSubstr("Invalid compression specified (only zlib currently "
                                       "supported)."));
    }
}

TEST(Compression, EmptyOrMissingInputInflatesToNothing) {
    EXPECT_TRUE(qm::decompress(Bytes()).empty());
    EXPECT_TRUE(qm::decompress(nullptr, 10).empty());
    EXPECT_TRUE(qm::decompress(bytesOf("not a zlib stream")).empty());
}

TEST(Compression, DamagedStreamsFailAtOnce) {
    // A stream of about 100 bytes: every single damaged byte and every truncation fails, also
    // with a hostile expected length, without retrying its way up to 4 GiB.
    const std::string input = "damaged " + randomBytes(60, 3) + std::string(200, 'q');
    // Random bytes keep the stream long enough to offer many places to damage, and the run of q
    // adds a repeat for deflate to encode.
    const Bytes stream = qm::compress(bytesOf(input));
    ASSERT_GT(stream.size(), 80u);
    ASSERT_LT(stream.size(), 120u);
    for (qm::uint64 i = 0; i < stream.size(); ++i) {
        Bytes damaged = stream;
        // Flipping either of the first two bytes breaks the zlib header. Later damage may still
        // decode, but then the Adler-32 checksum at the end of the stream does not match.
        damaged[i] ^= 0xFF;
        // 4000000000 lies below the 32-bit limit, so it is not refused outright. The first buffer
        // is instead capped by the input: under 120 * 1032 + 64 = 123904 bytes.
        for (qm::uint64 expected : {qm::uint64(0), qm::uint64(4000000000u)})
            EXPECT_TRUE(qm::decompress(damaged, false, expected).empty()) << i;
    }
    // Losing even the last checksum byte keeps inflate from reporting the end of the stream. It
    // then runs out of input with room left in the output, which ends the loop as a failure.
    for (qm::uint64 n = 1; n < stream.size(); ++n)
        EXPECT_TRUE(qm::decompress(stream.data(), n, false, 0).empty()) << n;
    // Lengths at or above the 32-bit limit are refused.
    EXPECT_TRUE(qm::decompress(stream, false, 4294967295u).empty());
}

TEST(Compression, InflationStopsOneBytePastTheExpectedLength) {
    // 64 MiB of zeros in some 64 KiB: a stream that announces 16 bytes must not cost 64 MiB.
    const Bytes stream = qm::compress(Bytes(qm::uint64(64) << 20, true, 0));
    ASSERT_LT(stream.size(), 100000u);
    for (bool hex : {false, true}) {
        const Bytes inflated = qm::decompress(hex ? qm::encodeHex(stream) : stream, hex, 16);
        // The limit is 16 + 1 bytes. Reaching it counts as finished, so the caller gets a 17-byte
        // start of the data, not an empty result, and must compare sizes to notice the excess.
        EXPECT_EQ(inflated.size(), 17u);
        EXPECT_LT(inflated.capacity(), 1024u);
    }
    String error;
    // No expected length is passed here, so the bound comes from the 16 in the block's own header,
    // which the reader hands on to the inflater.
    EXPECT_TRUE(qm::decompress(String(".1.16.") + String(qm::encodeHex(stream).size()) + "." +
                                   textOf(qm::encodeHex(stream)).c_str(),
                               error, 0)
                    .empty());
    EXPECT_EQ(std::string(error.buf()), "decompressed length mismatch, expected 16, found 17");
}

TEST(Compression, HighlyCompressedDataGrowsItsBuffer) {
    // About 1000:1: the input length is a far too small first guess.
    const std::string input(4 << 20, 'z');
    // The stream takes about 4 KiB, so reaching 4 MiB needs some ten doublings. Each may move the
    // buffer, and inflation must resume at the right place in the new one.
    const Bytes stream = qm::compress(bytesOf(input));
    ASSERT_LT(stream.size(), input.size() / 500);
    const Bytes inflated = qm::decompress(stream);
    EXPECT_EQ(inflated.size(), input.size());
    EXPECT_EQ(textOf(inflated), input);
}

TEST(Compression, InflatesPythonsStreams) {
    // zlib.compress(b'Python zlib interop: ' + bytes(range(256)) * 2, 9) from Python 3.
    const char* python =
        "78da0ba82cc9c8cf53a8cac94c52c8cc2b492dca2fb0526060646266616563e7e0e4e2e6e1e5e3171014121611"
        "151397909492969195935750545256515553d7d0d4d2d6d1d5d33730343236313533b7b0b4b2b6b1b5b37770"
        "747276717573f7f0f4f2f6f1f5f30f080c0a0e090d0b8f888c8a8e898d8b4f484c4a4e494d4bcfc8cccacec9"
        "cdcb2f282c2a2e292d2bafa8acaaaea9adab6f686c6a6e696d6befe8eceaeee9edeb9f3071d2e42953a74d9f"
        "3173d6ec3973e7cd5fb070d1e2254b972d5fb172d5ea356bd7addfb071d3e62d5bb76ddfb173d7ee3d7bf7ed"
        "3f70f0d0e123478f1d3f71f2d4e93367cf9dbf70f1d2e52b57af5dbf71f3d6ed3b77efdd7ff0f0d1e3274f9f"
        "3d7ff1f2d5eb376fdfbdfff0f1d3e72f5fbf7dfff1f3d7ef3f7ffffd1fe9fe0700d98f06de";
    std::string expected = "Python zlib interop: ";
    // Rebuilds the 21 characters of text plus 2 * 256 byte values, 533 bytes in all. Zero is among
    // them, so the comparison has to go by length.
    for (int round = 0; round < 2; ++round)
        for (int b = 0; b < 256; ++b) expected += char(b);
    const Bytes inflated = qm::decompress(bytesOf(python), true, 0);
    EXPECT_EQ(textOf(inflated), expected);
}

// Runs the Python helper on `input`; false when Python cannot be started.
bool runPython(const char* mode, const std::string& input, std::string& output) {
    // Without this variable the script can't be located, and the result is the same false as when
    // Python is absent.
    const char* source = std::getenv("VESSA_TEST_SOURCE_DIR");
    if (!source) return false;
    const std::string script = std::string(source) + "/corelib/testdata/zlib_codec.py";
    char inPath[] = "/tmp/vessa_zlib_in_XXXXXX";
    char outPath[] = "/tmp/vessa_zlib_out_XXXXXX";
    // mkstemp writes the chosen name over the X characters, so both paths must be writable arrays.
    // It also creates the files; the descriptors are closed because later steps open them by name.
    const int inFile = mkstemp(inPath), outFile = mkstemp(outPath);
    if (inFile < 0 || outFile < 0) return false;
    close(inFile);
    close(outFile);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child reads it.
    std::ofstream(inPath, std::ios::binary) << input;

    // posix_spawn does not search PATH, hence the absolute path to the interpreter. The list must
    // end in a null pointer.
    const char* argv[] = {"/usr/bin/python3", script.c_str(), mode, inPath, outPath, nullptr};
    pid_t pid = 0;
    int status = -1;
    // The order matters: pid is valid only after a successful spawn, and status only after waitpid
    // has returned that pid. A child killed by a signal or exiting with a non-zero code counts as
    // not run.
    bool ran =
        posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) == 0 &&
        waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // On failure `output` is left as the caller passed it.
    if (ran) {
        std::ifstream in(outPath, std::ios::binary);
        output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(inPath);
    std::remove(outPath);
    return ran;
}

TEST(Compression, InteroperatesWithPythonZlib) {
    const std::string input = "interop " + randomBytes(3000, 4) + std::string(3000, ' ');
    std::string inflatedByPython;
    if (!runPython("inflate", textOf(qm::compress(bytesOf(input))), inflatedByPython))
        GTEST_SKIP() << "python3 is not available";
    EXPECT_EQ(inflatedByPython, input);

    std::string compressedByPython;
    // Python has already run once at this point, so a failure here is a real one and must not skip
    // the test.
    ASSERT_TRUE(runPython("deflate", input, compressedByPython));
    EXPECT_EQ(textOf(qm::decompress(bytesOf(compressedByPython))), input);
}

// ---- compressed text blocks ----

TEST(CompressedTextBlock, WrittenAndRead) {
    const std::string hello = "hello";
    const String block = qm::impl::compressedTextBlock(bytesOf(hello).data(), 5);
    const Bytes hex = qm::compress(bytesOf(hello), true);
    EXPECT_EQ(std::string(block.buf()), ".1.5." + std::to_string(hex.size()) + "." + textOf(hex));
    // Five bytes become a 13-byte stream, hence 26 hexadecimal characters.
    EXPECT_TRUE(block.startsWith(".1.5.26.789c"));

    // Starts with old text to show that a successful read clears it.
    String error("stale");
    EXPECT_EQ(textOf(qm::decompress(block, error, 5)), hello);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(textOf(qm::decompress(block, error, 0)), hello);
    // Text before the first point is ignored, and so is text after the hexadecimal part.
    EXPECT_EQ(textOf(qm::decompress(String("value=") + block + "\" next", error, 0)), hello);
    EXPECT_TRUE(error.isEmpty());

    // The caller's length is compared with the header before anything is inflated, so "found 5" is
    // the header's number. When the stream itself disagrees, the same message reports the inflated
    // size.
    EXPECT_TRUE(qm::decompress(block, error, 4).empty());
    EXPECT_EQ(error, "decompressed length mismatch, expected 4, found 5");

    const std::string big = randomBytes(20000, 5);
    const String bigBlock = qm::impl::compressedTextBlock(bytesOf(big).data(), big.size());
    EXPECT_EQ(textOf(qm::decompress(bigBlock, error, big.size())), big);
}

TEST(CompressedTextBlock, EmptyBlock) {
    // A null pointer is fine with a length of 0, because the fixed text is returned before the
    // data is looked at.
    EXPECT_EQ(qm::impl::compressedTextBlock(nullptr, 0), ".1.0.0.");
    String error("stale");
    // An empty result means either failure or a block of no bytes; only `error` tells the two
    // apart.
    EXPECT_TRUE(qm::decompress(String(".1.0.0."), error, 0).empty());
    EXPECT_TRUE(error.isEmpty());
}

TEST(CompressedTextBlock, MalformedBlocks) {
    const String hello = qm::impl::compressedTextBlock(bytesOf("hello").data(), 5);
    // Drops the 8 header characters, leaving the 26 hexadecimal ones to be joined to faulty
    // headers.
    const String hex = hello.substring(String(".1.5.26.").len());
    // Each text breaks one step of the reader: ".1.5.26" has three points where four are needed,
    // and 99 promises more characters than the 26 that follow. A number that can't be parsed, such
    // as "one", is refused silently; only a parsed but unsupported one is logged. The last entry
    // keeps its first four characters, so zlib accepts the header and finds the damage later.
    struct Case {
        String text;
        const char* error;
        const char* logged;  // null: nothing is logged
    } cases[] = {
        {"", "invalid compressed byte array", nullptr},
        {".1.5.26", "invalid compressed byte array", nullptr},
        {String(".1.5.99.") + hex, "invalid compressed byte array", nullptr},
        {String(".1.x.26.") + hex, "invalid compressed byte array", nullptr},
        {String(".1.5..") + hex, "invalid compressed byte array", nullptr},
        {String(".one.5.26.") + hex, "invalid compressed byte array", nullptr},
        {String(".2.5.26.") + hex, "invalid compressed byte array",
         "Invalid compression specified (only zlib is currently supported)."},
        {String(".3.5.26.") + hex, "invalid compressed byte array",
         "Invalid compression specified (only zlib is currently supported)."},
        {String(".0.5.26.") + hex, "invalid compressed byte array",
         "Invalid compression strategy specified: 0."},
        {String(".7.5.26.") + hex, "invalid compressed byte array",
         "Invalid compression strategy specified: 7."},
        // The header's length disagrees with the stream.
        {String(".1.6.26.") + hex, "decompressed length mismatch, expected 6, found 5", nullptr},
        // A damaged stream.
        {String(".1.5.26.789c") + hex.substring(4).replace('c', 'd'),
         "decompressed length mismatch, expected 5, found 0", nullptr},
    };
    for (const Case& c : cases) {
        String error;
        // Captured per case, so a message from one entry can't satisfy or spoil the next.
        const std::string printed = qm::testing::consoleOutputOf(
            [&] { EXPECT_TRUE(qm::decompress(c.text, error, 0).empty()) << c.text.buf(); });
        EXPECT_EQ(error, c.error) << c.text.buf();
        if (c.logged)
            EXPECT_THAT(printed, HasSubstr(c.logged)) << c.text.buf();
        else
            EXPECT_EQ(printed, "") << c.text.buf();
    }
    // A length beyond what zlib can inflate is refused before any buffer is sized by it.
    {
        // The number is the largest uint64, so it parses, but the inflater turns it down. Without
        // that check, adding one for the extra byte would wrap to 0.
        String error;
        EXPECT_TRUE(qm::decompress(String(".1.18446744073709551615.26.") + hex, error).empty());
        EXPECT_EQ(error, "decompressed length mismatch, expected 18446744073709551615, found 0");
    }
    String error;
    EXPECT_TRUE(qm::decompress(nullptr, 10, error, 0).empty());
    EXPECT_EQ(error, "invalid compressed byte array");
    // The length limit `n` is respected even when more text follows.
    EXPECT_TRUE(
        qm::decompress(reinterpret_cast<const unsigned char*>(hello.buf()), 30, error, 0).empty());
    // The block has 8 + 26 = 34 characters. Cut at 30, it leaves 22 for the hexadecimal part,
    // fewer than the 26 announced.
    EXPECT_EQ(error, "invalid compressed byte array");
}

// Empty header fields are read from the bytes of the block alone: the block sits in a buffer of
// exactly its own size with no terminator, so a field read "up to the NUL" would run past it
// (the sanitizers see that).
TEST(CompressedTextBlock, EmptyFieldsNeverReadPastTheBlock) {
    // Each header has exactly four points and at least one empty field, so it passes the point
    // count and fails only when a number is parsed.
    for (const char* header : {".1..0.", ".1.5..", "..5.0.", "....", ".1..."}) {
        SCOPED_TRACE(header);
        const std::vector<unsigned char> exact(header, header + std::strlen(header));
        String error;
        const std::string printed = qm::testing::consoleOutputOf(
            [&] { EXPECT_TRUE(qm::decompress(exact.data(), exact.size(), error, 0).empty()); });
        EXPECT_EQ(error, "invalid compressed byte array");
        // An empty compression number fails to parse before its value is judged, so even "...."
        // logs nothing.
        EXPECT_EQ(printed, "");
    }
}

}  // namespace
