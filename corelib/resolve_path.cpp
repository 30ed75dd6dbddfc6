/*
 * Finds an existing file for a path by probing folders in order, stopping at the first hit. A
 * direct hit returns at once; otherwise the file name is probed in each search folder, and last
 * with other extensions. The probes only run inside the loop over search folders, so an empty list
 * finds nothing beyond the direct hit.
 */
#include "corelib/resolve_path.h"

#include "corelib/path.h"

namespace qm::fs {
namespace {

// The folder a probe looks in: the text itself when it names a folder, else its parent.
String probeFolder(const String& place) {
    const Path path(place, true);
    return path.isDir() ? place : path.dir();
}

// Looks for `name` + `ext` in the folder of `own`, then in the folder of `other`.
String probe(const String& own, const String& name, const String& ext, const String& other) {
    if (ext == "*") return String();
    const String suffix = (ext.isEmpty() || ext.startsWith(".")) ? ext : String(".") + ext;
    for (const String& place : {own, other}) {
        const String folder = probeFolder(place);
        // The parent that stands in for a missing folder may be missing too.
        if (!Path::isDir(folder, true)) continue;
        const Path candidate(Path::join(folder, name + suffix), true);
        if (candidate.isFile()) return candidate.canonical();
    }
    return String();
}

// All extensions are tried for one folder before the next. The path's own folder is probed again
// for each extension, so a ".png" in the first search folder beats a ".jpg" beside the path when
// ".png" is listed first.
String resolveWildcard(const String& path, const StringVector& folders,
                       const StringVector& extensions) {
    const Path parsed(path, false);
    const String own = parsed.dir();
    const String name = parsed.file(false);
    for (const String& folder : folders) {
        for (const String& ext : extensions) {
            const String hit = probe(own, name, ext, folder);
            if (!hit.isEmpty()) return hit;
        }
    }
    return String();
}

}  // namespace

String resolvePath(const String& path, const StringVector& folders,
                   const StringVector& extensions) {
    if (path.isEmpty()) return path;
    if (path.endsWith(".*")) return resolveWildcard(path, folders, extensions);

    const Path parsed(path, true);
    if (parsed.isFile()) return parsed.canonical();

    const String own = parsed.dir();
    const String name = parsed.file(false);
    const String ext = parsed.ext(true);
    for (const String& folder : folders) {
        String hit = probe(String(), name, ext, folder);
        // For "tex/wood.png" and the folder "scene" this tries scene/tex/wood.png after
        // scene/wood.png, and before the next search folder.
        if (hit.isEmpty() && parsed.isRel())
            hit = probe(String(), name, ext, Path::join(folder, own));
        if (!hit.isEmpty()) return hit;
    }

    if (!name.isEmpty() && ext.startsWith(".") && !folders.empty() && !extensions.empty())
        return resolveWildcard(Path::join(own, name + ext + ".*"), folders, extensions);
    return String();
}

}  // namespace qm::fs
