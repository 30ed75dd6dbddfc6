#include "corelib/digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "corelib/compression.h"
#include "corelib/md5.h"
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

bool isRegularFile(const String& path) {
    struct stat info;
    return ::stat(path.buf(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

String sha256(const char* data, uint64 length) {
    impl::Sha256 digest;
    if (data) digest.update(data, length);
    return finishSha256(digest);
}

String sha256(const String& text) {
    if (text.isEmpty()) return String();
    if (isRegularFile(text)) return sha256File(text);
    return sha256(text.buf(), text.len());
}

String sha256File(const String& path) {
    if (path.isEmpty()) return String();
    const int fd = ::open(path.buf(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return String();

    impl::Sha256 digest;
    char chunk[1024];
    bool complete = false;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        digest.update(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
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
