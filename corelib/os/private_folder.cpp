#include "corelib/os/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "corelib/os/last_error.h"
#include "corelib/user_dirs.h"

namespace qm::os {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Closes a descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(int fd) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
        return *this;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The system's text for the error the last call left in errno.
String lastCallErrorText() {
    captureCurrentError("privateTempFolder");
    return currentErrorMessage();
}

// Opens the level `name` below `parent`, making it when missing, and checks that it is private.
// The checks look at the opened folder itself, so nothing can be swapped in between.
int openPrivateLevel(int parent, const String& name, String& reason) {
    int fd = ::openat(parent, name.buf(), kFolderFlags);
    if (fd < 0 && errno == ENOENT && ::mkdirat(parent, name.buf(), 0700) == 0)
        fd = ::openat(parent, name.buf(), kFolderFlags);
    if (fd < 0) {
        reason = errno == ELOOP || errno == ENOTDIR ? String("it is a link or not a folder")
                                                    : lastCallErrorText();
        return -1;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0)
        reason = lastCallErrorText();
    else if (status.st_uid != ::geteuid())
        reason = "it belongs to another user";
    else if ((status.st_mode & 077) != 0)
        reason = "other users may use it";
    else
        return fd;
    ::close(fd);
    return -1;
}

}  // namespace

bool privateTempFolder(const std::vector<String>& parts, String& out, String& reason) {
    out = fs::tempDir();
    Descriptor folder(::open(out.buf(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        reason = lastCallErrorText();
        return false;
    }
    std::vector<String> levels{String::format("vessa-%u", unsigned(::geteuid()))};
    levels.insert(levels.end(), parts.begin(), parts.end());
    for (const String& level : levels) {
        out = out + "/" + level;
        folder = openPrivateLevel(folder.get(), level, reason);
        if (folder.get() < 0) return false;
    }
    return true;
}

}  // namespace qm::os
