#pragma once

#include "corelib/hash_map.h"
#include "corelib/os/module.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/entry_points.h"
#include "sdk/api/interfaces/i_lib_info.h"
#include "sdk/model/node_entry_points.h"

namespace qm::vessa_sdk::impl {

// The path under which the scene loads the built-in set; it names no file.
inline constexpr const char* kBuiltInLibPath = "vessa_nodes.vnf";

// A library's "libInfo" texts, trimmed, as its record reads them.
struct LibRecord {
    String name;
    String author;
    String description;
    String url;
    String prefix;
    String version;
    String sdkVersion;
    String svgIcon;
};

// One node library: the built-in set, a node-definition file (".vnf") or a node-library module
// (".vnl"). Loading finds and opens the file, takes the definition text, reads and checks its
// "libInfo" record and runs the module's libInit once per path and process; the table of entry
// points is filled type by type for the definitions parsed from the text. Born with one
// reference, owned by its creator. Users serialise load, binding and unload against readers.
class LibInfo : public RefCounted, public interfaces::ILibInfo {
public:
    LibInfo();
    LibInfo(const LibInfo&) = delete;
    LibInfo& operator=(const LibInfo&) = delete;

    void incRef() override { RefCounted::incRef(); }
    void decRef() override { RefCounted::decRef(); }

    // ---- ILibInfo ----
    bool load(const String& path) override { return load(path, String()); }
    bool ok() const override { return m_ok; }
    String status() const override { return m_status; }
    String summary(interfaces::IScene* scene) const override;
    String name() const override { return m_record.name; }
    String author() const override { return m_record.author; }
    String description() const override { return m_record.description; }
    String url() const override { return m_record.url; }
    String prefix() const override { return isBuiltIn() ? String() : m_record.prefix; }
    String version() const override { return m_record.version; }
    String sdkVersion() const override { return m_record.sdkVersion; }
    String id() const override;
    String file() const override;
    String libPath() const override { return m_libPath; }
    String libHash() const override;
    String vnfText() const override { return isBuiltIn() ? String() : m_text; }
    String svgIcon() const override { return m_record.svgIcon; }
    interfaces::ISvg* renderSvg(int xres, int yres, uint32 background, bool bgr) const override;

    // ---- Loading (lib_info_load.cpp) ----
    // Loads the library at `path` with its definition text; an empty text is taken from the
    // module's vnfText export or from the definition file. Failures are reported through
    // status() and a false result; nothing is logged but a libInit without libFree.
    bool load(const String& path, const String& text);
    // Loads the built-in set from the embedded definitions: the record is read from their
    // image, and the text is not inflated for it (text() stays empty).
    bool loadBuiltIn();
    // Drops what the last load set, runs libFree when this was the last load of the path and
    // closes the module; the result is what closing the module gave (false without a module).
    bool unload();
    // The definition text as loaded, also for the built-in set when it was given one; empty for
    // the embedded set that loadBuiltIn loads.
    const String& text() const { return m_text; }
    bool isBuiltIn() const { return m_libPath == kBuiltInLibPath; }
    // The texts its record read, the built-in set's prefix included.
    const LibRecord& record() const { return m_record; }
    os::ModuleHandle module() const { return m_module; }

    // ---- Entry points (lib_info_symbols.cpp) ----
    // An export of the library's module itself; null without a module, and for a name that only
    // a module it depends on defines (the last-error record then says so).
    void* findSymbol(const String& symbol) const;
    // Fills the table entry of `type` from the module's exports; false for a definition file.
    bool bindNodeEntryPoints(const String& type);
    NodeInitFn findNodeInit(const String& type) const { return entryPoints(type).init; }
    NodePrepFn findNodePrep(const String& type) const { return entryPoints(type).prep; }
    NodeEvalFn findNodeEval(const String& type) const { return entryPoints(type).eval; }
    NodeModifyFn findNodeModify(const String& type) const { return entryPoints(type).modify; }
    NodeChangedFn findNodeChanged(const String& type) const { return entryPoints(type).changed; }
    NodeFreeFn findNodeFree(const String& type) const { return entryPoints(type).free; }

private:
    using LibFn = int (*)();

    ~LibInfo() override;

    // The names joined by ", " of the scene's definitions of this library, leaving out abstract
    // and internal types; empty without a scene.
    String listedTypes(interfaces::IScene* scene) const;
    // The table entry of `type`, all null when it has none.
    NodeEntryPoints entryPoints(const String& type) const;
    // Both loads; `embedded` marks the built-in set's embedded text, which is not held.
    bool load(const String& path, const String& text, bool embedded);
    // Steps of load: each returns false after setting the status.
    bool openLibrary(const String& path);
    bool takeText();
    bool readLibInfo();
    bool checkLibInfo();
    bool initModule();

    bool m_ok = false;
    String m_status;
    LibRecord m_record;
    String m_libPath;
    String m_libHash;
    String m_text;
    bool m_embeddedText = false;
    os::ModuleHandle m_module = nullptr;
    LibFn m_libInit = nullptr;
    LibFn m_libFree = nullptr;
    // Whether this load raised its path's libInit count, which its unload then lowers.
    bool m_counted = false;
    ds::HashMap<String, NodeEntryPoints> m_entryPoints;
};

}  // namespace qm::vessa_sdk::impl
