#pragma once

#include "corelib/string.h"

// An exclusive lock on a lock file, held from the object's making until it goes. Work on files
// that others could see half made (written, unpacked) is done under it, so that other processes,
// and other threads of this one, wait and then find it finished. The lock file is made when
// missing and stays behind, empty; the lock goes with its holder, also when the process dies.
namespace qm::os {

class FileLock {
public:
    // Waits until the lock is free. On failure (the file cannot be opened or made) the reason is
    // in the last-error record and ok() is false.
    explicit FileLock(const String& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace qm::os
