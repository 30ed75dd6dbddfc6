#pragma once

#include "corelib/export.h"
#include "corelib/os/last_error.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"

namespace qm {

namespace impl {
class Path;
}

// A file-system path taken apart once, when it is built: normalised text, root, folder, file
// name, extension and components; with `resolve` also the canonical absolute form and what the
// file system says about it at that moment. Immutable; copies share the parsed record.
//
// The separator is "/"; a "\\" in the text is read as a separator too, so path texts written on
// other systems still resolve by their names. Letter case is never changed.
class QM_API Path : public RefersTo<IRefCounted> {
public:
    Path();
    Path(const String& text, bool resolve);
    Path(const Path& other) = default;
    Path& operator=(const Path& other) = default;
    ~Path() override = default;

    String normalized() const;
    // Empty unless built with resolve.
    String canonical() const;
    String root() const;
    // Shares do not exist on this system: always empty.
    String server() const;
    String share() const;
    StringVector components() const;
    String dir() const;
    String file(bool withExt) const;
    String ext(bool withDot) const;
    bool hasExt(const String& ext) const;
    String stripExt() const;

    // Always false: there are no network shares here.
    bool isUnc() const;
    bool isRoot() const;
    bool hasRoot() const;
    bool statOK() const;
    // Whether the text is already its own canonical form.
    bool isAbs() const;
    bool isRel() const;
    bool isDir() const;
    bool isFile() const;
    bool exists() const;
    bool dirExists() const;
    bool isEmpty() const;

    uint64 size() const;
    uint64 mtime() const;
    uint64 ctime() const;
    uint64 atime() const;
    os::ErrorInfo info() const;

    String toPosix() const;
    String toWin32() const;

    // ---- on path texts ----
    static String normalize(const String& text);
    static String canonical(const String& text);
    static String join(const StringVector& parts);
    static String join(const String& a, const String& b) { return join(StringVector{a, b}); }
    static String join(const String& a, const char* b) { return join(a, String(b)); }
    static String changeExt(const String& path, const String& ext);

    static String dir(const String& path, bool resolve);
    static String file(const String& path, bool resolve, bool withExt);
    static String ext(const String& path, bool withDot);
    static String stripExt(const String& path);
    static bool isDir(const String& path, bool resolve);
    static bool isFile(const String& path, bool resolve);
    static bool exists(const String& path);
    static uint64 size(const String& path);
    static uint64 mtime(const String& path);
    static uint64 ctime(const String& path);
    static uint64 atime(const String& path);

    static bool isUnc(const String& text);
    static bool isRoot(const String& text);
    static bool hasRoot(const String& text);
    static String root(const String& text);
    static bool isRel(const String& text);
    static bool isAbs(const String& text);

    // Double quotes at both ends, each added only where missing. The flag is accepted for
    // callers' sake and changes nothing.
    static String quote(const String& text, bool = false);
    static String unquote(const String& text);

private:
    QM_HIDDEN const impl::Path& data() const;
};

}  // namespace qm
