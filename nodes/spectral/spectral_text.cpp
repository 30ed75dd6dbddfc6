#include "nodes/spectral/spectral_text.h"

#include "corelib/file.h"
#include "corelib/os/posix_files.h"

namespace qm::vessa_sdk::nodes {

bool readSpectralTextFile(const qm::Path& path, String& text) {
    text = String();
    // A path taken apart without resolving says nothing of what the file system holds there.
    const qm::Path resolved = path.canonical().isEmpty() ? qm::Path(path.normalized(), true) : path;
    // A path's "file" is anything but a folder; a device or a pipe is never opened, since its
    // reading may block or never end.
    os::posix::FileStatus status;
    if (!resolved.isFile() || !os::posix::queryStatus(resolved.canonical(), status) ||
        !status.isRegularFile)
        return false;
    File file;
    if (!file.open(resolved.canonical(), File::Read, File::Text)) return false;
    // The length of the file that was opened, not of the one the path named a moment before.
    if (file.len() > kLargestSpectralTextFile) return false;
    text = file.read();
    return file.ok();
}

namespace {

// What String::trim takes off.
bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

LineParts blankSeparatedParts(std::string_view line) {
    LineParts result;
    line = trimmed(line);
    // Parts are a few bytes long: a plain walk beats a library search per part.
    for (size_t start = 0; start < line.size();) {
        size_t end = start;
        while (end < line.size() && line[end] != ' ') ++end;
        if (end > start) {
            if (result.count < LineParts::kKeptParts)
                result.parts[result.count] = trimmed(line.substr(start, end - start));
            ++result.count;
        }
        start = end + 1;
    }
    return result;
}

bool parseNumbers(const LineParts& line, uint64 n, double* out) {
    for (uint64 i = 0; i < n; ++i) {
        if (!String::parse(textOf(line.parts[i]), out[i])) return false;
    }
    return true;
}

}  // namespace qm::vessa_sdk::nodes
