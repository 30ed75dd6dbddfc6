#include "sdk/values/attr_info.h"

#include <cmath>
#include <mutex>
#include <type_traits>

#include "corelib/os/locale.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/values/real_to_integer.h"

namespace qm::vessa_sdk::impl {

namespace {

// Texts given for no particular language, or for "auto", are the English ones.
String storedLanguage(const String& lang) {
    // Made once: every label and help text of every definition passes through here.
    static const String english("en");
    return lang.isEmpty() || String::compareNoCase(lang.buf(), "auto") == 0 ? english : lang;
}

// Two reals closer than this name the same enum item.
constexpr double kEnumRealTolerance = 1e-12;

}  // namespace

// Pending lists are few and each is added once.
std::mutex& AttrInfo::pendingItemsLock() {
    static std::mutex* const lock = new std::mutex();
    return *lock;
}

AttrInfo::AttrInfo(AttrType kind) : m_defaultValue(kind), m_boundsKind(kind) {}

AttrInfo::~AttrInfo() {
    clearEnumItems();
    m_defaultValue.clear();
    if (m_bounds)
        for (Value* value :
             {&m_bounds->min, &m_bounds->max, &m_bounds->softMin, &m_bounds->softMax})
            value->clear();
}

AttrInfo::Bounds& AttrInfo::bounds() {
    if (!m_bounds) {
        const Value empty(m_boundsKind);
        m_bounds.reset(new Bounds{empty, empty, empty, empty});
    }
    return *m_bounds;
}

const Value& AttrInfo::readable(Value Bounds::*bound) const {
    // Empty values hold no data, so one shared table of them serves every description.
    static const auto* const empty = [] {
        auto* table = new Value[kAttrTypeCount];
        for (int32 kind = 0; kind < kAttrTypeCount; ++kind) table[kind] = Value(AttrType(kind));
        return table;
    }();
    return m_bounds ? (*m_bounds).*bound : empty[m_boundsKind];
}

AttrType AttrInfo::arrayType() const {
    if (m_defaultValue.type() != AttrType_Array) return AttrType_Null;
    return AttrType(m_defaultValue.payload[Value::kElementTypeWord]);
}

DataType AttrInfo::bufferType() const {
    if (m_defaultValue.type() != AttrType_Buffer) return DataType::Null;
    return DataType(m_defaultValue.payload[Value::kElementTypeWord]);
}

bool AttrInfo::accepts(const String& nodeType) const {
    return m_accepted.empty() || m_accepted.contains(nodeType, true);
}

bool AttrInfo::accepts(interfaces::INode* node) const {
    if (m_accepted.empty()) return true;
    if (!node) return false;
    for (const String& nodeType : m_accepted)
        if (node->isTypeOf(nodeType)) return true;
    return false;
}

bool AttrInfo::setAccepted(const StringVector& nodeTypes) {
    m_accepted = nodeTypes.dup();
    return true;
}

String AttrInfo::label(const String& lang) const {
    return os::localizedItem(m_labels, lang);
}

bool AttrInfo::setLabel(const String& text, const String& lang) {
    m_labels.set(storedLanguage(lang), text);
    return true;
}

String AttrInfo::help(const String& lang) const {
    return os::localizedItem(m_helps, lang);
}

bool AttrInfo::setHelp(const String& text, const String& lang) {
    m_helps.set(storedLanguage(lang), text);
    return true;
}

bool AttrInfo::setPrecision(uint64 precision) {
    m_precision = precision;
    return true;
}

bool AttrInfo::setStep(double step) {
    m_step = step;
    return true;
}

bool AttrInfo::setRealtime(bool realtime) {
    m_realtime = realtime;
    return true;
}

bool AttrInfo::setUnits(const String& units) {
    m_units = units;
    return true;
}

// ---- enum items ----

const ds::Vector<EnumItem*>& AttrInfo::enumItems() const {
    if (!m_pendingItems.load(std::memory_order_acquire)) return m_enumItems;
    std::lock_guard lock(pendingItemsLock());
    if (const EnumItemsFn list = m_pendingItems.load(std::memory_order_relaxed)) {
        // Adding the pending items is part of reading them, which a const description allows.
        const_cast<AttrInfo*>(this)->appendItems(list);
        m_pendingItems.store(nullptr, std::memory_order_release);
    }
    return m_enumItems;
}

interfaces::IEnumItem* AttrInfo::enumItem(uint64 index) const {
    const ds::Vector<EnumItem*>& items = enumItems();
    return index < items.size() ? items[index] : nullptr;
}

interfaces::IEnumItem* AttrInfo::findEnumItem(int64 value) const {
    for (EnumItem* item : enumItems())
        if (item->intValue() == value) return item;
    return nullptr;
}

interfaces::IEnumItem* AttrInfo::findEnumItem(double value) const {
    // Written as "not apart" so that a NaN, which compares false with everything, matches.
    for (EnumItem* item : enumItems())
        if (!(std::abs(value - item->realValue()) >= kEnumRealTolerance)) return item;
    return nullptr;
}

interfaces::IEnumItem* AttrInfo::findEnumItem(const String& value) const {
    for (EnumItem* item : enumItems())
        if (item->strValue().compareNoCase(value) == 0) return item;
    return nullptr;
}

interfaces::IEnumItem* AttrInfo::addEnumItem(int64 value, const String& label, const String& help,
                                             const String& lang) {
    return addEnumItem(value, double(value), String(value), label, help, lang);
}

interfaces::IEnumItem* AttrInfo::addEnumItem(double value, const String& label, const String& help,
                                             const String& lang) {
    // Truncated, through the one conversion that gives NaN and huge values a defined result.
    return addEnumItem(realToInt(std::trunc(value)), value, String(value), label, help, lang);
}

interfaces::IEnumItem* AttrInfo::addEnumItem(const String& value, const String& label,
                                             const String& help, const String& lang) {
    const int64 index = int64(enumItems().size());
    return addEnumItem(index, double(index), value, label, help, lang);
}

EnumItem* AttrInfo::addEnumItem(int64 intValue, double realValue, const String& strValue,
                                const String& label, const String& help, const String& lang) {
    enumItems();
    return appendItem(intValue, realValue, strValue, label, help, lang);
}

EnumItem* AttrInfo::appendItem(int64 intValue, double realValue, const String& strValue,
                               const String& label, const String& help, const String& lang) {
    auto* item = new EnumItem(int64(m_enumItems.size()), intValue, realValue, strValue);
    const String language = storedLanguage(lang);
    item->labels().set(language, label.isEmpty() ? strValue : label);
    if (!help.isEmpty()) item->helps().set(language, help);
    m_enumItems.push_back(item);
    return item;
}

void AttrInfo::clearEnumItems() {
    m_pendingItems.store(nullptr, std::memory_order_release);
    for (EnumItem* item : m_enumItems) item->decRef();
    m_enumItems.clear();
}

void AttrInfo::addEnumItems(EnumItemsFn list) {
    enumItems();
    appendItems(list);
}

void AttrInfo::appendItems(EnumItemsFn list) {
    StringVector texts;
    list(&texts);
    for (const String& text : texts) {
        const int64 index = int64(m_enumItems.size());
        appendItem(index, double(index), text, String(), String(), "auto");
    }
}

void AttrInfo::addEnumItemsOnFirstUse(EnumItemsFn list) {
    enumItems();
    m_pendingItems.store(list, std::memory_order_release);
}

// ---- typed reads and writes ----

template <class T>
bool AttrInfo::writeTyped(Value& target, AttrType kind, T value, bool (Value::*set)(T)) {
    // A node or buffer handed to a description would need an owner it does not have.
    if constexpr (std::is_same_v<T, interfaces::INode*> || std::is_same_v<T, BufRef>) {
        return false;
    } else {
        Value source(kind);
        (source.*set)(value);
        Value converted = target;
        if (!source.convertTo(converted, nullptr)) {
            source.clear();
            return false;
        }
        // The converted value may hold the source's text or matrix; the target's own is
        // released, and so is a source the conversion copied rather than took over.
        if (converted.tag != source.tag) source.clear();
        target.clear();
        target = converted;
        return true;
    }
}

// The blocks by name: the default is a member, the bounds lie in their own record.
#define VESSA_SDK_ATTR_INFO_STORED_default m_defaultValue
#define VESSA_SDK_ATTR_INFO_STORED_min &Bounds::min
#define VESSA_SDK_ATTR_INFO_STORED_max &Bounds::max
#define VESSA_SDK_ATTR_INFO_STORED_softMin &Bounds::softMin
#define VESSA_SDK_ATTR_INFO_STORED_softMax &Bounds::softMax
#define VESSA_SDK_ATTR_INFO_READ(block, Block, Word, Type)                  \
    bool AttrInfo::block##As##Word(Type& out) const {                       \
        return readable(VESSA_SDK_ATTR_INFO_STORED_##block).get##Word(out); \
    }
#define VESSA_SDK_ATTR_INFO_WRITE(block, Block, Word, Type)                           \
    bool AttrInfo::set##Block##Word(Type value) {                                     \
        return writeTyped(block##Value(), AttrType_##Word, value, &Value::set##Word); \
    }
VESSA_SDK_ATTR_INFO_BLOCKS
#undef VESSA_SDK_ATTR_INFO_READ
#undef VESSA_SDK_ATTR_INFO_WRITE
#undef VESSA_SDK_ATTR_INFO_STORED_default
#undef VESSA_SDK_ATTR_INFO_STORED_min
#undef VESSA_SDK_ATTR_INFO_STORED_max
#undef VESSA_SDK_ATTR_INFO_STORED_softMin
#undef VESSA_SDK_ATTR_INFO_STORED_softMax

}  // namespace qm::vessa_sdk::impl
