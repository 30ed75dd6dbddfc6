#include "corelib/file_system.h"

#include <cerrno>
#include <vector>

#include "corelib/log.h"
#include "corelib/os/last_error.h"
#include "corelib/os/posix_files.h"
#include "corelib/path.h"

namespace qm::fs {

namespace posix = os::posix;

// ---- streams ----

FILE* Fopen(const String& path, const String& mode) {
    os::clearCurrentError();
    FILE* stream = posix::openStream(path, mode);
    os::captureCurrentError("Fopen", !stream);
    return stream;
}

FILE* Freopen(const String& path, const String& mode, FILE* stream) {
    os::clearCurrentError();
    FILE* reopened = stream ? posix::reopenStream(path, mode, stream) : nullptr;
    if (!stream) errno = EINVAL;
    os::captureCurrentError("Freopen", !reopened);
    return reopened;
}

int Fclose(FILE* stream) {
    return stream ? std::fclose(stream) : EOF;
}

int Fflush(FILE* stream) {
    return stream ? std::fflush(stream) : EOF;
}

int64 Fread(void* buffer, int64 elementSize, int64 count, FILE* stream) {
    if (!buffer || !stream || elementSize <= 0 || count <= 0) return 0;
    return int64(std::fread(buffer, size_t(elementSize), size_t(count), stream));
}

int64 Fwrite(const void* buffer, int64 elementSize, int64 count, FILE* stream) {
    if (!buffer || !stream || elementSize <= 0 || count <= 0) return 0;
    return int64(std::fwrite(buffer, size_t(elementSize), size_t(count), stream));
}

int Fseek(FILE* stream, int64 offset, int origin) {
    return stream ? ::fseeko(stream, off_t(offset), origin) : -1;
}

int64 Ftell(FILE* stream) {
    return stream ? int64(::ftello(stream)) : -1;
}

bool Fremove(const String& path) {
    return posix::removeFile(path);
}

int Frename(const String& oldPath, const String& newPath) {
    return posix::renameEntry(oldPath, newPath) ? 0 : -1;
}

// ---- paths ----

namespace {

bool query(const String& path, posix::FileStatus& status) {
    return !path.isEmpty() && posix::queryStatus(Path::normalize(path), status);
}

// How many entries of the list name the file's extension, with or without its dot.
int64 extensionMatches(const String& name, const StringVector& extensions) {
    const Path parsed(name, false);
    const String bare = parsed.ext(false);
    const String dotted = parsed.ext(true);
    int64 matches = 0;
    for (const String& e : extensions)
        if (e.compareNoCase(bare) == 0 || e.compareNoCase(dotted) == 0) ++matches;
    return matches;
}

StringVector listEntries(const String& folder, bool directories, const StringVector* extensions,
                         const char* caller) {
    StringVector listed;
    if (!isDir(folder)) return listed;

    std::vector<posix::DirectoryEntry> entries;
    os::clearCurrentError();
    const bool ok = posix::listDirectory(Path::canonical(folder), entries);
    os::captureCurrentError(caller, !ok);

    for (const posix::DirectoryEntry& entry : entries) {
        if (entry.isDirectory != directories) continue;
        const bool filtered = extensions && !extensions->empty();
        const int64 copies = filtered ? extensionMatches(entry.name, *extensions) : 1;
        const String path = Path::join(folder, entry.name);
        for (int64 i = 0; i < copies; ++i) listed.push_back(path);
    }
    return listed;
}

// A folder operation on `path` as written, recorded under `caller`; a failure is logged with
// `failure`, which takes the path's folded form and the system's reason.
bool recordedCall(bool (*call)(const String&), const String& path, const char* caller,
                  const char* failure) {
    // Folded first: folding records its own outcome in the last-error record.
    const String shown = Path::canonical(path);
    os::clearCurrentError();
    const bool ok = call(path);
    os::captureCurrentError(caller, !ok);
    if (!ok) logError(failure, shown.buf(), os::currentErrorMessage().buf());
    return ok;
}

}  // namespace

bool exists(const String& path) {
    posix::FileStatus status;
    return query(path, status);
}

bool isDir(const String& path) {
    posix::FileStatus status;
    return query(path, status) && status.isDirectory;
}

bool isFile(const String& path) {
    posix::FileStatus status;
    return query(path, status) && !status.isDirectory;
}

StringVector listDirs(const String& folder) {
    return listEntries(folder, true, nullptr, "listDirs");
}

StringVector listFiles(const String& folder, const StringVector& extensions) {
    return listEntries(folder, false, &extensions, "listFiles");
}

// The folder functions below hand the path to the system as written (normalised separators,
// no folding of ".."): only the system knows where "link/.." leads.

bool mkDir(const String& path) {
    if (path.isEmpty()) return false;
    const String folder = Path::normalize(path);
    posix::FileStatus status;
    if (posix::queryStatus(folder, status)) {
        if (status.isDirectory) return true;
        // No message here, but the record says why, for callers that report the failure.
        errno = EEXIST;
        os::captureCurrentError("mkDir", true);
        return false;
    }
    return recordedCall(posix::makeDirectories, folder, "mkDir",
                        "Failed to create dir: %s [err: %s].");
}

bool rmDir(const String& path) {
    if (path.isEmpty()) return false;
    const String folder = Path::normalize(path);
    posix::FileStatus status;
    if (!posix::queryStatus(folder, status)) return true;
    if (!status.isDirectory) {
        logError("rmDir called for file: %s.", folder.buf());
        return false;
    }
    return recordedCall(posix::removeDirectory, folder, "rmDir",
                        "Failed to remove dir: %s [err: %s].");
}

bool rmFile(const String& path) {
    return isFile(path) ? Fremove(Path::normalize(path)) : true;
}

bool moveFile(const String& source, const String& destination) {
    if (!isFile(source)) return false;
    const String from = Path::normalize(source);
    const String to = Path::normalize(destination);
    // A rename replaces the destination in one step: no backup, no window without a file.
    if (posix::renameEntry(from, to)) return true;
    if (errno != EXDEV) return false;

    // Another file system: a complete copy beside the destination takes its place, then the
    // source goes. A source that cannot be removed stays behind; the move itself is done.
    if (posix::replaceWithCopy(from, to) != posix::CopyOutcome::Copied) return false;
    posix::removeFile(from);
    return true;
}

bool copyFile(const String& source, const String& destination) {
    const String from = Path::normalize(source);
    const String to = Path::normalize(destination);
    // The same file is the same device and inode, whatever the names look like; two texts that
    // fold alike may still name two files when a link comes before a "..".
    if (from == to || posix::isSameFile(from, to)) {
        logWarning("Cannot copy '%s' to itself.", source.buf());
        return isFile(to);
    }
    if (!isFile(from)) return false;

    const bool replacing = isFile(to);
    const posix::CopyOutcome outcome = posix::replaceWithCopy(from, to);
    if (outcome == posix::CopyOutcome::ReplaceFailed && replacing) {
        logError("File copy failed, could not delete destination file: %s", destination.buf());
    }
    return outcome == posix::CopyOutcome::Copied;
}

}  // namespace qm::fs
