#include "corelib/hash_map.h"
#include "sdk/defs/defs_image.h"
#include "sdk/defs/defs_image_access.h"
#include "sdk/defs/defs_image_format.h"

// Writes the definition image (defs_image_format.h). Each description and layout tree is written
// once, where it is first met, and referenced by its index wherever else it is held, so that the
// reader shares them as the parsed set does.
namespace qm::vessa_sdk::impl {

namespace {

using namespace defs_image;
using Access = DefsImageAccess;

class ImageWriter {
public:
    bool definitions(std::span<Node* const> definitions, std::string& out) {
        appendNumber(out, definitions.size());
        for (const Node* definition : definitions)
            if (!this->definition(*definition, out)) return false;
        return true;
    }

    void record(const LibRecord& record, std::string& out) {
        for (const String* text :
             {&record.name, &record.author, &record.description, &record.url, &record.prefix,
              &record.version, &record.sdkVersion, &record.svgIcon})
            appendText(out, *text);
    }

    // The header, the tables and the definitions, after the record and definitions are written
    // (which fills the tables).
    std::string image(const DefsImageSource& source, const std::string& record,
                      const std::string& definitions) const {
        std::string out(kMagic, sizeof kMagic);
        appendNumber(out, kVersion);
        appendNumber(out, source.size);
        appendNumber(out, source.digest);
        appendNumber(out, m_strings.size());
        for (const String& text : m_strings) {
            appendNumber(out, text.len());
            out.append(text.buf(), text.len());
        }
        out += record;
        appendNumber(out, m_infoCount);
        out += m_infos;
        appendNumber(out, m_layoutCount);
        out += m_layouts;
        out += definitions;
        return out;
    }

    const String& error() const { return m_error; }

private:
    bool fail(const String& message) {
        m_error = message;
        return false;
    }

    void appendText(std::string& out, const String& text) {
        if (text.isEmpty()) {
            appendNumber(out, 0);
            return;
        }
        if (const auto* known = m_stringIndex.find(text)) {
            appendNumber(out, known->value);
            return;
        }
        m_stringIndex.set(text, m_strings.size());
        appendNumber(out, m_strings.size());
        m_strings.push_back(text);
    }

    void appendTexts(std::string& out, const TextsByLanguage& texts) {
        appendNumber(out, texts.size());
        texts.forEach([&](const auto& entry) {
            appendText(out, entry.key);
            appendText(out, entry.value);
        });
    }

    void appendNames(std::string& out, const StringVector& names) {
        appendNumber(out, names.size());
        for (const String& name : names) appendText(out, name);
    }

    // A value's kind, its plain words and what its pointer word holds; the elements of an
    // input's Array or Object follow through `input`.
    bool value(const Value& value, const Input* input, std::string& out, const String& where) {
        appendNumber(out, uint64(value.tag));
        const bool pointerData = pointerWordIsData(value.tag);
        unsigned mask = 0;
        for (int i = pointerData ? 1 : 0; i < Value::kWordCount; ++i)
            if (value.payload[i] != 0) mask |= 1u << i;
        out += char(mask);
        for (int i = 0; i < Value::kWordCount; ++i)
            if (mask & (1u << i)) appendWord(out, value.payload[i]);
        const uint64 pointer = value.payload[Value::kPointerWord];
        switch (value.tag) {
            case AttrType_Mat3:
            case AttrType_Mat4:
                out += char(pointer != 0);
                if (pointer)
                    for (int i = 0; i < value.matrixSize(); ++i)
                        appendReal(out, value.component(i));
                return true;
            case AttrType_String:
                appendText(out, value.asString(String()));
                return true;
            case AttrType_Node:
            case AttrType_Buffer:
                if (pointer) return fail(where + " holds a node or buffer data");
                return true;
            case AttrType_Array:
            case AttrType_Object:
                if (!input) {
                    if (pointer) return fail(where + " describes a list with elements");
                    return true;
                }
                for (uint64 i = 0; i < Access::elementCount(*input); ++i)
                    if (!this->input(*Access::elements(*input)[i], out)) return false;
                return true;
            default:
                return true;
        }
    }

    bool infoReference(const interfaces::IAttrInfo* held, std::string& out, const String& where) {
        if (!held) {
            appendNumber(out, kNoInfo);
            return true;
        }
        for (int32 kind = 0; kind < kAttrTypeCount; ++kind)
            if (held == AttrInfo::blank(AttrType(kind))) {
                appendNumber(out, kFirstBlankInfo + uint64(kind));
                return true;
            }
        const auto* info = static_cast<const AttrInfo*>(held);
        if (const auto* known = m_infoIndex.find(info)) {
            appendNumber(out, kFirstTableInfo + known->value);
            return true;
        }
        std::string bytes;
        if (!description(*info, bytes, where)) return false;
        m_infos += bytes;
        m_infoIndex.set(info, m_infoCount);
        appendNumber(out, kFirstTableInfo + m_infoCount++);
        return true;
    }

