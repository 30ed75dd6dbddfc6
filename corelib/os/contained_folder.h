#pragma once

#include <cstdio>
#include <vector>

#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::os {

// A folder into which outside input (archive entries) places files by relative component lists.
// Every step below the folder is taken relative to an open folder handle and never follows a
// link, so a link planted inside the folder cannot redirect a write to somewhere outside it.
// Components must already be checked: no empty part, no "." or "..", no separator.
class ContainedFolder {
public:
    // Opens the folder itself (links on the way to it are the caller's choice and are followed).
    explicit ContainedFolder(const String& path);
    ~ContainedFolder();
    ContainedFolder(const ContainedFolder&) = delete;
    ContainedFolder& operator=(const ContainedFolder&) = delete;

    bool isOpen() const { return m_root >= 0; }

    // Creates the first `n` components as nested folders; an existing folder is fine, a link or a
    // file in the way is a failure.
    bool makeFolders(const std::vector<String>& parts, uint64 n);
    // A new, empty regular file at the components (the last one is the file name), opened for
    // writing. An existing regular file there is replaced; a link or a folder is refused.
    FILE* createFile(const std::vector<String>& parts);
    // Removes the regular file at the components, if there is one.
    void removeFile(const std::vector<String>& parts);

private:
    // Descends through the first `n` components, creating missing folders when `create`;
    // returns an open folder handle (to be closed by the caller) or -1.
    int descend(const std::vector<String>& parts, uint64 n, bool create);

    int m_root = -1;
};

}  // namespace qm::os
