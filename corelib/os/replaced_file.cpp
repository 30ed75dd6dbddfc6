#include "corelib/os/replaced_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>

#include "corelib/os/last_error.h"
#include "corelib/os/posix_files.h"
#include "corelib/user_dirs.h"

namespace qm::os {

namespace {

String folderOf(const String& path) {
    const std::string text = posix::systemPath(path).buf();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? String("/") : String(text.substr(0, slash).c_str());
}

// Opens the file only to flush it to disk.
bool syncPath(const String& path, int flags) {
    const int fd = ::open(posix::systemPath(path).buf(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// The file a link names, followed to its end: a save through a link replaces what it points at
// and leaves the link. Any other path, also one not made yet, stands for itself.
String linkTarget(const String& path) {
    std::error_code error;
    const std::filesystem::path given(path.buf());
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(given, error))) return path;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(given, error);
    return error ? path : String(resolved.c_str());
}

// The new file takes the mode and, where the system permits, the owner of the file it replaces.
void keepAccess(int fd, const String& target) {
    struct stat old {};
    if (::stat(target.buf(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

ReplacedFile::ReplacedFile(const String& target) : m_target(linkTarget(posix::systemPath(target))) {
    std::random_device entropy;
    const std::string base = std::string(m_target.buf()) + ".";
    // A name of the form "<target>.<random>.part"; a name taken meanwhile is passed over.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string candidate = base + std::to_string(entropy()) + ".part";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            keepAccess(fd, m_target);
            ::close(fd);
            m_path = String(candidate.c_str());
            return;
        }
        const bool taken = errno == EEXIST;
        captureCurrentError("open");
        if (!taken) break;
    }
    m_error = currentErrorMessage();
}

ReplacedFile::~ReplacedFile() {
    if (ok() && !m_committed) ::unlink(m_path.buf());
}

bool ReplacedFile::commit() {
    if (!ok() || m_committed) return false;
    if (!syncPath(m_path, O_RDONLY)) return false;
    if (::rename(m_path.buf(), m_target.buf()) != 0) return false;
    m_committed = true;
    // The rename itself reaches the disk with the folder's entry list.
    syncPath(folderOf(m_target), O_RDONLY | O_DIRECTORY);
    return true;
}

PrivateTempFolder::PrivateTempFolder() {
    std::string pattern = std::string(posix::systemPath(fs::tempDir()).buf()) + "/vessa-XXXXXX";
    if (::mkdtemp(pattern.data())) m_path = String(pattern.c_str());
}

PrivateTempFolder::~PrivateTempFolder() {
    if (!ok()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path.buf(), ignored);
}

}  // namespace qm::os
