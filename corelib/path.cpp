#include "corelib/path.h"

#include "corelib/os/posix_files.h"

namespace qm {

namespace impl {

// The parsed record behind qm::Path; every field is set by the constructor and never changes.
class Path final : public RefCounted {
public:
    Path(const qm::String& text, bool resolve);

    enum Kind : int32 { None = 0, File = 1, Directory = 2 };

    int32 kind = None;
    bool resolve = false;
    qm::String text;
    qm::String normalized;
    qm::String canonical;
    qm::StringVector components;
    qm::String root;
    qm::String dir;
    qm::String file;
    qm::String ext;
    bool isRoot = false;
    bool hasRoot = false;
    bool statOK = false;
    uint64 size = 0;
    uint64 mtime = 0;
    uint64 ctime = 0;
    uint64 atime = 0;
    os::ErrorInfo info;

private:
    void query();
};

Path::Path(const qm::String& inputText, bool resolveFlag) : resolve(resolveFlag) {
    if (inputText.isEmpty()) return;
    text = inputText;
    normalized = qm::Path::normalize(text);
    isRoot = qm::Path::isRoot(normalized);
    hasRoot = qm::Path::hasRoot(normalized);
    root = qm::Path::root(normalized);
    if (resolve) query();

    components = normalized.split('/', true);
    qm::StringVector rest = components.dup();
    if (rest.empty()) {
        // The root is the folder itself, as a bare drive is on systems that have drives.
        if (isRoot) {
            dir = root;
            if (!resolve) kind = Directory;
        }
        return;
    }

    if (kind != Directory) {
        file = rest.back();
        rest.pop_back();
    }
    if (file.contains('.') && !file.startsWith(".")) {
        const int64 dot = file.rfind('.');
        ext = file.substring(uint64(dot) + 1);
        file = file.left(uint64(dot));
    }
    if (!rest.empty()) dir = qm::Path::join(dir, rest.join("/"));
    if (normalized.startsWith("/")) dir = qm::String("/") + dir;
}

void Path::query() {
    canonical = qm::Path::canonical(normalized);
    os::posix::FileStatus status;
    os::clearCurrentError();
    statOK = os::posix::queryStatus(canonical, status);
    os::captureCurrentError("Path", !statOK);
    info = os::currentError();
    if (!statOK) return;

    mtime = uint64(status.mtime);
    ctime = uint64(status.ctime);
    atime = uint64(status.atime);
    if (status.isDirectory) {
        kind = Directory;
    } else {
        size = status.size;
        kind = File;
    }
}

}  // namespace impl

namespace {

const String& separators() {
    static const String* const instance = new String("/\\");
    return *instance;
}

// The pairwise step of join: one separator between the two texts, whatever either brings.
String joinPair(const String& first, const String& second) {
    const String a = Path::normalize(first.trim());
    const String b = Path::normalize(second.trim());
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return a.trimCharsEnd(separators()) + "/" + b.trimCharsStart(separators());
}

bool startsWithSeparator(const String& text) {
    return !text.isEmpty() && (text[0] == '/' || text[0] == '\\');
}

// Folds "." and ".." of an absolute path by its text alone; ".." above the root stays at the
// root, as the system itself treats it.
String collapseDots(const String& absolute) {
    StringVector kept;
    const StringVector parts = absolute.split('/', true);
    for (const String& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    return String("/") + kept.join("/");
}

}  // namespace

// ---- the handle ----

Path::Path() : Path(String(), true) {}

Path::Path(const String& text, bool resolve) : RefersTo(new impl::Path(text, resolve)) {}

const impl::Path& Path::data() const {
    return *static_cast<const impl::Path*>(m_impl);
}

String Path::normalized() const {
    return data().normalized;
}

String Path::canonical() const {
    return data().canonical;
}

String Path::root() const {
    return data().root;
}

String Path::server() const {
    return String();
}

String Path::share() const {
    return String();
}

StringVector Path::components() const {
    return data().components;
}

String Path::dir() const {
    return data().dir;
}

String Path::file(bool withExt) const {
    return withExt ? data().file + ext(true) : data().file;
}

String Path::ext(bool withDot) const {
    const String& e = data().ext;
    if (!withDot) return e;
    return e.isEmpty() ? String() : String(".") + e;
}

bool Path::hasExt(const String& e) const {
    const String wanted = e.trim();
    return wanted.compareNoCase(ext(wanted.startsWith("."))) == 0;
}

String Path::stripExt() const {
    return join(dir(), file(false));
}

bool Path::isUnc() const {
    return false;
}

bool Path::isRoot() const {
    return data().isRoot;
}

bool Path::hasRoot() const {
    return data().hasRoot;
}

bool Path::statOK() const {
    return data().statOK;
}

bool Path::isAbs() const {
    return data().text == data().canonical;
}

bool Path::isRel() const {
    return !isAbs();
}

bool Path::isDir() const {
    const impl::Path& d = data();
    if (d.resolve) return d.statOK && d.kind == impl::Path::Directory;
    return !d.dir.isEmpty() && d.file.isEmpty() && d.ext.isEmpty();
}

bool Path::isFile() const {
    const impl::Path& d = data();
    if (d.resolve) return d.statOK && d.kind == impl::Path::File;
    return !d.file.isEmpty() && !d.ext.isEmpty();
}

bool Path::exists() const {
    return statOK() && (isDir() || isFile());
}

bool Path::dirExists() const {
    const Path folder(dir(), true);
    return folder.data().statOK && folder.data().kind == impl::Path::Directory;
}

bool Path::isEmpty() const {
    return data().text.isEmpty();
}

uint64 Path::size() const {
    return data().size;
}

uint64 Path::mtime() const {
    return data().mtime;
}

uint64 Path::ctime() const {
    return data().ctime;
}

uint64 Path::atime() const {
    return data().atime;
}

os::ErrorInfo Path::info() const {
    return data().info;
}

String Path::toPosix() const {
    return data().normalized.replace('\\', '/');
}

String Path::toWin32() const {
    return data().normalized.replace('/', '\\');
}

// ---- on path texts ----

String Path::normalize(const String& text) {
    return text.trim().replace('\\', '/').replace("//", "/", true);
}

String Path::canonical(const String& text) {
    if (text.isEmpty()) return String();
    const String normal = normalize(text);
    if (normal.isEmpty()) return String();

    String absolute = normal;
    os::clearCurrentError();
    String current;
    const bool ok = normal.startsWith("/") || os::posix::currentDirectory(current);
    os::captureCurrentError("canonical", !ok);
    if (!ok) return String();
    if (!current.isEmpty()) absolute = current + "/" + normal;
    return collapseDots(absolute);
}

String Path::join(const StringVector& parts) {
    String accumulated;
    for (const String& part : parts)
        accumulated = accumulated.isEmpty() ? normalize(part) : joinPair(accumulated, part);
    return normalize(accumulated);
}

String Path::changeExt(const String& path, const String& ext) {
    const String dotted = ext.startsWith(".") ? ext : String(".") + ext;
    if (path.isEmpty()) return dotted;
    const Path parsed(path, false);
    return normalize(join(parsed.dir(), parsed.file(false) + dotted));
}

String Path::dir(const String& path, bool resolve) {
    return Path(path, resolve).dir();
}

String Path::file(const String& path, bool resolve, bool withExt) {
    return Path(path, resolve).file(withExt);
}

String Path::ext(const String& path, bool withDot) {
    return Path(path, false).ext(withDot);
}

String Path::stripExt(const String& path) {
    return Path(path, false).stripExt();
}

bool Path::isDir(const String& path, bool resolve) {
    return Path(path, resolve).isDir();
}

bool Path::isFile(const String& path, bool resolve) {
    return Path(path, resolve).isFile();
}

bool Path::exists(const String& path) {
    return Path(path, true).exists();
}

uint64 Path::size(const String& path) {
    return Path(path, true).size();
}

uint64 Path::mtime(const String& path) {
    return Path(path, true).mtime();
}

uint64 Path::ctime(const String& path) {
    return Path(path, true).ctime();
}

uint64 Path::atime(const String& path) {
    return Path(path, true).atime();
}

bool Path::isUnc(const String&) {
    return false;
}

bool Path::isRoot(const String& text) {
    return normalize(text) == "/";
}

bool Path::hasRoot(const String& text) {
    return startsWithSeparator(text.trim());
}

String Path::root(const String& text) {
    return hasRoot(text) ? String("/") : String();
}

bool Path::isRel(const String& text) {
    const String trimmed = text.trim();
    return !trimmed.isEmpty() && !startsWithSeparator(trimmed);
}

bool Path::isAbs(const String& text) {
    return !isRel(text);
}

String Path::quote(const String& text, bool) {
    String quoted = text.startsWith("\"") ? text : String("\"") + text;
    if (!text.endsWith("\"")) quoted += '"';
    return quoted;
}

String Path::unquote(const String& text) {
    return text.trimChars("'\"", "'\"");
}

}  // namespace qm
