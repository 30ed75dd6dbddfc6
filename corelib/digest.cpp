#include "corelib/digest.h"

#include "corelib/compression.h"
#include "corelib/file_system.h"
#include "corelib/md5.h"
#include "corelib/os/posix_files.h"
#include "corelib/path.h"
#include "corelib/sha256.h"

namespace qm {

namespace {

// A String length of 0 would mean "up to the terminator", so no bytes give the empty text.
String hexText(const ds::Vector<unsigned char>& hex) {
    if (hex.empty()) return String();
    return String(reinterpret_cast<const char*>(hex.data()), hex.size());
}

String finishSha256(impl::Sha256& digest) {
    unsigned char bytes[impl::Sha256::kDigestSize];
    digest.finish(bytes);
    return hexText(encodeHex(bytes, sizeof bytes)).toUpper(true);
}

}  // namespace

String sha256(const char* data, uint64 length) {
    impl::Sha256 digest;
    if (data) digest.update(data, length);
    return finishSha256(digest);
}

String sha256(const String& text) {
    if (text.isEmpty()) return String();
    if (Path::isFile(text, true)) return sha256File(text);
    return sha256(text.buf(), text.len());
}

String sha256File(const String& path) {
    // Devices, pipes and sockets are refused before opening: reading them may block or never end.
    os::posix::FileStatus status;
    if (path.isEmpty() || !os::posix::queryStatus(path, status) || !status.isRegularFile)
        return String();
    FILE* stream = fs::Fopen(path, "rb");
    if (!stream) return String();

    impl::Sha256 digest;
    char chunk[1024];
    int64 got = 0;
    while ((got = fs::Fread(chunk, 1, sizeof chunk, stream)) > 0) digest.update(chunk, size_t(got));
    const bool complete = !std::ferror(stream);
    fs::Fclose(stream);
    return complete ? finishSha256(digest) : String();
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
    return hexText(encodeHex(md5(text)));
}

}  // namespace qm
