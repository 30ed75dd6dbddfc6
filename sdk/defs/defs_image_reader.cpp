#include <string_view>

#include "corelib/data_type.h"
#include "corelib/hash_map.h"
#include "corelib/log.h"
#include "corelib/os/last_error.h"
#include "corelib/string_impl.h"
#include "sdk/defs/defs_image.h"
#include "sdk/defs/defs_image_access.h"
#include "sdk/defs/defs_image_format.h"
#include "sdk/defs/vnf_parser.h"

// Reads the definition image (defs_image_format.h) in one pass. The image is embedded data, but
// a damaged build must not crash: every count, length, kind and index is checked against what
// is left (or what has been read) before anything is made of it, and what was made before a
// failure is released.
namespace qm::vessa_sdk::impl {

namespace {

using namespace defs_image;
using Access = DefsImageAccess;

class ImageReader {
public:
    ImageReader(std::span<const unsigned char> image, const DefsImageSource& source)
        : m_begin(image.data()),
          m_at(image.data()),
          m_end(image.data() + image.size()),
          m_source(source) {}

    ~ImageReader() {
        for (AttrInfo* info : m_infos) info->decRef();
        for (Layout* root : m_layouts) root->decRef();
    }

    const String& error() const { return m_error; }

    bool header(LibRecord& record) {
        if (left() < sizeof kMagic || std::memcmp(m_at, kMagic, sizeof kMagic) != 0)
            return fail("no image (another magic)");
        m_at += sizeof kMagic;
        uint64 version = 0, size = 0, digest = 0;
        if (!number(version) || !number(size) || !number(digest)) return false;
        if (version != kVersion)
            return fail(String::format("version %llu", (unsigned long long)version));
        if (size != m_source.size || digest != m_source.digest)
            return fail("made from another text");
        return strings() && this->record(record);
    }

    bool definitions(SceneReactions* scene, os::ModuleHandle module, std::vector<Node*>& made) {
        if (!descriptions(module) || !layouts()) return false;
        uint64 count = 0;
        if (!countOf(count, 1)) return false;
        made.reserve(count);
        for (uint64 i = 0; i < count; ++i)
            if (!definition(scene, made)) return false;
        if (m_at != m_end) return fail("bytes after the last definition");
        return true;
    }

private:
    uint64 left() const { return uint64(m_end - m_at); }

    bool fail(const String& what) {
        if (m_error.isEmpty())
            m_error =
                String::format("%s at byte %llu", what.buf(), (unsigned long long)(m_at - m_begin));
        return false;
    }

    bool number(uint64& out) {
        out = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_at == m_end) return fail("cut short");
            const unsigned char byte = *m_at++;
            out |= uint64(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return true;
        }
        return fail("a number of more than ten bytes");
    }

    bool signedNumber(int64& out) {
        uint64 folded = 0;
        if (!number(folded)) return false;
        out = int64(folded >> 1) ^ -int64(folded & 1);
        return true;
    }

    // A count of entries, each of at least `bytesEach` bytes, that the bytes left can hold.
    bool countOf(uint64& out, uint64 bytesEach) {
        if (!number(out)) return false;
        if (out > left() / bytesEach) return fail("a count beyond the bytes left");
        return true;
    }

    bool byte(unsigned& out, unsigned limit) {
        if (m_at == m_end) return fail("cut short");
        out = *m_at++;
        if (out > limit) return fail("a flag out of range");
        return true;
    }

    bool flag(bool& out) {
        unsigned value = 0;
        if (!byte(value, 1)) return false;
        out = value != 0;
        return true;
    }

    bool word(uint64& out) {
        if (left() < 8) return fail("cut short");
        out = 0;
        for (int i = 0; i < 8; ++i) out |= uint64(m_at[i]) << (8 * i);
        m_at += 8;
        return true;
    }

    bool real(double& out) {
        uint64 bits = 0;
        if (!word(bits)) return false;
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }

    // A code below `limit`.
    bool code(uint64& out, uint64 limit) {
        if (!number(out)) return false;
        if (out >= limit) return fail("a kind out of range");
        return true;
    }

    bool strings() {
        uint64 count = 0;
        if (!countOf(count, 1)) return false;
        if (count == 0) return fail("no empty text");
        m_raw.reserve(count);
        for (uint64 i = 0; i < count; ++i) {
            uint64 length = 0;
            if (!number(length)) return false;
            if (length > left()) return fail("a text beyond the bytes left");
            if (i == 0 && length != 0) return fail("no empty text");
            m_raw.emplace_back(reinterpret_cast<const char*>(m_at), length);
            m_at += length;
        }
        m_made.resize(m_raw.size());
        return true;
    }

