#include "corelib/os/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "corelib/os/last_error.h"
#include "corelib/os/posix_files.h"

namespace qm::os {

// Each lock opens the file anew: locks of separate opens exclude each other, within one process
// as across processes.
FileLock::FileLock(const String& path) {
    m_fd = ::open(posix::systemPath(path).buf(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    int status = m_fd < 0 ? -1 : ::flock(m_fd, LOCK_EX);
    while (status != 0 && m_fd >= 0 && errno == EINTR) status = ::flock(m_fd, LOCK_EX);
    if (status == 0) return;
    captureCurrentError("FileLock");
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

FileLock::~FileLock() {
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace qm::os
