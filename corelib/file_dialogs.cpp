/*
 * Turns the four public dialog calls into one backend request and its answer into paths. Each goes
 * through showDialog, which prepares the filter, runs the dialog and splits the answer; the calls
 * that give a single path then take the first entry, or an empty string when there is none.
 */
#include "corelib/file_dialogs.h"

#include "corelib/os/dialog_backend.h"

namespace qm::fs {
namespace {

using os::impl::FileDialogKind;

// "png" and ".png" become "*.png"; "*.png" and "*" stay.
String wildcard(const String& pattern) {
    // A pattern that already starts with a star is passed through whole, so "*" keeps matching
    // every file.
    if (pattern.startsWith("*")) return pattern;
    return String("*") + (pattern.startsWith(".") ? pattern : String(".") + pattern);
}

// The paths the user chose; the dialog separates several with "|".
StringVector showDialog(FileDialogKind kind, bool multiple, const String& title,
                        const String& defaultPath, const String& description,
                        const StringVector& patterns) {
    // A copy, since the patterns are appended to it: "Images" with "png" and ".hdr" is shown as
    // "Images (png, .hdr)". Without patterns the description stays bare and the wildcard list
    // empty.
    String shownDescription = description;
    StringVector wildcards;
    if (!patterns.empty()) {
        shownDescription << " (" << patterns.join(", ") << ")";
        for (const String& pattern : patterns) wildcards.push_back(wildcard(pattern));
    }
    const String answer =
        os::impl::fileDialog(kind, title, defaultPath, wildcards, shownDescription, multiple);
    // The true makes split drop empty pieces, so "a||b" gives two paths and an empty answer gives
    // an empty list.
    return answer.split('|', true);
}

// The check comes first because front() on an empty vector is undefined, and a cancelled dialog
// gives one.
String firstOf(const StringVector& paths) {
    return paths.empty() ? String() : paths.front();
}

}  // namespace

String browseDir(const String& title, const String& defaultPath) {
    return firstOf(
        showDialog(FileDialogKind::Folder, false, title, defaultPath, String(), StringVector()));
}

String browseFile(const String& title, const String& defaultPath, const String& filterDescription,
                  const StringVector& filterPatterns) {
    return firstOf(showDialog(FileDialogKind::Open, false, title, defaultPath, filterDescription,
                              filterPatterns));
}

StringVector browseFiles(const String& title, const String& defaultPath,
                         const String& filterDescription, const StringVector& filterPatterns) {
    return showDialog(FileDialogKind::Open, true, title, defaultPath, filterDescription,
                      filterPatterns);
}

String saveFile(const String& title, const String& defaultPath, const String& filterDescription,
                const StringVector& filterPatterns) {
    return firstOf(showDialog(FileDialogKind::Save, false, title, defaultPath, filterDescription,
                              filterPatterns));
}

}  // namespace qm::fs
