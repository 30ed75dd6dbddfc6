/*
 * Reaches files below a root folder one name at a time, relative to open folder handles rather
 * than by joined paths. The constructor opens the root handle, which stays open until destruction;
 * makeFolders, createFile and removeFile each ask descend for a handle of their own and close it
 * when done. The first two record a system error on failure, while removeFile reports nothing.
 */
#include "corelib/os/contained_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "corelib/os/last_error.h"

namespace qm::os {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// O_EXCL makes the open fail if the name exists in any form, so a descriptor obtained with these
// flags is a file this call created.
constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

ContainedFolder::ContainedFolder(const String& path) {
    clearCurrentError();
    m_root = ::open(path.buf(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    captureCurrentError("ContainedFolder", m_root < 0);
}

ContainedFolder::~ContainedFolder() {
    if (m_root >= 0) ::close(m_root);
}

int ContainedFolder::descend(const std::vector<String>& parts, uint64 n, bool create) {
    if (m_root < 0) return -1;
    // A plain dup would drop close-on-exec for the time of the descent.
    int folder = ::fcntl(m_root, F_DUPFD_CLOEXEC, 0);
    // Each pass trades the parent handle for its child's. With parts {a, b, f} and n = 2 it opens
    // a, then b inside a, and returns b. With n = 0 the duplicate of the root comes back, so a
    // caller can close the result without closing m_root.
    for (uint64 i = 0; i < n && folder >= 0; ++i) {
        const char* name = parts[i].buf();
        int next = ::openat(folder, name, kFolderFlags);
        // Only a missing name is created. A link or a plain file gives another errno, leaves next
        // at -1 and ends the loop.
        if (next < 0 && errno == ENOENT && create && ::mkdirat(folder, name, 0777) == 0)
            next = ::openat(folder, name, kFolderFlags);
        ::close(folder);
        folder = next;
    }
    return folder;
}

bool ContainedFolder::makeFolders(const std::vector<String>& parts, uint64 n) {
    clearCurrentError();
    const int folder = descend(parts, n, true);
    captureCurrentError("makeFolders", folder < 0);
    if (folder < 0) return false;
    ::close(folder);
    return true;
}

FILE* ContainedFolder::createFile(const std::vector<String>& parts) {
    if (parts.empty()) return nullptr;
    clearCurrentError();
    // Parent folders are not created here, so makeFolders has to come first for a nested file.
    const int folder = descend(parts, parts.size() - 1, false);
    int fd = -1;
    if (folder >= 0) {
        const char* name = parts.back().buf();
        fd = ::openat(folder, name, kNewFileFlags, 0666);
        struct stat existing;
        // Only a plain file is replaced; the link itself, never its target, would be removed.
        if (fd < 0 && errno == EEXIST &&
            ::fstatat(folder, name, &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(existing.st_mode) && ::unlinkat(folder, name, 0) == 0)
            fd = ::openat(folder, name, kNewFileFlags, 0666);
        ::close(folder);
    }
    // On success the stream owns fd and fclose releases it; if fdopen fails, ownership stays here
    // and fd is closed below.
    FILE* stream = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !stream) ::close(fd);
    captureCurrentError("createFile", stream == nullptr);
    return stream;
}

void ContainedFolder::removeFile(const std::vector<String>& parts) {
    if (parts.empty()) return;
    const int folder = descend(parts, parts.size() - 1, false);
    if (folder < 0) return;
    struct stat existing;
    const char* name = parts.back().buf();
    if (::fstatat(folder, name, &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode))
        ::unlinkat(folder, name, 0);
    ::close(folder);
}

}  // namespace qm::os