    bool description(const AttrInfo& info, std::string& out, const String& where) {
        appendNumber(out, uint64(Access::boundsKind(info)));
        if (!value(Access::defaultValue(info), nullptr, out, where)) return false;
        const bool bounded = Access::bounds(info, 0) != nullptr;
        out += char(bounded);
        for (int i = 0; bounded && i < 4; ++i)
            if (!value(*Access::bounds(info, i), nullptr, out, where)) return false;
        appendNumber(out, info.precision());
        appendReal(out, info.step());
        out += char(info.realtime());
        appendText(out, info.units());
        appendNames(out, info.accepted());
        appendTexts(out, info.labels());
        appendTexts(out, Access::helps(info));
        const ds::Vector<EnumItem*>& items = Access::storedItems(info);
        appendNumber(out, items.size());
        for (EnumItem* item : items) {
            appendSigned(out, item->index());
            appendSigned(out, item->intValue());
            appendReal(out, item->realValue());
            appendText(out, item->strValue());
            appendTexts(out, item->labels());
            appendTexts(out, item->helps());
        }
        const AttrInfo::EnumItemsFn pending = Access::pendingItems(info);
        String function;
        if (pending) {
            function = os::exportedSymbolName(reinterpret_cast<const void*>(pending));
            if (function.isEmpty()) return fail(where + " lists its choices through no export");
        }
        appendText(out, function);
        return true;
    }

    bool input(const Input& input, std::string& out) {
        if (input.connectedOutput()) return fail(input.path() + " is connected");
        appendText(out, input.nameText());
        if (!infoReference(input.attrInfo(), out, input.path())) return false;
        return value(Access::value(input), &input, out, input.path());
    }

    void layout(const Layout& entry, std::string& out) {
        appendNumber(out, uint64(entry.type()));
        appendText(out, entry.name());
        appendText(out, entry.path());
        appendTexts(out, Access::labels(entry));
        out += char(entry.expand());
        appendNumber(out, uint64(entry.attrType()));
        appendNumber(out, uint64(entry.arrayType()));
        appendNumber(out, entry.layoutCount());
        for (uint64 i = 0; i < entry.layoutCount(); ++i)
            layout(*static_cast<const Layout*>(entry.layout(i)), out);
    }

    void layoutReference(const interfaces::ILayout* held, std::string& out) {
        if (!held) {
            appendNumber(out, 0);
            return;
        }
        const auto* root = static_cast<const Layout*>(held);
        if (const auto* known = m_layoutIndex.find(root)) {
            appendNumber(out, known->value + 1);
            return;
        }
        layout(*root, m_layouts);
        m_layoutIndex.set(root, m_layoutCount);
        appendNumber(out, ++m_layoutCount);
    }

    bool definition(const Node& definition, std::string& out) {
        appendText(out, definition.type());
        appendText(out, definition.name());
        appendNames(out, definition.bases());
        const bool texts = Access::hasTexts(definition);
        unsigned flags = 0;
        if (definition.isAbstract()) flags |= kAbstract;
        if (definition.isInternal()) flags |= kInternal;
        if (Access::dirty(definition)) flags |= kDirty;
        if (texts) flags |= kHasTexts;
        out += char(flags);
        if (texts) {
            appendTexts(out, Access::labels(definition));
            appendTexts(out, Access::helps(definition));
            appendText(out, Access::icon(definition));
        }
        layoutReference(definition.layout(), out);
        appendNumber(out, definition.inputCount());
        for (uint64 i = 0; i < definition.inputCount(); ++i) {
            const Input* input = definition.storedInput(i);
            if (input->ownerNode() != &definition)
                return fail(definition.type() + "'s input " + input->name() + " is shared");
            if (!this->input(*input, out)) return false;
        }
        appendNumber(out, definition.outputCount());
        for (uint64 i = 0; i < definition.outputCount(); ++i) {
            const Output* output = definition.outputByIndex(i);
            if (output->connected()) return fail(output->path() + " is connected");
            appendText(out, output->nameText());
            appendNumber(out, uint64(output->type()));
            appendNumber(out, uint64(output->bufferType()));
            if (!infoReference(output->attrInfo(), out, output->path())) return false;
        }
        return true;
    }

    std::vector<String> m_strings{String()};  // the empty text first
    ds::HashMap<String, uint64> m_stringIndex;
    std::string m_infos;
    uint64 m_infoCount = 0;
    ds::HashMap<const AttrInfo*, uint64> m_infoIndex;
    std::string m_layouts;
    uint64 m_layoutCount = 0;
    ds::HashMap<const Layout*, uint64> m_layoutIndex;
    String m_error;
};

}  // namespace

bool writeDefsImage(std::span<Node* const> definitions, const LibRecord& record,
                    const DefsImageSource& source, std::string& image, String& error) {
    ImageWriter writer;
    std::string recordBytes, definitionBytes;
    writer.record(record, recordBytes);
    if (!writer.definitions(definitions, definitionBytes)) {
        error = writer.error();
        return false;
    }
    image = writer.image(source, recordBytes, definitionBytes);
    return true;
}

}  // namespace qm::vessa_sdk::impl
