#include "corelib/dev_render_id.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "corelib/dev_switches.h"
#include "corelib/log_dev.h"
#include "corelib/os/last_error.h"
#include "corelib/user_dirs.h"

namespace qm::vessa {

namespace {

constexpr uint32 kLastId = 1000000;
// A counter is a few digits; anything longer is not one.
constexpr size_t kMaxCounterBytes = 32;

// The counter in the file's text: an unsigned decimal number that fits 32 bits, with surrounding
// white space allowed; 0 for anything else.
uint32 parseCounter(std::string_view text) {
    const auto space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return 0;
    text = text.substr(first, text.find_last_not_of(space) - first + 1);
    uint32 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Up to `capacity` bytes from the start of the file; false on a read error.
bool readPrefix(int fd, char* buffer, size_t capacity, size_t& length) {
    length = 0;
    while (length < capacity) {
        const ssize_t got = ::read(fd, buffer + length, capacity - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        length += size_t(got);
    }
    return true;
}

bool writeWhole(int fd, const std::string& text) {
    if (::ftruncate(fd, 0) != 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::pwrite(fd, text.data() + done, text.size() - done, off_t(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += size_t(put);
    }
    return true;
}

// The counter step on an open, locked file; 0 when it cannot be read or written.
uint32 advance(int fd) {
    char buffer[kMaxCounterBytes + 1];
    size_t length = 0;
    if (!readPrefix(fd, buffer, sizeof buffer, length)) return 0;
    uint32 id = length > kMaxCounterBytes ? 0 : parseCounter(std::string_view(buffer, length));
    if (id < kLastId) ++id;
    return writeWhole(fd, std::to_string(id)) ? id : 0;
}

}  // namespace

namespace impl {

uint32 advanceRenderIdFile(const String& path) {
    os::clearCurrentError();
    const int fd = ::open(path.buf(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        os::captureCurrentError("open");
        logDevWarning("Cannot open render id file '%s': %s.", path.buf(),
                      os::currentErrorMessage().buf());
        return 0;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    const uint32 id = advance(fd);
    if (id == 0) {
        os::captureCurrentError("write");
        logDevWarning("Cannot update render id file '%s': %s.", path.buf(),
                      os::currentErrorMessage().buf());
    }
    ::close(fd);
    return id;
}

}  // namespace impl

uint32 nextDevRenderId() {
    if (!isDevMode()) return 0;
    String folder;
    if (!fs::getVessaOutputDir(folder, true)) return 0;
    return impl::advanceRenderIdFile(folder + "/idRender.txt");
}

}  // namespace qm::vessa
