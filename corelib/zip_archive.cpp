// Zip archives and zipped scenes over libzip. Archive entries are outside input: their names are
// checked part by part and every file is created below the output folder without following
// links. New archives are written beside the target and replace it only when complete.
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "corelib/file_system.h"
#include "corelib/log.h"
#include "corelib/os/contained_folder.h"
#include "corelib/os/posix_files.h"
#include "corelib/path.h"
#include "corelib/zip.h"
#include "corelib/zip_internal.h"
#include "corelib/zip_library.h"

namespace qm::fs {

namespace {

constexpr uint64 kCopyChunk = 64 * 1024;

// The bound calls; every path below runs only after readZip or writeZip found them bound.
const impl::ZipLibrary& libzip() {
    return *impl::zipLibrary();
}

// Owners of the library's handles, so that no way out of a function (a return, or an exception
// from a host's callback) leaves an archive, an entry or a file open. An archive that is still
// owned at the end is discarded: closing it is the one step that writes, and it is done by hand.
struct ArchiveDiscard {
    void operator()(zip_t* zip) const { libzip().zip_discard(zip); }
};
struct EntryClose {
    void operator()(zip_file_t* entry) const { libzip().zip_fclose(entry); }
};
struct SourceFree {
    void operator()(zip_source_t* source) const { libzip().zip_source_free(source); }
};
struct StreamClose {
    void operator()(FILE* stream) const { Fclose(stream); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;
using Entry = std::unique_ptr<zip_file_t, EntryClose>;
using Source = std::unique_ptr<zip_source_t, SourceFree>;
using Stream = std::unique_ptr<FILE, StreamClose>;

// Closes an archive, which writes it when it was opened for writing; on failure the owner still
// holds it and discards it.
bool closeArchive(Archive& zip) {
    if (libzip().zip_close(zip.get()) != 0) return false;
    zip.release();
    return true;
}

// An archive opened for reading through the file layer's own open call.
Archive openForReading(const String& archive) {
    if (!impl::zipLibrary()) return nullptr;
    Stream stream(Fopen(archive, "rb"));
    if (!stream) return nullptr;
    zip_error_t error;
    libzip().zip_error_init(&error);
    // Each step takes over what the one before made only when it succeeds.
    Source source(libzip().zip_source_filep_create(stream.get(), 0, -1, &error));
    if (source) stream.release();
    Archive zip(source ? libzip().zip_open_from_source(source.get(), ZIP_RDONLY, &error) : nullptr);
    if (zip) source.release();
    libzip().zip_error_fini(&error);
    return zip;
}

// The text of the exception being handled, for the log line of a call that it stopped.
const char* currentExceptionText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

bool isSupported(zip_t* zip, zip_uint64_t index) {
    zip_stat_t stat;
    libzip().zip_stat_init(&stat);
    if (libzip().zip_stat_index(zip, index, 0, &stat) != 0) return false;
    if ((stat.valid & ZIP_STAT_COMP_METHOD) &&
        !libzip().zip_compression_method_supported(stat.comp_method, 0))
        return false;
    return !(stat.valid & ZIP_STAT_ENCRYPTION_METHOD) || stat.encryption_method == ZIP_EM_NONE;
}

// The sizes the archive announces, added up without overflowing.
uint64 announcedSize(zip_t* zip, zip_int64_t count) {
    uint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        libzip().zip_stat_init(&stat);
        if (libzip().zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE))
            continue;
        total = stat.size > ~uint64(0) - total ? ~uint64(0) : total + stat.size;
    }
    return total;
}

// The path of the file made for an entry: the parts appended as they are, since path joining
// would trim white space that belongs to an entry's name.
String targetPath(const String& folder, const std::vector<String>& parts) {
    String target = folder.endsWith("/") ? folder.left(folder.len() - 1) : folder;
    for (const String& part : parts) target = target + '/' + part;
    return target;
}

bool isResource(const std::vector<String>& parts) {
    return parts.size() > 1 && parts[0].compareNoCase(String("res")) == 0;
}

enum class Extraction { Done, Failed, OverLimit };

// Streams one entry into a new file below the folder, counting against the unpack budget.
Extraction extractEntry(zip_t* zip, zip_uint64_t index, os::ContainedFolder& folder,
                        const std::vector<String>& parts, std::vector<char>& chunk,
                        uint64& budget) {
    Stream out(folder.createFile(parts));
    Entry entry(out ? libzip().zip_fopen_index(zip, index, 0) : nullptr);
    Extraction outcome = entry ? Extraction::Done : Extraction::Failed;
    while (outcome == Extraction::Done) {
        const zip_int64_t got = libzip().zip_fread(entry.get(), chunk.data(), chunk.size());
        if (got == 0) break;
        if (got < 0)
            outcome = Extraction::Failed;
        else if (uint64(got) > budget)
            outcome = Extraction::OverLimit;
        else if (std::fwrite(chunk.data(), 1, size_t(got), out.get()) != size_t(got))
            outcome = Extraction::Failed;
        else
            budget -= uint64(got);
    }
    if (entry && libzip().zip_fclose(entry.release()) != 0 && outcome == Extraction::Done)
        outcome = Extraction::Failed;
    if (out && Fclose(out.release()) != 0 && outcome == Extraction::Done)
        outcome = Extraction::Failed;
    if (outcome != Extraction::Done) folder.removeFile(parts);
    return outcome;
}

// An archive without entries: libzip removes an archive that would be empty instead of writing
// one, so the 22-byte end record is written here, beside the target, then moved over it.
bool writeEmptyArchive(const String& archive) {
    static const unsigned char kEndRecord[22] = {'P', 'K', 5, 6};
    const String partial = archive + ".partial";
    FILE* stream = Fopen(partial, "wbx");
    bool written = stream && Fwrite(kEndRecord, 1, sizeof kEndRecord, stream) == 22;
    if (stream) written = Fclose(stream) == 0 && written;
    if (written && Frename(partial, archive) == 0) return true;
    if (stream) Fremove(partial);
    logError("Failed to finalize archive: %s", archive.buf());
    return false;
}

// Adds one file under `name`. The file is opened once here so that one that cannot be read
// fails now, with its own message, rather than when the archive is finished.
bool addFile(zip_t* zip, const String& path, const String& name) {
    FILE* probe = Fopen(path, "rb");
    if (!probe) return false;
    Fclose(probe);
    zip_source_t* source = libzip().zip_source_file(zip, path.buf(), 0, -1);
    if (!source) return false;
    const zip_int64_t index = libzip().zip_file_add(zip, name.buf(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        libzip().zip_source_free(source);
        return false;
    }
    return libzip().zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) == 0;
}

}  // namespace

namespace impl {

bool splitEntryName(const String& name, std::vector<String>& parts, bool& isFolder) {
    parts.clear();
    const char* text = name.buf();
    const uint64 n = name.len();
    isFolder = n > 0 && (text[n - 1] == '/' || text[n - 1] == '\\');
    if (n == 0 || text[0] == '/' || text[0] == '\\') return false;
    uint64 start = 0;
    for (uint64 i = 0; i <= n; ++i) {
        if (i < n && text[i] != '/' && text[i] != '\\') continue;
        const uint64 length = i - start;
        const char* part = text + start;
        start = i + 1;
        if (length == 0 || (length == 1 && part[0] == '.')) continue;
        if (length == 2 && part[0] == '.' && part[1] == '.') return false;
        if (parts.empty() && length >= 2 && part[1] == ':' && String::isLetter(part[0]))
            return false;
        parts.push_back(String(part, length));
    }
    return !parts.empty();
}

StringVector readZip(const String& archive, const String& folderText,
                     const ZipProgressCallback& callback, uint64 maxUnpackedBytes) {
    StringVector extracted;
    // The archive is opened as written; its folded form is only shown.
    const String archivePath = os::posix::absolutePath(Path::normalize(archive));
    const String shown = Path::canonical(archivePath);
    if (!isFile(archivePath)) {
        logError("Cannot expand non-existent archive: %s", Path::normalize(archive).buf());
        return extracted;
    }
    const String folder =
        folderText.isEmpty() ? Path::dir(archivePath, false) : Path::normalize(folderText);
    if (!mkDir(folder)) {
        logError("Failed to create archive output dir: %s", folder.buf());
        return extracted;
    }
    os::ContainedFolder contained(folder);
    Archive zip = contained.isOpen() ? openForReading(archivePath) : nullptr;
    if (!zip) {
        logError("Failed to initialize archive: %s", shown.buf());
        return extracted;
    }

    zip_int64_t count = std::max<zip_int64_t>(libzip().zip_get_num_entries(zip.get(), 0), 0);
    uint64 budget = maxUnpackedBytes;
    if (announcedSize(zip.get(), count) > budget) {
        logError("Archive %s unpacks to more than %llu bytes; nothing was extracted.", shown.buf(),
                 (unsigned long long)maxUnpackedBytes);
        count = 0;
    }
    const String sceneName = Path::file(archivePath, false, false) + ".vsx";
    std::vector<char> chunk(kCopyChunk);
    std::vector<String> parts;
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = zip_uint64_t(i);
        const char* name = libzip().zip_get_name(zip.get(), index, ZIP_FL_ENC_GUESS);
        if (!name) {
            logError("Failed to extract filename %llu from archive.", (unsigned long long)i);
            continue;
        }
        if (callback) callback({String::format("Unzipping %s", name), double(i) / double(count)});
        bool isFolder = false;
        if (!isSupported(zip.get(), index) || !splitEntryName(name, parts, isFolder)) {
            logWarning("Unaupported file in archive: %s", name);
            continue;
        }
        // The scene always lands at the root under the archive's own name.
        if (!isFolder && !isResource(parts) && parts.back().endsWith(".vsx", true))
            parts = {sceneName};
        const String target = targetPath(folder, parts);
        const uint64 folders = isFolder ? parts.size() : parts.size() - 1;
        if (!contained.makeFolders(parts, folders)) {
            logError("Failed to create archive subdir: %s", target.buf());
            continue;
        }
        if (isFolder) continue;
        const Extraction outcome = extractEntry(zip.get(), index, contained, parts, chunk, budget);
        if (outcome == Extraction::OverLimit) {
            logError("Archive %s unpacks to more than %llu bytes; stopped at %s.", shown.buf(),
                     (unsigned long long)maxUnpackedBytes, name);
            break;
        }
        if (outcome == Extraction::Failed) {
            logError("Failed to extract file %s from archive.", target.buf());
            continue;
        }
        extracted.push_back(target);
    }
    if (!closeArchive(zip)) logError("Failed to close archive: %s", shown.buf());
    return extracted;
}

bool writeZip(const String& archive, const StringVector& files,
              const ZipProgressCallback& callback) {
    const String archivePath = Path::normalize(archive);
    const uint64 count = files.size();
    if (count == 0) return writeEmptyArchive(archivePath);
    int error = 0;
    // libzip writes the new archive to a temporary file beside the target and renames it over the
    // target only when closing succeeds; discarding leaves the old archive untouched.
    Archive zip(impl::zipLibrary()
                    ? libzip().zip_open(archivePath.buf(), ZIP_CREATE | ZIP_TRUNCATE, &error)
                    : nullptr);
    if (!zip) {
        logError("Failed to initialize archive: %s", archivePath.buf());
        return false;
    }
    const String stem = Path::file(archivePath, false, false);
    for (uint64 i = 0; i < count; ++i) {
        // Each file is read as written; its folded form is only shown.
        const String file = Path::normalize(files[i]);
        if (!isFile(file)) {
            logError("Cannot add non-existent file to archive: %s", file.buf());
            return false;
        }
        const double progress = double(i) / double(count);
        const String fileName = Path::file(file, false, true);
        if (callback) callback({String::format("Zipping %s", fileName.buf()), progress});
        const String entry = Path::file(file, false, false).compareNoCase(stem) == 0
                                 ? fileName
                                 : String("res/") + fileName;
        if (!addFile(zip.get(), file, entry)) {
            logError("Failed to add file to archive: %s", Path::canonical(file).buf());
            return false;
        }
        if (callback) callback({entry, progress});
    }
    if (!closeArchive(zip)) {
        logError("Failed to finalize archive: %s", archivePath.buf());
        return false;
    }
    return true;
}

}  // namespace impl

