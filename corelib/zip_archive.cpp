// Zip archives and zipped scenes over libzip. Archive entries are outside input: their names are
// checked part by part and every file is created below the output folder without following
// links. New archives are written beside the target and replace it only when complete.
#include <zip.h>

#include <cstring>
#include <vector>

#include "corelib/file_system.h"
#include "corelib/log.h"
#include "corelib/os/contained_folder.h"
#include "corelib/path.h"
#include "corelib/zip.h"
#include "corelib/zip_internal.h"

namespace qm::fs {

namespace {

constexpr uint64 kCopyChunk = 64 * 1024;

// An archive opened for reading through the file layer's own open call.
zip_t* openForReading(const String& archive) {
    FILE* stream = Fopen(archive, "rb");
    if (!stream) return nullptr;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!source) std::fclose(stream);
    if (source && !zip) zip_source_free(source);
    zip_error_fini(&error);
    return zip;
}

bool isSupported(zip_t* zip, zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, index, 0, &stat) != 0) return false;
    if ((stat.valid & ZIP_STAT_COMP_METHOD) &&
        !zip_compression_method_supported(stat.comp_method, 0))
        return false;
    return !(stat.valid & ZIP_STAT_ENCRYPTION_METHOD) || stat.encryption_method == ZIP_EM_NONE;
}

// The sizes the archive announces, added up without overflowing.
uint64 announcedSize(zip_t* zip, zip_int64_t count) {
    uint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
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
    FILE* out = folder.createFile(parts);
    zip_file_t* entry = out ? zip_fopen_index(zip, index, 0) : nullptr;
    Extraction outcome = entry ? Extraction::Done : Extraction::Failed;
    while (outcome == Extraction::Done) {
        const zip_int64_t got = zip_fread(entry, chunk.data(), chunk.size());
        if (got == 0) break;
        if (got < 0)
            outcome = Extraction::Failed;
        else if (uint64(got) > budget)
            outcome = Extraction::OverLimit;
        else if (std::fwrite(chunk.data(), 1, size_t(got), out) != size_t(got))
            outcome = Extraction::Failed;
        else
            budget -= uint64(got);
    }
    if (entry && zip_fclose(entry) != 0 && outcome == Extraction::Done)
        outcome = Extraction::Failed;
    if (out && std::fclose(out) != 0 && outcome == Extraction::Done) outcome = Extraction::Failed;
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
    zip_source_t* source = zip_source_file(zip, path.buf(), 0, -1);
    if (!source) return false;
    const zip_int64_t index = zip_file_add(zip, name.buf(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) == 0;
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
    const Path path(archive, true);
    if (!path.isFile()) {
        logError("Cannot expand non-existent archive: %s", path.normalized().buf());
        return extracted;
    }
    const String archivePath = path.canonical();
    // The folder of the canonical path: a bare name ("shot.vsz") has no folder part of its own.
    const String folder =
        folderText.isEmpty() ? Path::dir(archivePath, false) : Path::normalize(folderText);
    if (!mkDir(folder)) {
        logError("Failed to create archive output dir: %s", folder.buf());
        return extracted;
    }
    os::ContainedFolder contained(folder);
    zip_t* zip = contained.isOpen() ? openForReading(archivePath) : nullptr;
    if (!zip) {
        logError("Failed to initialize archive: %s", archivePath.buf());
        return extracted;
    }

    zip_int64_t count = std::max<zip_int64_t>(zip_get_num_entries(zip, 0), 0);
    uint64 budget = maxUnpackedBytes;
    if (announcedSize(zip, count) > budget) {
        logError("Archive %s unpacks to more than %llu bytes; nothing was extracted.",
                 archivePath.buf(), (unsigned long long)maxUnpackedBytes);
        count = 0;
    }
    const String sceneName = Path::file(archivePath, false, false) + ".vsx";
    std::vector<char> chunk(kCopyChunk);
    std::vector<String> parts;
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = zip_uint64_t(i);
        const char* name = zip_get_name(zip, index, ZIP_FL_ENC_GUESS);
        if (!name) {
            logError("Failed to extract filename %llu from archive.", (unsigned long long)i);
            continue;
        }
        if (callback) callback({String::format("Unzipping %s", name), double(i) / double(count)});
        bool isFolder = false;
        if (!isSupported(zip, index) || !splitEntryName(name, parts, isFolder)) {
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
        const Extraction outcome = extractEntry(zip, index, contained, parts, chunk, budget);
        if (outcome == Extraction::OverLimit) {
            logError("Archive %s unpacks to more than %llu bytes; stopped at %s.",
                     archivePath.buf(), (unsigned long long)maxUnpackedBytes, name);
            break;
        }
        if (outcome == Extraction::Failed) {
            logError("Failed to extract file %s from archive.", target.buf());
            continue;
        }
        extracted.push_back(target);
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        logError("Failed to close archive: %s", archivePath.buf());
    }
    return extracted;
}

}  // namespace impl

StringVector readZip(String archive, String folder, ZipProgressCallback callback) {
    return impl::readZip(archive, folder, callback, impl::kMaxUnpackedBytes);
}

bool writeZip(String archive, StringVector files, ZipProgressCallback callback) {
    const String archivePath = Path::normalize(archive);
    const uint64 count = files.size();
    if (count == 0) return writeEmptyArchive(archivePath);
    int error = 0;
    // libzip writes the new archive to a temporary file beside the target and renames it over the
    // target only when closing succeeds; zip_discard leaves the old archive untouched.
    zip_t* zip = zip_open(archivePath.buf(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        logError("Failed to initialize archive: %s", archivePath.buf());
        return false;
    }
    const String stem = Path::file(archivePath, false, false);
    for (uint64 i = 0; i < count; ++i) {
        const Path file(files[i], true);
        if (!file.isFile()) {
            logError("Cannot add non-existent file to archive: %s", file.normalized().buf());
            zip_discard(zip);
            return false;
        }
        const double progress = double(i) / double(count);
        const String fileName = file.file(true);
        if (callback) callback({String::format("Zipping %s", fileName.buf()), progress});
        const String entry =
            file.file(false).compareNoCase(stem) == 0 ? fileName : String("res/") + fileName;
        if (!addFile(zip, file.canonical(), entry)) {
            logError("Failed to add file to archive: %s", file.canonical().buf());
            zip_discard(zip);
            return false;
        }
        if (callback) callback({entry, progress});
    }
    if (zip_close(zip) != 0) {
        logError("Failed to finalize archive: %s", archivePath.buf());
        zip_discard(zip);
        return false;
    }
    return true;
}

String vszFolder(String archive) {
    const Path path(archive, true);
    return Path::stripExt(path.isFile() ? path.canonical() : Path::normalize(archive));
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