    // Each text made once, when first asked for: a text held in many places is one String. A
    // record of its own, not the process's lifelong one of the same bytes: a set read for a store
    // of its own is counted and freed with it.
    bool text(String& out) {
        uint64 index = 0;
        if (!number(index)) return false;
        if (index >= m_raw.size()) return fail("a text index out of range");
        if (index != 0 && m_made[index].isEmpty())
            m_made[index] = qm::impl::String::handle(qm::impl::String::createOwn(
                m_raw[index].data(),
                qm::impl::boundedLength(m_raw[index].data(), m_raw[index].size())));
        out = m_made[index];
        return true;
    }

    bool record(LibRecord& record) {
        for (String* field : {&record.name, &record.author, &record.description, &record.url,
                              &record.prefix, &record.version, &record.sdkVersion, &record.svgIcon})
            if (!text(*field)) return false;
        return true;
    }

    bool texts(TextsByLanguage& out) {
        uint64 count = 0;
        if (!countOf(count, 2)) return false;
        for (uint64 i = 0; i < count; ++i) {
            String language, text;
            if (!this->text(language) || !this->text(text)) return false;
            out.set(language, text);
        }
        return true;
    }

    bool names(StringVector& out) {
        uint64 count = 0;
        if (!countOf(count, 1)) return false;
        for (uint64 i = 0; i < count; ++i) {
            String name;
            if (!text(name)) return false;
            out.push_back(name);
        }
        return true;
    }

    // A value's kind and plain words; an Array's element kind and a Buffer's data type checked.
    bool valueHead(Value& out) {
        uint64 kind = 0;
        unsigned mask = 0;
        if (!code(kind, kAttrTypeCount) || !byte(mask, (1u << Value::kWordCount) - 1)) return false;
        out = Value(AttrType(kind));
        if ((mask & 1u) && pointerWordIsData(out.tag)) return fail("a pointer written as a word");
        for (int i = 0; i < Value::kWordCount; ++i)
            if ((mask & (1u << i)) && !word(out.payload[i])) return false;
        const uint64 element = out.payload[Value::kElementTypeWord];
        if (out.tag == AttrType_Array && element >= uint64(kAttrTypeCount))
            return fail("an element kind out of range");
        if (out.tag == AttrType_Buffer && element >= uint64(kDataTypeCount))
            return fail("a buffer data type out of range");
        return true;
    }

    // What a matrix's or a text's pointer word holds.
    bool valueData(Value& out) {
        if (out.holdsMatrix()) {
            bool block = false;
            if (!flag(block)) return false;
            for (int i = 0; block && i < out.matrixSize(); ++i) {
                double component = 0;
                if (!real(component)) return false;
                if (!out.setComponent(i, component)) return fail("no memory for a matrix");
            }
        } else if (out.tag == AttrType_String) {
            String text;
            if (!this->text(text)) return false;
            if (!text.isEmpty() && !out.setString(text)) return fail("no memory for a text");
        }
        return true;
    }

    // A description's value, which holds no elements; on a failure it holds nothing either (a
    // matrix cut short has taken its block already).
    bool value(Value& out) {
        if (!valueHead(out)) return false;
        if ((out.tag == AttrType_Array || out.tag == AttrType_Object) &&
            (out.payload[Value::kCountWord] || out.payload[Value::kByteSizeWord]))
            return fail("a description's list with elements");
        if (valueData(out)) return true;
        out.clear();
        return false;
    }

    bool infoReference(interfaces::IAttrInfo*& out) {
        uint64 reference = 0;
        if (!number(reference)) return false;
        out = nullptr;
        if (reference == kNoInfo) return true;
        if (reference < kFirstTableInfo) {
            out = AttrInfo::blank(AttrType(reference - kFirstBlankInfo));
            return true;
        }
        if (reference - kFirstTableInfo >= m_infos.size())
            return fail("a description index out of range");
        out = m_infos[reference - kFirstTableInfo];
        return true;
    }

