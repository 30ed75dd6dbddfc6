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

StringVector blankSeparatedParts(const String& line) {
    StringVector parts = line.trim().split(' ', true);
    for (String& part : parts) part = part.trim();
    return parts;
}

bool parseNumbers(const StringVector& parts, double* out) {
    for (uint64 i = 0; i < parts.size(); ++i)
        if (!String::parse(parts[i], out[i])) return false;
    return true;
}

}  // namespace qm::vessa_sdk::nodes
