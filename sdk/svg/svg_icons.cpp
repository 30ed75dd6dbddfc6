#include "sdk/svg/svg_icons.h"

#include <mutex>

#include "corelib/hash_map.h"
#include "corelib/icons.h"
#include "corelib/log.h"

namespace qm::vessa_sdk::impl {

namespace {

using IconTable = ds::HashMap<String, SvgAccessor>;

// The SDK icon table as registered, and whether it was.
struct RegisteredTable {
    std::mutex lock;
    IconTable table;
    bool filled = false;
};

RegisteredTable& registered() {
    static RegisteredTable instance;
    return instance;
}

// The table keyed by lower-case entry name, built on first lookup; for names differing only in
// case the later one in bucket order wins.
const IconTable& lowerCaseIndex() {
    static std::mutex lock;
    static IconTable* index = nullptr;
    const std::lock_guard guard(lock);
    if (!index) {
        static IconTable built;
        RegisteredTable& source = registered();
        const std::lock_guard sourceGuard(source.lock);
        source.table.forEach(
            [](const IconTable::Entry& entry) { built.set(entry.key.toLower(true), entry.value); });
        index = &built;
    }
    return *index;
}

const StringVector& coreNames() {
    static const StringVector names = icons::svgIconNames();
    return names;
}

// The table key of an icon name: a C identifier, lower case, ending in "_svg".
String tableKey(const String& name) {
    String key = name.toSimpleCID("unnamed").toLower(true);
    if (!key.endsWith("_svg", true)) key = key + "_svg";
    return key;
}

// The icon's text, inflated and converted at most once per process.
String cachedText(const String& key, SvgAccessor accessor) {
    static std::mutex lock;
    static ds::HashMap<String, String> cache;
    const std::lock_guard guard(lock);
    if (const auto* entry = cache.find(key)) return entry->value;
    String text;
    if (accessor) {
        const ds::Vector<unsigned char>& bytes = accessor();
        if (!bytes.empty())
            text =
                String(reinterpret_cast<const char*>(bytes.data()), bytes.size()).removeUtf8Bom();
    }
    cache.set(key, text);
    return text;
}

}  // namespace

bool registerSvgIcons(std::span<const SvgIconEntry> entries) {
    RegisteredTable& target = registered();
    const std::lock_guard guard(target.lock);
    if (target.filled) {
        logError("The SVG icon table is already registered.");
        return false;
    }
    for (const SvgIconEntry& entry : entries)
        if (entry.name) target.table.set(String(entry.name), entry.accessor);
    target.filled = true;
    return true;
}

String findSvg(const String& name) {
    if (coreNames().contains(name)) return icons::svgIcon(name);
    const String key = tableKey(name);
    const auto* entry = lowerCaseIndex().find(key);
    if (!entry) return String();
    return cachedText(key, entry->value);
}

StringVector svgIconNames() {
    static std::mutex lock;
    static StringVector names;
    const std::lock_guard guard(lock);
    if (names.empty()) {
        StringVector sdkNames;
        {
            RegisteredTable& source = registered();
            const std::lock_guard sourceGuard(source.lock);
            sdkNames = StringVector(source.table.keys());
        }
        StringVector stripped;
        for (const String& entryName : sdkNames)
            stripped.push_back(entryName.removeLast("_svg", true));
        stripped.sort();
        for (const String& coreName : coreNames()) stripped.push_back(coreName);
        names = stripped;
    }
    return names.dup();
}

}  // namespace qm::vessa_sdk::impl
