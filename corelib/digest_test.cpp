#include "corelib/digest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "corelib/md5.h"
#include "corelib/sha256.h"

namespace {

using qm::String;

struct DigestCase {
    std::string message;
    const char* digest;
};

std::string millionA() {
    return std::string(1000000, 'a');
}

// FIPS 180 examples.
std::vector<DigestCase> sha256Vectors() {
    return {
        {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopq"
         "rlmnopqrsmnopqrstnopqrstu",
         "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1"},
        {millionA(), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
    };
}

// The RFC 1321 test suite.
std::vector<DigestCase> md5Vectors() {
    return {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
}

template <class Digest>
std::string hexOf(Digest& digest) {
    unsigned char bytes[Digest::kDigestSize];
    digest.finish(bytes);
    std::string hex;
    for (unsigned char b : bytes) hex += String::toHex(b).buf();
    return hex;
}

// Feeding the message in uneven pieces must give the one-piece digest: pieces straddle block
// boundaries, fill blocks exactly and arrive while a block is partly buffered.
template <class Digest, class... EngineChoice>
std::string piecewiseHex(const std::string& message, EngineChoice... engine) {
    Digest digest{engine...};
    size_t at = 0;
    for (size_t piece = 1; at < message.size(); piece = piece * 3 % 97 + 1) {
        const size_t take = std::min(piece, message.size() - at);
        digest.update(message.data() + at, take);
        at += take;
    }
    return hexOf(digest);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Both engines: the portable code everywhere, the processor's instructions where it has them.
TEST(Sha256, PublishedVectorsOnEveryEngine) {
    using qm::impl::Sha256Engine;
    std::vector<Sha256Engine> engines{Sha256Engine::Portable};
    if (qm::impl::sha256ExtensionsAvailable()) engines.push_back(Sha256Engine::Extensions);
    for (Sha256Engine engine : engines) {
        SCOPED_TRACE(engine == Sha256Engine::Portable ? "portable" : "extensions");
        for (const DigestCase& c : sha256Vectors()) {
            SCOPED_TRACE(c.message.substr(0, 40));
            qm::impl::Sha256 oneShot(engine);
            oneShot.update(c.message.data(), c.message.size());
            EXPECT_EQ(upper(hexOf(oneShot)), c.digest);
            EXPECT_EQ(upper(piecewiseHex<qm::impl::Sha256>(c.message, engine)), c.digest);
        }
    }
    for (const DigestCase& c : sha256Vectors())
        EXPECT_EQ(qm::sha256(c.message.data(), c.message.size()), c.digest);
}

TEST(Md5, PublishedVectors) {
    for (const DigestCase& c : md5Vectors()) {
        SCOPED_TRACE(c.message);
        qm::impl::Md5 oneShot;
        oneShot.update(c.message.data(), c.message.size());
        EXPECT_EQ(hexOf(oneShot), c.digest);
        EXPECT_EQ(piecewiseHex<qm::impl::Md5>(c.message), c.digest);
    }
    EXPECT_EQ(piecewiseHex<qm::impl::Md5>(millionA()), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, TextFunctions) {
    for (const DigestCase& c : md5Vectors()) {
        if (c.message.empty()) continue;
        SCOPED_TRACE(c.message);
        const String text(c.message.c_str());
        EXPECT_EQ(qm::md5Hex(text), c.digest);
        const qm::ds::Vector<unsigned char> bytes = qm::md5(text);
        ASSERT_EQ(bytes.size(), 16u);
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(bytes[i], String::toHexDigit(c.digest[2 * i]) * 16 +
                                    String::toHexDigit(c.digest[2 * i + 1]));
    }
    // Zero bytes have a digest, but the empty text gives an empty result.
    EXPECT_TRUE(qm::md5(String()).empty());
    EXPECT_EQ(qm::md5Hex(String()), "");
}

TEST(Sha256, TextOverloads) {
    EXPECT_EQ(qm::sha256("abc", 3), sha256Vectors()[0].digest);
    EXPECT_EQ(qm::sha256(String("abc")), sha256Vectors()[0].digest);
    // Zero bytes have a digest, but the empty text gives an empty result.
    EXPECT_EQ(qm::sha256("", 0), sha256Vectors()[1].digest);
    EXPECT_EQ(qm::sha256(nullptr, 0), sha256Vectors()[1].digest);
    EXPECT_EQ(qm::sha256(String()), "");
    // A folder is not a file: its name is digested as text.
    EXPECT_EQ(qm::sha256(String("/")), qm::sha256("/", 1));
}

// A temporary file removed at the end of the test.
class TempFile {
public:
    explicit TempFile(const std::string& content) {
        const char* dir = std::getenv("TMPDIR");
        m_path = std::string(dir && *dir ? dir : "/tmp") + "/vessa_digest_XXXXXX";
        const int fd = ::mkstemp(m_path.data());
        if (fd < 0) {
            ADD_FAILURE() << "mkstemp failed";
            return;
        }
        EXPECT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
        ::close(fd);
    }
    ~TempFile() { ::unlink(m_path.c_str()); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// The path comes from mkstemp; it is quoted for the shell and must hold no quote of its own.
std::string sha256sumOf(const std::string& path) {
    if (path.find('\'') != std::string::npos) return {};
    const std::string command = "sha256sum '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    char line[65] = {};
    const size_t got = std::fread(line, 1, 64, pipe);
    ::pclose(pipe);
    return got == 64 ? upper(line) : std::string();
}

// Lengths around the padding boundaries and the 1 MiB read pieces.
TEST(Sha256, FileDigestMatchesSha256sum) {
    for (size_t length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 1023, 1024, 1025, 5000,
                          (1 << 20) - 1, 1 << 20, (1 << 20) + 65}) {
        std::string content(length, '\0');
        for (size_t i = 0; i < length; ++i) content[i] = static_cast<char>(i * 131 + 7);
        TempFile file(content);
        SCOPED_TRACE(length);
        const std::string expected = sha256sumOf(file.path());
        ASSERT_EQ(expected.size(), 64u);
        EXPECT_EQ(qm::sha256File(String(file.path().c_str())), expected.c_str());
        EXPECT_EQ(qm::sha256(String(file.path().c_str())), expected.c_str());
    }
}

TEST(Sha256, EmptyFileIsDigestOfZeroBytesNotOfItsPath) {
    TempFile file("");
    const String path(file.path().c_str());
    EXPECT_EQ(qm::sha256(path), sha256Vectors()[1].digest);
    EXPECT_NE(qm::sha256(path), qm::sha256(path.buf(), path.len()));
}

// A file that exists but cannot be read gives an empty result, never the digest of its path.
// Reading a process's own memory file from offset 0 fails even for a privileged user.
TEST(Sha256, UnreadableFileGivesEmptyResult) {
    EXPECT_EQ(qm::sha256File(String("/nonexistent/vessa/file")), "");
    EXPECT_EQ(qm::sha256File(String()), "");
    EXPECT_EQ(qm::sha256File(String("/")), "");
    EXPECT_EQ(qm::sha256(String("/proc/self/mem")), "");
}

// Only a regular file named exactly by the text is read. Devices and pipes are never read
// (reading them may never end or block until a writer comes), and blanks around a path are part
// of the text: all of these give the digest of the text itself.
TEST(Sha256, TextsNamingNoRegularFileAreDigestedAsText) {
    TempFile placeholder("content");
    const std::string fifo = placeholder.path() + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& text : {std::string("/dev/zero"), std::string("/dev/null"), fifo,
                                    " " + placeholder.path(), placeholder.path() + " "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(qm::sha256(String(text.c_str())), qm::sha256(text.data(), text.size()));
        EXPECT_EQ(qm::sha256File(String(text.c_str())), "");
    }
    ::unlink(fifo.c_str());
}

// Nothing lies at the folded place: a folding check would take the text for no file at all.
TEST(Sha256, FileIsFoundWhereTheSystemFindsIt) {
    qm::testing::TempFolder folder;
    const qm::testing::LinkLayout links(folder.path());
    qm::testing::writeBytes(links.real("f.txt"), "real");
    EXPECT_EQ(qm::sha256(String(links.through("f.txt").c_str())), qm::sha256("real", 4));
}

TEST(Md5, FileDigestMatchesMd5sum) {
    TempFile file(millionA());
    const std::string command = "md5sum '" + file.path() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[33] = {};
    const size_t got = std::fread(line, 1, 32, pipe);
    ::pclose(pipe);
    ASSERT_EQ(got, 32u);
    EXPECT_EQ(qm::md5HexFile(String(file.path().c_str())), line);
    EXPECT_EQ(qm::md5HexFile(String("/dev/zero")), "");
}

}  // namespace
