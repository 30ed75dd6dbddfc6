#pragma once

#include <cstdio>
#include <functional>
#include <vector>

#include "corelib/string.h"
#include "corelib/types.h"

// The file-system calls of the operating system, in one place. Paths are UTF-8; a "\" in a path
// text is a separator here too, as in path texts stored by other systems. Every function that
// can fail returns false (or an empty text, or null) and leaves the reason in errno, so callers
// can capture it into the last-error record.
namespace qm::os::posix {

// The path text as the system reads it: every "\" turned into "/".
String systemPath(const String& path);

// A new stream is close-on-exec: child processes never inherit it.
FILE* openStream(const String& path, const String& mode);
// Keeps the stream's inheritance: a standard stream redirected to a file stays inherited.
FILE* reopenStream(const String& path, const String& mode, FILE* stream);

struct FileStatus {
    bool isDirectory = false;
    // A plain file: not a device, pipe or socket, whose reading may block or never end.
    bool isRegularFile = false;
    uint64 size = 0;
    // Whole seconds since 1970-01-01 UTC, truncated toward zero.
    int64 mtime = 0;
    // The modification time as the system keeps it, to the nanosecond, for telling a rewritten
    // file from the one read before: seconds since 1970 (rounded down) and nanoseconds past them.
    int64 mtimeSeconds = 0;
    int64 mtimeNanoseconds = 0;
    int64 ctime = 0;  // birth time where the file system keeps it, else the status-change time
    int64 atime = 0;
    uint64 device = 0;
    uint64 inode = 0;
};

// Follows links, so a link to a folder is a folder.
bool queryStatus(const String& path, FileStatus& out);

// Reads a regular file from its start to its end, handing each piece read to `consume`, in
// pieces of up to 1 MiB. NotRegularFile when the path names nothing, a folder, a device, a pipe or
// a socket: those are never read, since reading them may block or never end. Failed when a
// regular file cannot be opened or read to its end.
enum class ReadOutcome { Read, NotRegularFile, Failed };
ReadOutcome readRegularFile(const String& path,
                            const std::function<void(const void*, size_t)>& consume);
bool isSameFile(const String& a, const String& b);

bool currentDirectory(String& out);
// `path` made absolute against the current folder, with "/" separators and without empty or "."
// parts. A ".." stays: only the system knows where it leads when a link comes before it. The
// empty text, and a path that cannot be made absolute, are returned as given.
String absolutePath(const String& path);
// `path` as the system finds it: absolute, every link followed and every "." and ".." resolved.
// False when it names nothing or cannot be resolved.
bool resolvedPath(const String& path, String& out);
// The home folder of the user database entry of the real user.
bool userDatabaseHome(String& out);
// The running executable, from /proc/self/exe.
String executablePath();

struct DirectoryEntry {
    String name;
    bool isDirectory = false;
};
// The entries of `folder` except "." and "..", sorted by name so that everything built on a
// listing is deterministic.
bool listDirectory(const String& folder, std::vector<DirectoryEntry>& out);

// Creates `path` and every missing parent; a folder that already exists is success.
bool makeDirectories(const String& path);
bool removeDirectory(const String& path);
bool removeFile(const String& path);
// Atomically replaces an existing destination on the same file system.
bool renameEntry(const String& from, const String& to);

// Copies `source` into a new file beside `destination`, flushes it to the disk and renames it
// over `destination`: the destination is replaced only once the whole copy exists, and a failure
// leaves it untouched.
enum class CopyOutcome { Copied, SourceFailed, CopyFailed, ReplaceFailed };
CopyOutcome replaceWithCopy(const String& source, const String& destination);

}  // namespace qm::os::posix