// A host's callback may throw, and so may a shortage of memory; neither crosses the library's
// API: the owners above have closed every handle, and the call fails with a log line.
StringVector readZip(String archive, String folder, ZipProgressCallback callback) {
    try {
        return impl::readZip(archive, folder, callback, impl::kMaxUnpackedBytes);
    } catch (...) {
        logError("Unpacking archive %s stopped: %s", archive.buf(), currentExceptionText());
        return StringVector();
    }
}

bool writeZip(String archive, StringVector files, ZipProgressCallback callback) {
    try {
        return impl::writeZip(archive, files, callback);
    } catch (...) {
        logError("Packing archive %s stopped: %s", archive.buf(), currentExceptionText());
        return false;
    }
}

String vszFolder(String archive) {
    return Path::stripExt(os::posix::absolutePath(Path::normalize(archive)));
}

String vszScenePath(String archive) {
    return Path::join(vszFolder(archive), Path::file(archive, false, false) + ".vsx");
}

bool readVsz(String archive, VszProgressCallback callback) {
    ZipProgressCallback forward;
    if (callback) forward = [&callback](ZipProgress p) { callback({p.info, p.progress}); };
    return !readZip(archive, vszFolder(archive), forward).empty();
}

bool writeVsz(String archive, StringVector files, VszProgressCallback callback) {
    ZipProgressCallback forward;
    if (callback) forward = [&callback](ZipProgress p) { callback({p.info, p.progress}); };
    return writeZip(archive, files, forward);
}

}  // namespace qm::fs
