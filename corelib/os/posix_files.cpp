/*
 * Wraps the Linux file calls in functions that take path texts, pass them through systemPath and
 * hand failure back as a result value. Descriptors and buffers belong to local owners, so an early
 * return releases them, and ErrnoKeeper guards the reason for a failure while clean-up runs.
 * queryStatus is the base of readRegularFile and isSameFile; replaceWithCopy chains
 * createSiblingFile, copyContent and a rename. The functions can be called in any order: the one
 * piece of state they keep between calls is the atomic counter behind temporary names.
 */
#include "corelib/os/posix_files.h"

#include "corelib/string_impl.h"
#include "corelib/string_vector.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace qm::os::posix {
namespace {

// Seconds of a timespec truncated toward zero: a moment half a second before 1970 is second 0,
// as whole seconds of the file times are counted everywhere else in the system.
int64 wholeSeconds(int64 seconds, int64 nanoseconds) {
    // The system stores seconds rounded down plus nanoseconds that are never negative. Half a
    // second before 1970 is -1 and 500000000, and adding one gives 0; 1.5 seconds after it is 1
    // and 500000000, already truncated.
    return (seconds < 0 && nanoseconds > 0) ? seconds + 1 : seconds;
}

int64 wholeSeconds(const statx_timestamp& t) {
    return wholeSeconds(t.tv_sec, t.tv_nsec);
}

// Keeps errno across clean-up calls that may change it.
class ErrnoKeeper {
public:
    // The value is taken at construction, so the object must be made after the call that failed
    // and before the first clean-up call.
    ErrnoKeeper() : m_saved(errno) {}
    ~ErrnoKeeper() { errno = m_saved; }

private:
    int m_saved;
};

// Sole owner of a descriptor, where a negative number means none. With two owners the number would
// be closed twice, and the second close could hit a file that another thread had just opened under
// it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ErrnoKeeper keep;
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and reports whether the close succeeded (a delayed write error shows here).
    bool close() {
        const int fd = m_fd;
        // Given up before the close, so that the destructor does not close the number again, even
        // when this close reports an error. Call it only while a descriptor is held.
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        // A write may take fewer bytes than asked: if 4096 of 10000 are taken, the next turn
        // starts 4096 further on with 5904 left.
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            // An interrupted call has moved no data, so the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        length -= size_t(written);
    }
    return true;
}

// Copies from the current position of `from` up to its end. False covers a failed read and a
// failed write alike, with errno from whichever it was.
bool copyContent(int from, int to) {
    constexpr size_t kChunk = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        const ssize_t got = ::read(from, buffer.get(), kChunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        if (!writeAll(to, buffer.get(), size_t(got))) return false;
    }
}

