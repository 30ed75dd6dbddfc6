#include "corelib/digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "corelib/md5.h"
#include "corelib/sha256.h"
#include "corelib/string_impl.h"

namespace qm {

namespace {

String upperHex(const uint8* bytes, size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    impl::String* text = impl::String::allocate(2 * count);
    if (!text) return String();
    for (size_t i = 0; i < count; ++i) {
        text->chars()[2 * i] = kDigits[bytes[i] >> 4];
        text->chars()[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return impl::String::handle(text->seal());
}

String finishSha256(impl::Sha256& digest) {
    uint8 bytes[impl::Sha256::kDigestSize];
    digest.finish(bytes);
    return upperHex(bytes, sizeof bytes);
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
    String hex;
    for (unsigned char b : md5(text)) hex << String::toHex(b);
    return hex;
}

}  // namespace qm
