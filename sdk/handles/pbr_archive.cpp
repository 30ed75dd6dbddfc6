#include "sdk/handles/pbr_archive.h"

#include <mutex>
#include <string>

#include "corelib/digest.h"
#include "corelib/file_system.h"
#include "corelib/log.h"
#include "corelib/os/posix_files.h"
#include "corelib/os/private_folder.h"
#include "corelib/path.h"
#include "corelib/zip.h"

namespace qm::vessa_sdk::impl {

namespace {

// Serialises unpacking across the sets of the process: two sets resolving one archive must not
// write the same files at once.
std::mutex extraction;

// Beside the folder: the paths inside the archive of the entries unpacked, each ended by a NUL,
// which no path holds.
String completionMarker(const String& folder) {
    return folder + ".done";
}

// The entries a completed unpacking left, when every one of them is still there.
bool readCompletedEntries(const String& folder, StringVector& entries) {
    std::string text;
    const auto outcome = os::posix::readRegularFile(
        completionMarker(folder),
        [&](const void* data, size_t size) { text.append(static_cast<const char*>(data), size); });
    if (outcome != os::posix::ReadOutcome::Read) return false;
    for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
         start = end + 1) {
        const String entry(text.data() + start, end - start);
        if (entry.isEmpty() || !fs::isFile(folder + "/" + entry)) return false;
        entries.push_back(entry);
    }
    return true;
}

// Written beside the folder and renamed into place, so that a marker is always whole.
void writeCompletionMarker(const String& folder, const StringVector& entries) {
    std::string text;
    for (const String& entry : entries) text.append(entry.buf(), entry.len() + 1);
    const String marker = completionMarker(folder);
    const String partial = marker + ".partial";
    FILE* stream = fs::Fopen(partial, "wb");
    bool written =
        stream && fs::Fwrite(text.data(), 1, int64(text.size()), stream) == int64(text.size());
    if (stream) written = fs::Fclose(stream) == 0 && written;
    if (written && fs::Frename(partial, marker) == 0) return;
    fs::Fremove(partial);
    logWarning("Failed to mark texture set temp output dir complete: %s", folder.buf());
}

// Unpacks the archive into the folder and returns the entries' paths inside it, in archive order.
StringVector extract(const String& archive, const String& folder) {
    fs::rmFile(completionMarker(folder));
    StringVector entries;
    const String root = Path::normalize(folder) + "/";
    for (const String& path : fs::readZip(archive, folder))
        if (path.startsWith(root)) entries.push_back(path.substring(root.len()));
    if (!entries.empty()) writeCompletionMarker(folder, entries);
    return entries;
}

bool namesAChannel(const String& entry, const std::vector<PbrChannelWords>& table) {
    for (const PbrChannelWords& channel : table)
        for (const String& word : channel.words)
            if (entry.contains(word, true)) return true;
    return false;
}

}  // namespace

String unpackTextureArchive(const String& archive, const std::vector<PbrChannelWords>& table,
                            const StringVector& exts) {
    std::lock_guard lock(extraction);
    const String digest = sha256File(archive);
    if (digest.isEmpty()) {
        logError("Failed to initialize zip archive: %s", archive.buf());
        return String();
    }
    String folder, reason;
    if (!os::privateTempFolder({String("pbr"), digest}, folder, reason)) {
        logWarning("Texture set temp output dir %s is not used: %s.", folder.buf(), reason.buf());
        logError("Failed to create texture set temp output dir: %s", folder.buf());
        return String();
    }
    StringVector entries;
    if (!readCompletedEntries(folder, entries)) entries = extract(archive, folder);
    for (const String& entry : entries)
        if (exts.contains(Path::ext(entry, true), true) && namesAChannel(entry, table))
            return folder + "/" + entry;
    return String();
}

}  // namespace qm::vessa_sdk::impl
