/*
 * Digests memory, texts and regular files, and prints the result as hexadecimal text. File
 * contents are streamed piece by piece into a digest object, which is finished only after a
 * complete read. An empty result therefore stands for an empty text or a file that gave no digest.
 */
#include "corelib/digest.h"

#include "corelib/compression.h"
#include "corelib/md5.h"
#include "corelib/os/posix_files.h"
#include "corelib/sha256.h"

namespace qm {

namespace {

// Lower-case hexadecimal pairs. A String length of 0 would mean "up to the terminator", so no
// bytes give the empty text.
String hexText(const unsigned char* bytes, uint64 n) {
    const ds::Vector<unsigned char> hex = encodeHex(bytes, n);
    if (hex.empty()) return String();
    return String(reinterpret_cast<const char*>(hex.data()), hex.size());
}

// Prints 64 upper-case digits, unlike the MD5 form, which stays lower-case; callers comparing the
// texts depend on the case.
String finishSha256(impl::Sha256& digest) {
    unsigned char bytes[impl::Sha256::kDigestSize];
    digest.finish(bytes);
    return hexText(bytes, sizeof bytes).toUpper(true);
}

String finishMd5(impl::Md5& digest) {
    unsigned char bytes[impl::Md5::kDigestSize];
    digest.finish(bytes);
    return hexText(bytes, sizeof bytes);
}

template <class Digest>
os::posix::ReadOutcome digestFile(const String& path, Digest& digest) {
    return os::posix::readRegularFile(
        path, [&digest](const void* piece, size_t length) { digest.update(piece, length); });
}

}  // namespace

String sha256(const char* data, uint64 length) {
    impl::Sha256 digest;
    // Null data counts as zero bytes whatever the length, which still has a digest.
    if (data) digest.update(data, length);
    return finishSha256(digest);
}

String sha256(const String& text) {
    if (text.isEmpty()) return String();
    impl::Sha256 digest;
    switch (digestFile(text, digest)) {
        case os::posix::ReadOutcome::Read:
            return finishSha256(digest);
        // Falling back to the text here would pass off the path's digest as that of the file's
        // contents.
        case os::posix::ReadOutcome::Failed:
            return String();
        case os::posix::ReadOutcome::NotRegularFile:
            break;
    }
    // Starts a fresh digest over the text's own bytes: "/" names a folder, so its single character
    // is digested.
    return sha256(text.buf(), text.len());
}

String sha256File(const String& path) {
    impl::Sha256 digest;
    return digestFile(path, digest) == os::posix::ReadOutcome::Read ? finishSha256(digest)
                                                                    : String();
}

String md5HexFile(const String& path) {
    impl::Md5 digest;
    return digestFile(path, digest) == os::posix::ReadOutcome::Read ? finishMd5(digest) : String();
}

ds::Vector<unsigned char> md5(const String& text) {
    if (text.isEmpty()) return {};
    impl::Md5 digest;
    digest.update(text.buf(), text.len());
    unsigned char bytes[impl::Md5::kDigestSize];
    digest.finish(bytes);
    return ds::Vector<unsigned char>(bytes, bytes + sizeof bytes);
}

String md5Hex(const String& text) {
    // An empty text gives no bytes here and so an empty string, not the digest of zero bytes.
    const ds::Vector<unsigned char> bytes = md5(text);
    return hexText(bytes.data(), bytes.size());
}

}  // namespace qm