    bool enumItems(AttrInfo& info) {
        uint64 count = 0;
        if (!countOf(count, 12)) return false;
        for (uint64 i = 0; i < count; ++i) {
            int64 index = 0, intValue = 0;
            double realValue = 0;
            String strValue;
            if (!signedNumber(index) || !signedNumber(intValue) || !real(realValue) ||
                !text(strValue))
                return false;
            auto* item = new EnumItem(index, intValue, realValue, strValue);
            Access::appendItem(info, item);
            if (!texts(item->labels()) || !texts(item->helps())) return false;
        }
        return true;
    }

    bool description(os::ModuleHandle module) {
        uint64 kind = 0;
        if (!code(kind, kAttrTypeCount)) return false;
        auto* info = new AttrInfo(AttrType(kind));
        info->incRef();
        m_infos.push_back(info);
        Value defaultValue;
        if (!value(defaultValue)) return false;
        info->defaultValue() = defaultValue;
        bool bounded = false;
        if (!flag(bounded)) return false;
        if (bounded) {
            Value bounds[4];
            for (int i = 0; i < 4; ++i) {
                if (value(bounds[i])) continue;
                for (int j = 0; j < i; ++j) bounds[j].clear();
                return false;
            }
            Access::setBounds(*info, bounds);
        }
        uint64 precision = 0;
        double step = 0;
        bool realtime = false;
        String units, function;
        if (!number(precision) || !real(step) || !flag(realtime) || !text(units) ||
            !names(Access::acceptedToSet(*info)) || !texts(Access::labelsToSet(*info)) ||
            !texts(Access::helpsToSet(*info)) || !enumItems(*info) || !text(function))
            return false;
        info->setPrecision(precision);
        info->setStep(step);
        info->setRealtime(realtime);
        info->setUnits(units);
        if (!function.isEmpty()) addFunctionItems(*info, function, module);
        return true;
    }

    // Found as the parser finds it, an export of the library's own module, read on first use.
    // Without it the description gets no list, which is no error: a program built from the
    // library's objects that exports nothing parses the text the same way.
    void addFunctionItems(AttrInfo& info, const String& function, os::ModuleHandle module) {
        if (void* list = os::qmOwnSym(function, module)) {
            info.addEnumItemsOnFirstUse(reinterpret_cast<AttrInfo::EnumItemsFn>(list));
            return;
        }
        const String reason = os::currentErrorMessage();
        if (m_missingFunctions.find(function) || !impl_vessaCoreNodesLinked()) return;
        m_missingFunctions.set(function, true);
        logWarning("no '%s' function found in the nodelib, cannot define its enum values [err: %s]",
                   function.buf(), reason.buf());
    }

    bool descriptions(os::ModuleHandle module) {
        uint64 count = 0;
        if (!countOf(count, 16)) return false;
        m_infos.reserve(count);
        for (uint64 i = 0; i < count; ++i)
            if (!description(module)) return false;
        return true;
    }

    // An entry and its children; `made` holds one reference from the start, so that a failure
    // below releases what was built.
    bool layout(int depth, Layout*& made) {
        if (depth > kMaxDepth) return fail("layout nested too deep");
        uint64 type = 0, attrType = 0, arrayType = 0, children = 0;
        String name, path;
        TextsByLanguage labels;
        bool expand = false;
        if (!code(type, LayoutType_Separator + 1) || !text(name) || !text(path) || !texts(labels) ||
            !flag(expand) || !code(attrType, kAttrTypeCount) || !code(arrayType, kAttrTypeCount) ||
            !countOf(children, 8))
            return false;
        made = Access::makeLayout(LayoutType(type), name, path, std::move(labels), expand,
                                  AttrType(attrType), AttrType(arrayType));
        made->incRef();
        for (uint64 i = 0; i < children; ++i) {
            Layout* child = nullptr;
            if (!layout(depth + 1, child)) {
                if (child) child->decRef();
                return false;
            }
            Access::appendChild(*made, child);
        }
        return true;
    }

    bool layouts() {
        uint64 count = 0;
        if (!countOf(count, 8)) return false;
        m_layouts.reserve(count);
        for (uint64 i = 0; i < count; ++i) {
            Layout* root = nullptr;
            const bool read = layout(0, root);
            if (root) m_layouts.push_back(root);
            if (!read) return false;
        }
        return true;
    }

