#pragma once

#include "corelib/string.h"

// Writing a file so that its old content survives a failed write: the new content goes to a file
// of its own beside the target, which replaces the target only once it is complete and on disk.
namespace qm::os {

class ReplacedFile {
public:
    // Creates the new file (exclusively, under a fresh name in the target's folder). `ok` tells
    // whether that worked; `path` is where the content is to be written.
    explicit ReplacedFile(const String& target);
    // Removes the new file unless it was committed.
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    bool ok() const { return !m_path.isEmpty(); }
    const String& path() const { return m_path; }
    // The system's reason when the new file could not be created; empty otherwise.
    const String& error() const { return m_error; }
    // Flushes the written file to disk and renames it over the target; false, leaving the target
    // as it was, when either fails.
    bool commit();

private:
    String m_target;
    String m_path;
    String m_error;
    bool m_committed = false;
};

// A folder only this process's user may enter (mode 0700), made under the temporary folder with
// an unpredictable name and removed with everything in it when the object goes.
class PrivateTempFolder {
public:
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    bool ok() const { return !m_path.isEmpty(); }
    const String& path() const { return m_path; }

private:
    String m_path;
};

}  // namespace qm::os