// A new file beside `destination` that no one else is using, created exclusively.
int createSiblingFile(const String& destination, mode_t mode, String& name) {
    // Shared by all threads, so each attempt in this process gets its own number, while the
    // process id separates it from other processes. A leftover file with the same name costs one
    // attempt, and the next number is tried.
    static std::atomic<uint64> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = destination + "." + String::format(int64(::getpid())) + "." +
               String::format(counter.fetch_add(1)) + ".tmp";
        // O_EXCL makes the open fail if the name exists in any form, even as a link, so nothing
        // already there is written through or truncated.
        const int fd = ::open(name.buf(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Only a taken name is worth another attempt; any other error would come back for the next
        // name too.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A folder opens as a stream here but reads nothing; it is refused as on other systems.
FILE* refuseFolder(FILE* stream) {
    struct stat st;
    // A null stream passes straight through, which keeps the errno of the failed open for the
    // caller.
    if (!stream || ::fstat(::fileno(stream), &st) != 0 || !S_ISDIR(st.st_mode)) return stream;
    std::fclose(stream);
    // Set after fclose, which may change errno itself.
    errno = EISDIR;
    return nullptr;
}

}  // namespace

String systemPath(const String& path) {
    return path.replace('\\', '/');
}

FILE* openStream(const String& path, const String& mode) {
    // Close-on-exec ("e"), so that no child process started meanwhile inherits the file.
    const String closeOnExec = mode.contains('e') ? mode : mode + "e";
    return refuseFolder(std::fopen(systemPath(path).buf(), closeOnExec.buf()));
}

FILE* reopenStream(const String& path, const String& mode, FILE* stream) {
    // freopen closes the old file even when it fails, and refuseFolder closes the stream as well,
    // so after a null result the caller must not use `stream` again.
    return refuseFolder(std::freopen(systemPath(path).buf(), mode.buf(), stream));
}

bool queryStatus(const String& path, FileStatus& out) {
    // Cleared first, so that a failed query leaves defaults and not the values of an earlier one.
    out = FileStatus{};
    const String name = systemPath(path);
    struct statx sx;
    if (::statx(AT_FDCWD, name.buf(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME,
                &sx) == 0) {
        out.isDirectory = S_ISDIR(sx.stx_mode);
        out.isRegularFile = S_ISREG(sx.stx_mode);
        out.size = out.isDirectory ? 0 : sx.stx_size;
        out.mtime = wholeSeconds(sx.stx_mtime);
        out.mtimeSeconds = sx.stx_mtime.tv_sec;
        out.mtimeNanoseconds = sx.stx_mtime.tv_nsec;
        out.atime = wholeSeconds(sx.stx_atime);
        // Asking for the birth time does not guarantee it; stx_mask tells whether the file system
        // supplied one.
        out.ctime =
            (sx.stx_mask & STATX_BTIME) ? wholeSeconds(sx.stx_btime) : wholeSeconds(sx.stx_ctime);
        // statx reports the device in two halves. Joined, they compare equal to the st_dev of the
        // fallback below.
        out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        out.inode = sx.stx_ino;
        return true;
    }
    // Any other error is a real answer about the path, and asking again through stat would not
    // change it.
    if (errno != ENOSYS) return false;

    // Kernels or sandboxes without statx: the classic call, without a birth time.
    struct stat st;
    if (::stat(name.buf(), &st) != 0) return false;
    out.isDirectory = S_ISDIR(st.st_mode);
    out.isRegularFile = S_ISREG(st.st_mode);
    out.size = out.isDirectory ? 0 : uint64(st.st_size);
    out.mtime = wholeSeconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    out.mtimeSeconds = st.st_mtim.tv_sec;
    out.mtimeNanoseconds = st.st_mtim.tv_nsec;
    out.atime = wholeSeconds(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    out.ctime = wholeSeconds(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    out.device = st.st_dev;
    out.inode = st.st_ino;
    return true;
}

ReadOutcome readRegularFile(const String& path,
                            const std::function<void(const void*, size_t)>& consume) {
    // Devices are not even opened: opening some of them has effects of its own.
    FileStatus status;
    if (!queryStatus(path, status) || !status.isRegularFile) return ReadOutcome::NotRegularFile;
    // Non-blocking, so that a pipe put in the file's place meanwhile cannot hold the open; a
    // regular file reads the same either way. What is read is decided on the opened file.
    FileDescriptor file(::open(systemPath(path).buf(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) return ReadOutcome::Failed;
    struct stat st;
    if (::fstat(file.get(), &st) != 0) return ReadOutcome::Failed;
    if (!S_ISREG(st.st_mode)) return ReadOutcome::NotRegularFile;
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    constexpr size_t kChunk = size_t(1) << 20;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
    if (!buffer) {
        // The allocation reports failure by null and not by an exception, so the reason is set by
        // hand.
        errno = ENOMEM;
        return ReadOutcome::Failed;
    }
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.get(), kChunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return ReadOutcome::Failed;
        }
        if (got == 0) return ReadOutcome::Read;
        // The buffer is reused, so `consume` must finish with the bytes before it returns. An
        // empty file gives no call at all, and a later read may still fail after some pieces were
        // handed over: only ReadOutcome::Read means that they make up the whole file.
        consume(buffer.get(), size_t(got));
    }
}

bool isSameFile(const String& a, const String& b) {
    FileStatus sa, sb;
    // Inode numbers are unique only within one device, so both must match. Two hard links to a
    // file are the same; a missing path is not even the same as itself.
    return queryStatus(a, sa) && queryStatus(b, sb) && sa.device == sb.device &&
           sa.inode == sb.inode;
}

bool currentDirectory(String& out) {
    // ERANGE means the buffer was too small: a path of 300 bytes fails at 256 and fits at 512.
    // Other errors end the search.
    for (size_t size = 256; size <= (size_t(1) << 20); size *= 2) {
        std::unique_ptr<char[]> buffer(new char[size]);
        if (::getcwd(buffer.get(), size)) {
            out = String(buffer.get());
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

String absolutePath(const String& path) {
    const String name = systemPath(path);
    String absolute;
    if (name.isEmpty() || (!name.startsWith("/") && !currentDirectory(absolute))) return name;
    // Each part brings its own "/", so a root folder left in place would turn "x" into "//x". In
    // "/home/u", the path "a/./b" becomes "/home/u/a/b".
    if (absolute == "/") absolute = String();
    for (const String& part : name.split('/', true))
        if (part != ".") absolute = absolute + "/" + part;
    return absolute.isEmpty() ? String("/") : absolute;
}

bool resolvedPath(const String& path, String& out) {
    const String name = systemPath(path);
    if (name.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    // realpath allocates the result itself, so no length limit applies.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.buf(), nullptr),
                                                         &std::free);
    if (!resolved) return false;
    out = String(resolved.get());
    return true;
}

bool userDatabaseHome(String& out) {
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    size_t size = hint > 0 ? size_t(hint) : 1024;
    for (; size <= (size_t(1) << 20); size *= 2) {
        std::unique_ptr<char[]> buffer(new char[size]);
        struct passwd entry;
        struct passwd* found = nullptr;
        const int rc = ::getpwuid_r(::getuid(), &entry, buffer.get(), size, &found);
        if (rc == ERANGE) continue;
        if (rc != 0) {
            // getpwuid_r returns its error code, so it has to be put into errno here.
            errno = rc;
            return false;
        }
        // A user without an entry is no error to getpwuid_r: it returns 0 and leaves `found` null.
        if (!found || !found->pw_dir || !found->pw_dir[0]) {
            errno = ENOENT;
            return false;
        }
        out = String(found->pw_dir);
        return true;
    }
    errno = ERANGE;
    return false;
}

String executablePath() {
    for (size_t size = 256; size <= 32768; size *= 2) {
        std::unique_ptr<char[]> buffer(new char[size]);
        const ssize_t length = ::readlink("/proc/self/exe", buffer.get(), size);
        if (length < 0) return String();
        // readlink cuts a long path silently and adds no terminator. A result that fills the
        // buffer may be cut, so 256 bytes in a buffer of 256 are read again with 512.
        if (size_t(length) < size) return qm::impl::fromBytes(buffer.get(), uint64(length));
    }
    errno = ENAMETOOLONG;
    return String();
}

bool listDirectory(const String& folder, std::vector<DirectoryEntry>& out) {
    out.clear();
    DIR* dir = ::opendir(systemPath(folder).buf());
    if (!dir) return false;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart. It is
        // cleared on every turn because the fstatat below may set it for a dangling link.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        bool isDirectory = entry->d_type == DT_DIR;
        // Some file systems do not report the type, so those entries need a stat as links do.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // Links count as what they point to; a dangling link is listed as a file.
            struct stat st;
            isDirectory = ::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back(DirectoryEntry{String(name), isDirectory});
    }
    // Taken before closing and sorting can disturb errno. After a read error the entries found so
    // far stay in `out`, sorted, and the result is false.
    const bool complete = errno == 0;
    {
        ErrnoKeeper keep;
        ::closedir(dir);
    }
    std::sort(out.begin(), out.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return complete;
}

bool makeDirectories(const String& path) {
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    // Make each prefix that ends before a separator, then the whole path.
    const String name = systemPath(path);
    const char* text = name.buf();
    const uint64 length = name.len();
    for (uint64 end = 1; end <= length; ++end) {
        if (end < length && text[end] != '/') continue;
        // Skips the root and repeated or trailing separators: "a//b/" makes "a" and "a//b", and
        // "/" makes nothing and succeeds.
        if (text[end - 1] == '/') continue;
        const String prefix(text, end);
        if (::mkdir(prefix.buf(), 0777) == 0) continue;
        const int error = errno;
        struct stat st;
        // Another process may have made it meanwhile; only a folder in the way is fine.
        if (error == EEXIST || error == EACCES || error == EROFS) {
            if (::stat(prefix.buf(), &st) == 0) {
                if (S_ISDIR(st.st_mode)) continue;
                // A file named "a" gives EEXIST for the path "a", but ENOTDIR for "a/b", where it
                // stands in a parent's place.
                errno = (end == length) ? EEXIST : ENOTDIR;
                return false;
            }
        }
        // The stat above may have replaced the reason mkdir gave.
        errno = error;
        return false;
    }
    return true;
}

bool removeDirectory(const String& path) {
    // Only an empty folder can be removed this way.
    return ::rmdir(systemPath(path).buf()) == 0;
}

bool removeFile(const String& path) {
    return ::unlink(systemPath(path).buf()) == 0;
}

bool renameEntry(const String& from, const String& to) {
    // Across file systems rename fails with EXDEV; nothing is copied instead.
    return ::rename(systemPath(from).buf(), systemPath(to).buf()) == 0;
}

CopyOutcome replaceWithCopy(const String& source, const String& destination) {
    FileDescriptor in(::open(systemPath(source).buf(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) return CopyOutcome::SourceFailed;
    struct stat st;
    if (::fstat(in.get(), &st) != 0) return CopyOutcome::SourceFailed;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return CopyOutcome::SourceFailed;
    }

    const String target = systemPath(destination);
    String tempName;
    // Only the permission bits carry over, and the process's umask still applies: a source with
    // mode 04755 asks for 0755.
    FileDescriptor out(createSiblingFile(target, st.st_mode & 0777, tempName));
    if (!out.valid()) return CopyOutcome::CopyFailed;
    CopyOutcome outcome = CopyOutcome::Copied;
    // The content must reach the disk before the rename, or a crash could leave the destination's
    // name on an incomplete file.
    if (!copyContent(in.get(), out.get()) || ::fsync(out.get()) != 0) {
        outcome = CopyOutcome::CopyFailed;
    }
    if (!out.close() && outcome == CopyOutcome::Copied) outcome = CopyOutcome::CopyFailed;
    // Both names lie in one folder, so the rename is a single step. If the destination is a link,
    // the link itself is replaced, not the file it leads to.
    if (outcome == CopyOutcome::Copied && ::rename(tempName.buf(), target.buf()) == 0) {
        return outcome;
    }
    // Still Copied here means that the copy was complete and the rename failed.
    if (outcome == CopyOutcome::Copied) outcome = CopyOutcome::ReplaceFailed;
    ErrnoKeeper keep;
    ::unlink(tempName.buf());
    return outcome;
}

}  // namespace qm::os::posix
