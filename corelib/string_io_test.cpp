#include "corelib/string_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "corelib/compression.h"

namespace {

using qm::BufRef;
using qm::DataType;
using qm::String;
using qm::StringIO;

std::string text(const StringIO& io) {
    return std::string(io.buf(), io.len());
}

TEST(StringIO, InlineHeapAndSeek) {
    StringIO io(std::string(31, 'a').c_str());
    EXPECT_EQ(io.len(), 31u);
    const char* inlineText = io.buf();
    EXPECT_TRUE(inlineText >= reinterpret_cast<const char*>(&io) &&
                inlineText < reinterpret_cast<const char*>(&io + 1));
    io << 'b';
    EXPECT_EQ(io.len(), 32u);
    EXPECT_FALSE(io.buf() >= reinterpret_cast<const char*>(&io) &&
                 io.buf() < reinterpret_cast<const char*>(&io + 1));
    EXPECT_EQ(text(io), std::string(31, 'a') + "b");

    EXPECT_EQ(io.seek(10), 10u);
    EXPECT_EQ(text(io), std::string(10, 'a'));
    EXPECT_EQ(io.buf()[10], 0);
    EXPECT_TRUE(io.buf() >= reinterpret_cast<const char*>(&io) &&
                io.buf() < reinterpret_cast<const char*>(&io + 1));
    io << std::string(40, 'c').c_str();  // back to the heap storage kept by seek
    EXPECT_EQ(text(io), std::string(10, 'a') + std::string(40, 'c'));

    StringIO twenty(std::string(20, 'x').c_str());
    EXPECT_EQ(twenty.seek(50), 50u);
    EXPECT_EQ(twenty.len(), 20u);

    StringIO big(std::string(100, 'y').c_str());
    EXPECT_EQ(big.seek(60), 60u);
    EXPECT_EQ(text(big), std::string(60, 'y'));
    big.clear();
    EXPECT_TRUE(big.isEmpty());
    EXPECT_STREQ(big.buf(), "");
}

TEST(StringIO, Construction) {
    EXPECT_EQ(text(StringIO('x', 40)), std::string(40, 'x'));
    EXPECT_EQ(text(StringIO('x', 5)), "xxxxx");
    EXPECT_EQ(StringIO('\0', 3).len(), 3u);
    EXPECT_EQ(text(StringIO('A')), "A");
    EXPECT_TRUE(StringIO(char(0)).isEmpty());
    // A count no builder can hold (a negative count converted by the caller) leaves the
    // builder empty; it used to throw std::length_error out of the library.
    EXPECT_TRUE(StringIO('x', ~qm::uint64(0)).isEmpty());
    EXPECT_TRUE(StringIO('x', ~qm::uint64(0) / 2).isEmpty());
    StringIO grown("abc");
    EXPECT_EQ(text(grown.write(StringIO('y', 40))), "abc" + std::string(40, 'y'));
    EXPECT_EQ(text(StringIO(-12)), "-12");
    EXPECT_EQ(text(StringIO(qm::uint64(18446744073709551615ull))), "18446744073709551615");
    EXPECT_EQ(text(StringIO(7ll)), "7");
    EXPECT_EQ(text(StringIO((unsigned char)200)), "200");
    EXPECT_EQ(text(StringIO(1.5f)), "1.5");
    EXPECT_EQ(text(StringIO(0.25)), "0.25");
    EXPECT_EQ(text(StringIO(true)), "true");
    EXPECT_EQ(text(StringIO("abcdef", 3)), "abc");
    EXPECT_EQ(text(StringIO("ab", 10)), "ab");
    EXPECT_EQ(text(StringIO(static_cast<const char*>(nullptr))), "");
    EXPECT_EQ(text(StringIO(String("str"))), "str");
}

TEST(StringIO, Appending) {
    StringIO io;
    io << (signed char)65 << ' ' << char(65) << ' ' << (unsigned char)66 << ' ' << short(-3) << ' '
       << 4u << ' ' << qm::int64(-5) << ' ' << 2.5 << ' ' << false << ' ' << String("s") << "!";
    EXPECT_EQ(text(io), "65 A 66 -3 4 -5 2.5 false s!");

    // Every integer spelling a host may hold picks one overload.
    StringIO spellings;
    spellings << 1 << 2L << 3LL << 4u << 5UL << 6ULL << size_t(7);
    EXPECT_EQ(text(spellings), "1234567");
    EXPECT_EQ(text(StringIO(-8L) + StringIO(9LL) + StringIO(10UL) + StringIO(size_t(11))),
              "-891011");
    EXPECT_TRUE(StringIO(nullptr).isEmpty());

    StringIO lines;
    lines.writeLn("one").write(StringIO("two"), false);
    lines += '.';
    lines += String("3");
    lines.print("%d-%s", 4, "x").printLn("%s", "").printLn(nullptr);
    EXPECT_EQ(text(lines), "one\ntwo.34-x\n\n");
    EXPECT_EQ(text(StringIO::format("%05.1f|%s", 3.5, "z")), "003.5|z");
    EXPECT_TRUE(StringIO::format(nullptr).isEmpty());
    // An empty format, which g++ flags as a mistake, is a case of its own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
    EXPECT_TRUE(StringIO::format("").isEmpty());
#pragma GCC diagnostic pop
}

// Numbers go straight into the builder's storage: every width and edge value must give exactly
// the String::format text, also when the number is what moves the text from inline to heap.
TEST(StringIO, NumbersAreTheirFormatTextsAcrossTheInlineEdge) {
    const double inf = std::numeric_limits<double>::infinity();
    const String expected[] = {
        String::format(std::numeric_limits<qm::int64>::min()),
        String::format(std::numeric_limits<qm::uint64>::max()),
        String::format(std::numeric_limits<int>::min()),
        String::format(std::numeric_limits<short>::min()),
        String::format((unsigned char)255),
        String::format((signed char)-128),
        String::format(-std::numeric_limits<double>::max()),
        String::format(1.0e-13),
        String::format(-0.0),
        String::format(0.1f),
        String::format(-inf),
        String::format(std::nan("")),
        String::format(true),
        String::format(false),
    };
    for (const size_t start : {0, 20, 29, 31, 40}) {
        SCOPED_TRACE(start);
        std::string want(start, '.');
        StringIO io(want.c_str());
        io << std::numeric_limits<qm::int64>::min() << std::numeric_limits<qm::uint64>::max()
           << std::numeric_limits<int>::min() << std::numeric_limits<short>::min()
           << (unsigned char)255 << (signed char)-128 << -std::numeric_limits<double>::max()
           << 1.0e-13 << -0.0 << 0.1f << -inf << std::nan("") << true << false;
        for (const String& number : expected) want += number.buf();
        EXPECT_EQ(text(io), want);
        EXPECT_EQ(io.buf()[io.len()], 0);
    }
    EXPECT_EQ(text(StringIO(std::numeric_limits<qm::int64>::min())), "-9223372036854775808");
    EXPECT_EQ(text(StringIO(-std::numeric_limits<double>::max())).size(), 310u);
}

// Single characters take a short way while they fit the current storage; the text must stay
// right as it fills the inline buffer, moves to the heap, outgrows it and comes back by seek.
TEST(StringIO, CharactersOneByOne) {
    StringIO io;
    std::string want;
    for (int i = 0; i < 300; ++i) {
        const char c = char('a' + i % 26);
        io << c;
        want += c;
        ASSERT_EQ(text(io), want);
        ASSERT_EQ(io.buf()[io.len()], 0);
    }
    io << '\0';  // the NUL character is the empty text
    EXPECT_EQ(io.len(), 300u);
    io.seek(5);
    io << 'z';
    EXPECT_EQ(text(io), "abcdez");
    for (int i = 0; i < 40; ++i) io << 'y';
    EXPECT_EQ(text(io), "abcdez" + std::string(40, 'y'));
    io = 'q';
    EXPECT_EQ(text(io), "q");
}

TEST(StringIO, WritingIntoItself) {
    StringIO io(std::string(20, 'q').c_str());
    io.write(io, false);
    EXPECT_EQ(text(io), std::string(40, 'q'));
    io.write(io, true);
    EXPECT_EQ(text(io), std::string(80, 'q') + "\n");
    StringIO small("ab");
    small.write(small, false);
    EXPECT_EQ(text(small), "abab");
    // Assigning from its own text, inline or on the heap.
    const StringIO& itself = io;
    io = itself;
    EXPECT_EQ(io.len(), 81u);
    io = io.buf() + 70;
    EXPECT_EQ(text(io), std::string(10, 'q') + "\n");
    StringIO longText(std::string(50, 'w').c_str());
    longText = longText.buf() + 1;
    EXPECT_EQ(text(longText), std::string(49, 'w'));
}

TEST(StringIO, NulBytes) {
    StringIO io("ab");
    io.write(StringIO('\0', 1), false);
    io << "cd";
    EXPECT_EQ(io.len(), 5u);
    EXPECT_EQ(text(io), std::string("ab\0cd", 5));
    const StringIO copy(io);
    EXPECT_EQ(copy.len(), 2u);
    EXPECT_EQ(io.str(), "ab");
    EXPECT_EQ(io[3], 'c');
    EXPECT_EQ(io[9], 0);
}

TEST(StringIO, Comparison) {
    EXPECT_EQ(StringIO("ABC").compareNoCase(StringIO("abc")), 0);
    EXPECT_EQ(StringIO("ABC").compare(StringIO("abc"), false), -1);
    EXPECT_TRUE(StringIO() == StringIO());
    EXPECT_TRUE(StringIO("a") == 'a');
    EXPECT_TRUE(StringIO("abc") == "abc");
    EXPECT_TRUE(StringIO("abc") != "abd");
    EXPECT_TRUE(StringIO("a") < StringIO("b"));
    EXPECT_TRUE(StringIO("b") > StringIO("a"));
    EXPECT_TRUE(StringIO("x").startsWith('x'));
    EXPECT_TRUE(StringIO("xy").endsWith('y'));
    EXPECT_FALSE(StringIO().startsWith('x'));
    EXPECT_FALSE(StringIO().endsWith(0));
    EXPECT_EQ(text(StringIO("a") + 'b' + "c" + String("d") + StringIO("e")), "abcde");
}

TEST(StringIO, Escapes) {
    StringIO io("say \"hi\" \\ \\n");
    io.escape();
    EXPECT_EQ(text(io), "say \\\"hi\\\" \\\\ \\\\n");
    io.unescape();
    EXPECT_EQ(text(io), "say \"hi\" \\ \\n");
    StringIO two("\"\\");
    EXPECT_EQ(two.escape().len(), 4u);
}

TEST(StringIO, NumbersOfTypedBuffers) {
    const float vectors[] = {1, 2, 3, 4.5f, 5, 6};
    EXPECT_EQ(text(StringIO(BufRef{(void*)vectors, DataType::Vec3f, 2}, true)), "1 2 3 4.5 5 6");
    const bool flags[] = {true, false, true};
    EXPECT_EQ(text(StringIO(BufRef{(void*)flags, DataType::Bool, 3}, false)), "true false true");
    const char chars[] = {'A', char(-1)};
    EXPECT_EQ(text(StringIO(BufRef{(void*)chars, DataType::Char, 2}, false)), "65 -1");
    const unsigned char bytes[] = {0, 255, 7};
    EXPECT_EQ(text(StringIO(BufRef{(void*)bytes, DataType::Byte, 3}, false)), "0 255 7");
    const unsigned char rgb[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(text(StringIO(BufRef{(void*)rgb, DataType::Rgb8, 2}, false)), "1 2 3 4 5 6");
    const void* pointers[] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(text(StringIO(BufRef{(void*)pointers, DataType::Ptr, 3}, true)), "  ");
    const qm::int64 wide[] = {-9000000000, 1};
    EXPECT_EQ(text(StringIO(BufRef{(void*)wide, DataType::Int64, 2}, true)), "-9000000000 1");
    const double reals[] = {0.1, -2};
    EXPECT_EQ(text(StringIO(BufRef{(void*)reals, DataType::Double, 2}, true)), "0.1 -2");

    // Stride and offset: every second int of an array, from the second one on.
    const int ints[] = {0, 10, 0, 20, 0, 30};
    BufRef strided{(void*)ints, DataType::Int32, 3, 8, 4};
    EXPECT_EQ(text(StringIO(strided, false)), "10 20 30");

    StringIO appended("v=");
    appended << BufRef{(void*)vectors, DataType::Float, 2};
    EXPECT_EQ(text(appended), "v=1 2");
}

TEST(StringIO, InvalidBuffersGiveNothing) {
    const int ints[] = {1, 2};
    EXPECT_TRUE(StringIO(BufRef{nullptr, DataType::Int32, 2}, false).isEmpty());
    EXPECT_TRUE(StringIO(BufRef{(void*)ints, DataType::Int32, 0}, false).isEmpty());
    EXPECT_TRUE(StringIO(BufRef{(void*)ints, DataType::Null, 2}, false).isEmpty());
    EXPECT_TRUE(StringIO(BufRef{(void*)ints, DataType(77), 2}, false).isEmpty());
}

TEST(StringIO, CompressedByteBuffers) {
    unsigned char bytes[300];
    for (int i = 0; i < 300; ++i) bytes[i] = (unsigned char)(i * 7);
    const StringIO block(BufRef{bytes, DataType::Byte, 300}, true);
    EXPECT_EQ(std::string(block.buf(), 7), ".1.300.");
    String error;
    const qm::ds::Vector<unsigned char> back = qm::decompress(block.str(), error, 300);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(back.size(), 300u);
    EXPECT_EQ(std::memcmp(back.data(), bytes, 300), 0);

    // Strided Rgba8 elements are gathered first: the block holds only the elements' bytes.
    unsigned char padded[3][8] = {
        {1, 2, 3, 4, 9, 9, 9, 9}, {5, 6, 7, 8, 9, 9, 9, 9}, {9, 10, 11, 12, 9, 9, 9, 9}};
    const StringIO rgba(BufRef{padded, DataType::Rgba8, 3, 8}, true);
    const qm::ds::Vector<unsigned char> pixels = qm::decompress(rgba.str(), error, 12);
    ASSERT_EQ(pixels.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(pixels[i], i + 1);

    // Wider components are always numbers.
    const float reals[] = {1, 2};
    EXPECT_EQ(text(StringIO(BufRef{(void*)reals, DataType::Float, 2}, true)), "1 2");
}

TEST(StringIO, BufferIsOnlyRead) {
    // takeOwnership does not make the builder free the block (the sanitizers would see it).
    auto* block = static_cast<unsigned char*>(std::malloc(4));
    std::memset(block, 1, 4);
    BufRef ref{block, DataType::Byte, 4};
    ref.takeOwnership = true;
    EXPECT_EQ(text(StringIO(ref, false)), "1 1 1 1");
    std::free(block);
}

}  // namespace
