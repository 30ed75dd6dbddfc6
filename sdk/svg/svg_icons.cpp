#include "sdk/svg/svg_icons.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "corelib/hash_map.h"
#include "corelib/icons.h"
#include "corelib/log.h"

namespace qm::vessa_sdk::impl {

namespace {

using IconTable = ds::HashMap<String, EmbeddedFile>;

// The SDK icon table as registered, the set it points into, and whether it was registered.
struct RegisteredTable {
    std::mutex lock;
    SvgIconSet set;
    IconTable table;
    bool filled = false;
    bool built = false;

    // The registered set's entries, put in the table on the first listing rather than while the
    // library loads, which every process would pay for; the caller holds the lock.
    const IconTable& entries() {
        if (filled && !built) {
            for (const EmbeddedFile& file : set.files)
                if (file.name) table.set(entryName(file), file);
            built = true;
        }
        return table;
    }

    // A file's entry name: "areaLight.svg" is entered as "areaLight_svg".
    static String entryName(const EmbeddedFile& file) {
        return String(file.name).removeLast(".svg", true) + "_svg";
    }
};

RegisteredTable& registered() {
    static RegisteredTable instance;
    return instance;
}

// A name in lower case without a trailing "_svg": the form in which the spellings of one name
// agree.
String plainName(const String& name) {
    const String lower = name.toLower(true);
    return lower.endsWith("_svg") ? lower.removeLast("_svg") : lower;
}

// The core library's icon names, in its order and by their plain form.
struct CoreNames {
    StringVector list;
    ds::HashMap<String, String> byPlainName;
};

const CoreNames& coreNames() {
    static const CoreNames names = [] {
        CoreNames built{icons::svgIconNames(), {}};
        for (const String& name : built.list) built.byPlainName.set(plainName(name), name);
        return built;
    }();
    return names;
}

// An SDK entry that a core icon of its name shadows: it is never found nor listed.
bool takenByCore(const String& entryName) {
    return coreNames().byPlainName.find(plainName(entryName)) != nullptr;
}

// The entries the core icons leave, keyed by lower-case entry name, and the accessor of the
// set's bytes; built on first lookup straight from the set's files (the table of entries is made
// for listings only); of names differing only in case the later file wins.
struct LowerCaseIndex {
    const ds::Vector<unsigned char>& (*bytes)() = nullptr;
    IconTable table;
};

const LowerCaseIndex& lowerCaseIndex() {
    static std::mutex lock;
    static LowerCaseIndex* index = nullptr;
    const std::lock_guard guard(lock);
    if (!index) {
        static LowerCaseIndex built;
        RegisteredTable& source = registered();
        const std::lock_guard sourceGuard(source.lock);
        built.bytes = source.set.bytes;
        if (source.filled) {
            for (const EmbeddedFile& file : source.set.files) {
                if (!file.name) continue;
                const String name = RegisteredTable::entryName(file);
                if (!takenByCore(name)) built.table.set(name.toLower(true), file);
            }
        }
        index = &built;
    }
    return *index;
}

// The table key of an icon name: a C identifier, lower case, ending in "_svg".
String tableKey(const String& name) {
    String key = name.toSimpleCID("unnamed").toLower(true);
    if (!key.endsWith("_svg", true)) key = key + "_svg";
    return key;
}

// The icon's text, cut from the set's bytes (inflated once per process) and converted at most
// once per process.
String cachedText(const String& key, const LowerCaseIndex& index, const EmbeddedFile& file) {
    static std::mutex lock;
    static ds::HashMap<String, String> cache;
    const std::lock_guard guard(lock);
    if (const auto* entry = cache.find(key)) return entry->value;
    String text;
    if (index.bytes) {
        const ds::Vector<unsigned char>& bytes = index.bytes();
        if (file.size > 0 && file.offset + file.size <= bytes.size()) {
            // Cut after the byte-order mark (as removeUtf8Bom would) without a first copy.
            const auto* start = reinterpret_cast<const char*>(bytes.data() + file.offset);
            const std::string_view whole(start, file.size);
            const uint64 mark =
                std::min<uint64>(whole.find_first_not_of("\xEF\xBB\xBF"), file.size);
            // A length of 0 would make String measure up to a zero byte.
            if (mark < file.size) text = String(start + mark, file.size - mark);
        }
    }
    cache.set(key, text);
    return text;
}

}  // namespace

bool registerSvgIcons(const SvgIconSet& set) {
    RegisteredTable& target = registered();
    const std::lock_guard guard(target.lock);
    if (target.filled) {
        logError("The SVG icon table is already registered.");
        return false;
    }
    target.set = set;
    target.filled = true;
    return true;
}

String findSvg(const String& name) {
    if (const auto* core = coreNames().byPlainName.find(plainName(name)))
        return icons::svgIcon(core->value);
    const String key = tableKey(name);
    const LowerCaseIndex& index = lowerCaseIndex();
    const auto* entry = index.table.find(key);
    if (!entry) return String();
    return cachedText(key, index, entry->value);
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
            source.entries().forEach([&](const IconTable::Entry& entry) {
                if (!takenByCore(entry.key)) sdkNames.push_back(entry.key.removeLast("_svg", true));
            });
        }
        sdkNames.sort();
        for (const String& coreName : coreNames().list) sdkNames.push_back(coreName);
        names = sdkNames;
    }
    return names.dup();
}

}  // namespace qm::vessa_sdk::impl