    // An input, attached to its parent or node as soon as it is made (which then releases it
    // whatever follows), and its elements or members.
    bool input(Node* node, Input* parent, int depth) {
        if (depth > kMaxDepth) return fail("inputs nested too deep");
        String name;
        interfaces::IAttrInfo* info = nullptr;
        Value value;
        if (!text(name) || !infoReference(info) || !valueHead(value)) return false;
        const bool listed = value.tag == AttrType_Array || value.tag == AttrType_Object;
        const uint64 count = listed ? value.payload[Value::kCountWord] : 0;
        const uint64 byteSize = listed ? value.payload[Value::kByteSizeWord] : 0;
        if (count > left() / 4) return fail("an element count beyond the bytes left");
        if (listed) value.payload[Value::kCountWord] = value.payload[Value::kByteSizeWord] = 0;
        const auto elementType =
            AttrType(value.tag == AttrType_Array ? value.payload[Value::kElementTypeWord] : 0);
        auto* made = new Input(node, parent, name, value.tag, elementType);
        if (parent) {
            if (!parent->appendChild(made)) {
                made->decRef();
                return fail("no memory for an element");
            }
        } else {
            Access::appendInput(*node, made);
        }
        made->setAttrInfo(info);
        if (!valueData(value)) {
            value.clear();
            return false;
        }
        Access::setValue(*made, value);
        for (uint64 i = 0; i < count; ++i)
            if (!input(node, made, depth + 1)) return false;
        if (listed && Access::value(*made).payload[Value::kByteSizeWord] != byteSize)
            return fail("an element list of another size");
        return true;
    }

    bool outputs(Node& node) {
        uint64 count = 0;
        if (!countOf(count, 4)) return false;
        for (uint64 i = 0; i < count; ++i) {
            String name;
            uint64 type = 0, dataType = 0;
            interfaces::IAttrInfo* info = nullptr;
            if (!text(name) || !code(type, kAttrTypeCount) || !code(dataType, kDataTypeCount) ||
                !infoReference(info))
                return false;
            Output* output = Access::makeOutput(&node, name, AttrType(type), DataType(dataType));
            output->setAttrInfo(info);
            Access::appendOutput(node, output);
        }
        return true;
    }

    bool definition(SceneReactions* scene, std::vector<Node*>& made) {
        String type, name;
        StringVector bases;
        unsigned flags = 0;
        if (!text(type) || !text(name) || !names(bases) || !byte(flags, kAllDefinitionFlags))
            return false;
        auto* definition = new Node(scene, type, name);
        made.push_back(definition);
        definition->setBases(bases);
        definition->setAbstract((flags & kAbstract) != 0);
        definition->setInternal((flags & kInternal) != 0);
        Access::setDirty(*definition, (flags & kDirty) != 0);
        if (flags & kHasTexts) {
            TextsByLanguage labels, helps;
            String icon;
            if (!texts(labels) || !texts(helps) || !text(icon)) return false;
            Access::setTexts(*definition, std::move(labels), std::move(helps), icon);
        }
        uint64 layout = 0, inputs = 0;
        if (!number(layout)) return false;
        if (layout > m_layouts.size()) return fail("a layout index out of range");
        if (layout) definition->setLayout(m_layouts[layout - 1]);
        if (!countOf(inputs, 4)) return false;
        Access::reserve(*definition, inputs);
        for (uint64 i = 0; i < inputs; ++i)
            if (!input(definition, nullptr, 0)) return false;
        return outputs(*definition);
    }

    const unsigned char* m_begin;
    const unsigned char* m_at;
    const unsigned char* m_end;
    DefsImageSource m_source;
    String m_error;
    std::vector<std::string_view> m_raw;
    std::vector<String> m_made;
    std::vector<AttrInfo*> m_infos;                // one reference each, held while reading
    std::vector<Layout*> m_layouts;                // likewise
    ds::HashMap<String, bool> m_missingFunctions;  // warned about once each
};

}  // namespace

bool readDefsImageRecord(std::span<const unsigned char> image, const DefsImageSource& source,
                         LibRecord& record, String& error) {
    ImageReader reader(image, source);
    LibRecord read;
    if (!reader.header(read)) {
        error = reader.error();
        return false;
    }
    record = read;
    return true;
}

bool readDefsImage(std::span<const unsigned char> image, const DefsImageSource& source,
                   SceneReactions* scene, os::ModuleHandle module, std::vector<Node*>& definitions,
                   String& error) {
    ImageReader reader(image, source);
    LibRecord record;
    std::vector<Node*> made;
    if (reader.header(record) && reader.definitions(scene, module, made)) {
        definitions = std::move(made);
        return true;
    }
    error = reader.error();
    for (Node* definition : made) {
        definition->setScene(nullptr);
        definition->decRef();
    }
    return false;
}

}  // namespace qm::vessa_sdk::impl
