#include "sdk/files/vsa_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "corelib/compression.h"
#include "corelib/log.h"
#include "corelib/time_stamp.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/interfaces/i_scene.h"
#include "sdk/defs/vnf_keywords.h"
#include "sdk/files/definition_counts.h"
#include "sdk/files/level_path.h"
#include "sdk/files/vsx_records.h"
#include "sdk/files/vsx_writer.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/model/type_run_answer.h"
#include "sdk/scene/scene.h"
#include "sdk/values/attr_info.h"

namespace qm::vessa_sdk::impl {

namespace {

// Value lines pad the name to 26 characters and connection lines to 25, so the "=" of both
// stands in one column.
constexpr int kValueWidth = 26;
constexpr int kConnectionWidth = 25;
// Components closer to their default than this are not written.
constexpr double kComponentTolerance = 1e-12;
// The text is handed to the sink in pieces of about this size.
constexpr size_t kFlushBytes = size_t{1} << 20;

template <class T>
void appendNumber(std::string& out, T value) {
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    // By length: a range append goes through the general replace.
    out.append(digits, size_t(result.ptr - digits));
}

// The shortest text that reads back as `value`. Whole numbers of up to five digits, by far the
// most common components (0, 1, places on a grid), are printed as integers: the shortest form
// picks the same digits for them, as an exponent form is never shorter below 100000 ("1e+05").
template <class T>
void appendReal(std::string& out, T value) {
    if (std::isnan(value)) {
        out += std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        out += value > 0 ? "1e999" : "-1e999";
    } else if (std::fabs(value) < T(100000) && value == std::trunc(value) &&
               !(value == 0 && std::signbit(value))) {
        appendNumber(out, static_cast<int>(value));
    } else {
        appendNumber(out, value);
    }
}

template <class T>
T load(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void appendComponent(std::string& out, DataType type, const unsigned char* p) {
    switch (type) {
        case DataType::Char:
            appendNumber(out, int(load<signed char>(p)));
            break;
        case DataType::Byte:
            appendNumber(out, unsigned(*p));
            break;
        case DataType::Int16:
            appendNumber(out, load<int16_t>(p));
            break;
        case DataType::Int32:
            appendNumber(out, load<int32_t>(p));
            break;
        case DataType::Int64:
            appendNumber(out, load<int64_t>(p));
            break;
        case DataType::UInt16:
            appendNumber(out, load<uint16_t>(p));
            break;
        case DataType::UInt32:
            appendNumber(out, load<uint32_t>(p));
            break;
        case DataType::UInt64:
            appendNumber(out, load<uint64_t>(p));
            break;
        case DataType::Float:
            appendReal(out, load<float>(p));
            break;
        case DataType::Double:
            appendReal(out, load<double>(p));
            break;
        default:
            break;
    }
}

// Element types whose buffers the text form has a keyword for.
bool hasTextKeyword(DataType type) {
    return type == DataType::Argb8 || type == DataType::ColorRef ||
           isBufferElementKeyword(String(dataTypeName(type)).toLower(true));
}

String lowerTypeName(DataType type) {
    return String(dataTypeName(type)).toLower(true);
}

// The keyword of a value literal of the kind ("mat4(...)"), made once per kind.
const std::string& lowerKindName(AttrType kind) {
    static const auto* const names = [] {
        auto* table = new std::string[kAttrTypeCount];
        for (int32 k = 0; k < kAttrTypeCount; ++k)
            table[k] = String(attrTypeName(AttrType(k))).toLower(true).buf();
        return table;
    }();
    static const std::string none;
    return kind >= 0 && kind < kAttrTypeCount ? names[kind] : none;
}

// Whether a stored value is written without writeDefaults: it differs from its default.
bool differs(const Value& value, const Value& fallback) {
    switch (value.type()) {
        case AttrType_Null:
            return false;
        case AttrType_Bool:
        case AttrType_Int:
        case AttrType_UInt:
            return value.payload[0] != fallback.payload[0];
        case AttrType_Real: {
            const double a = value.component(0), b = fallback.component(0);
            return !(std::isnan(a) || std::isnan(b)) && a != b;
        }
        case AttrType_String:
            // Compared in place: most texts of a large scene are their descriptions' own.
            if (fallback.type() == AttrType_String) return !value.sameAs(fallback);
            return !value.asString(String()).isEmpty();
        case AttrType_Node:
            return value.payload[Value::kPointerWord] != 0;
        case AttrType_Buffer:
            return value.payload[Value::kCountWord] != 0;
        default:
            for (int k = 0; k < componentCount(value.type()); ++k) {
                if (!(std::fabs(value.component(k) - fallback.component(k)) < kComponentTolerance))
                    return true;
            }
            return false;
    }
}

class VsaTextWriter {
public:
    VsaTextWriter(bool writeDefaults, File* file, StringIO* text)
        : m_writeDefaults(writeDefaults), m_file(file), m_text(text) {}
    ~VsaTextWriter() { flush(); }

    // Whether every write so far reached the file or text; false from the first failure on.
    bool flush() {
        if (!m_out.empty() && !m_failed) {
            if (m_file) m_failed = !m_file->write(m_out.data(), m_out.size(), Compression::None);
            if (m_text) m_text->write(m_out.c_str());
        }
        m_out.clear();
        return !m_failed;
    }

    void header() {
        line("# vessa scene");
        line(String::format("# version: %llu", static_cast<unsigned long long>(kVsxFileVersion)));
        line(String::format("# time: %s", sys::Time::strftime(sys::Time::Fmt_Iso8601, true).buf()));
        m_out += '\n';
    }

    void block(Node* node) {
        m_definition = typeDefinition(*node);
        const String& name = node->nameText();
        const String& type = node->typeText();
        m_path.assign(name.buf(), name.len());
        m_out.append(type.buf(), type.len());
        m_out += ' ';
        m_out.append(name.buf(), name.len());
        m_out += ":\n";
        const size_t start = m_out.size();
        for (uint64 i = 0; i < node->inputCount(); ++i) {
            input(node->storedInput(i), m_writeDefaults, false, false);
        }
        if (m_out.size() == start) {
            // Nothing below the node: one line of type, name and ";".
            m_out.resize(start - 2);
            m_out += ";\n";
        } else {
            m_out += '\n';
        }
        if (m_out.size() >= kFlushBytes) flush();
    }

private:
    // One input: containers recurse into their elements or members; `forced` writes a leaf even
    // when it holds its default, so that the array it ends keeps its length.
    void input(Input* input, bool writeDefaults, bool inObjectArray, bool forced) {
        const LevelPath level(m_path, *input);
        if (input->type() == AttrType_Array || input->type() == AttrType_Object) {
            const uint64 count = input->inputCount();
            if (!writeDefaults && input->isObjectArray() && count > 1) {
                writeDefaults = inObjectArray = true;
            }
            // An array longer than its definition's keeps its length only when its last
            // element is written, whatever that element holds.
            const bool extends =
                input->type() == AttrType_Array && m_counts.extends(m_definition, *input, count);
            for (uint64 i = 0; i < count; ++i) {
                const bool last = extends && i + 1 == count;
                auto* element = static_cast<Input*>(input->input(i));
                if (last && !writeDefaults && element->type() == AttrType_Object) {
                    // The last object of an array is written whole, or it would vanish.
                    this->input(element, true, true, false);
                } else {
                    this->input(element, writeDefaults, inObjectArray, forced || last);
                }
            }
            return;
        }
        const bool valueWritten =
            writeDefaults || forced || differs(*input->value(), defaultOf(input));
        Output* output = input->connectedOutput();
        interfaces::INode* source = output ? output->node() : nullptr;
        const bool connected = source && !isSkippedNode(source);
        const bool nullConnection = !connected && writeDefaults && !inObjectArray;
        // Most leaves of a large scene hold their defaults: a name is made only for what is
        // written.
        if (!valueWritten && !connected && !nullConnection) return;
        const size_t dot = m_path.find('.');
        std::string& name = m_name;
        name.assign("  ");
        name.append(m_path, dot == std::string::npos ? 0 : dot);
        if (input->isArrayElement(AttrType_Node)) {
            name.resize(name.rfind('[') + 1);
            name += "*]";
        }

        if (valueWritten) value(input, name, writeDefaults);
        if (connected) {
            padded(name, kConnectionWidth);
            m_out += " |= ";
            m_out += output->path().buf();
            m_out += ";\n";
        } else if (nullConnection) {
            padded(name, kConnectionWidth);
            m_out += " |= null;\n";
        }
    }

    // The default a value is compared with: its description's, else that of its kind.
    static const Value& defaultOf(Input* input) {
        if (auto* info = static_cast<AttrInfo*>(input->attrInfo())) return info->defaultValue();
        // Made once per kind: a matrix's default holds a block of its own.
        static const Value* const fallbacks = [] {
            auto* table = new Value[kAttrTypeCount];
            for (int32 kind = 0; kind < kAttrTypeCount; ++kind)
                defaultValueForType(table[kind], AttrType(kind));
            return table;
        }();
        static const Value none;
        const AttrType kind = input->type();
        return kind >= 0 && kind < kAttrTypeCount ? fallbacks[kind] : none;
    }

    void value(Input* input, const std::string& name, bool writeDefaults) {
        const Value& stored = *input->value();
        switch (stored.type()) {
            case AttrType_Buffer:
                buffer(input, name);
                return;
            case AttrType_Node:
                padded(name, kValueWidth);
                m_out += " = ";
                appendNodeName(stored);
                m_out += ";\n";
                return;
            case AttrType_Null:
                if (!writeDefaults) return;
                break;
            default:
                break;
        }
        padded(name, kValueWidth);
        m_out += " = ";
        if (componentCount(stored.type()) == 0) {
            m_out += input->valueToString().buf();
        } else if (stored.type() == AttrType_Real) {
            appendReal(m_out, stored.component(0));
            // "nan" is a real by itself; "nanf" would read as a word.
            if (!std::isnan(stored.component(0))) m_out += 'f';
        } else {
            m_out += lowerKindName(stored.type());
            m_out += '(';
            const int components = componentCount(stored.type());
            for (int k = 0; k < components; ++k) {
                if (k) m_out += ' ';
                appendReal(m_out, stored.component(k));
            }
            m_out += ')';
        }
        m_out += ";\n";
    }

    void buffer(Input* input, const std::string& name) {
        BufRef ref;
        input->value()->getBuffer(ref);
        if (ref.count == 0) {
            const auto* info = static_cast<AttrInfo*>(input->attrInfo());
            const DataType type = info ? info->bufferType() : DataType::Null;
            if (type == DataType::Null) {
                logError("Cannot write default for %s buffer.", m_path.c_str());
                return;
            }
            padded(name, kValueWidth);
            m_out += " = ";
            m_out += lowerTypeName(type).buf();
            m_out += "[0]{};\n";
            return;
        }
        if (!hasTextKeyword(ref.type)) {
            logError("Cannot write %s buffer in text form: %s.", dataTypeName(ref.type),
                     m_path.c_str());
            return;
        }
        padded(name, kValueWidth);
        m_out += " = ";
        m_out += lowerTypeName(ref.type).buf();
        m_out += '[';
        appendNumber(m_out, ref.count);
        m_out += "]{";
        const uint64 size = ref.typeSize(), componentSize = ref.typeElemSize();
        const auto* bytes = static_cast<const unsigned char*>(ref.element(0));
        if (componentSize == 1) {
            m_out += qm::impl::compressedTextBlock(bytes, ref.count * size).buf();
        } else {
            const DataType component = typeElemType(ref.type);
            const uint64 total = ref.count * (size / componentSize);
            for (uint64 c = 0; c < total; ++c) {
                if (c) m_out += ' ';
                appendComponent(m_out, component, bytes + c * componentSize);
                if (m_out.size() >= kFlushBytes) flush();
            }
        }
        m_out += "};\n";
    }

    // The referenced node's name as the value's literal gives it, "null" for none; a scene's own
    // node without a counted copy of its name.
    void appendNodeName(const Value& stored) {
        interfaces::INode* target = nullptr;
        stored.getNode(target);
        if (const Node* node = modelNode(target)) {
            m_out.append(node->nameText().buf(), node->nameText().len());
        } else {
            m_out += target ? target->id().buf() : "null";
        }
    }

    void padded(const std::string& name, int width) {
        m_out += name;
        if (name.size() < size_t(width)) m_out.append(size_t(width) - name.size(), ' ');
    }

    void line(const String& text) {
        m_out += text.buf();
        m_out += '\n';
    }

    bool m_writeDefaults;
    File* m_file;
    StringIO* m_text;
    std::string m_out;
    // The typeDefinition of the node being written and the path of the input being written
    // (LevelPath). The inputs are read as stored: one shared with the nodes made from the same
    // source belongs to none of them, so the node and the path come from the walk.
    const Node* m_definition = nullptr;
    DefinitionCounts m_counts;
    std::string m_path;
    // The leaf's name as its line shows it, made where the last one was.
    std::string m_name;
    // Sticky: once a write failed, nothing more is written, so the result never has a hole.
    bool m_failed = false;
};

void writeScene(Scene* scene, VsaTextWriter& writer) {
    writer.header();
    interfaces::INodeIterator* nodes = scene->nodes(String(), false);
    if (!nodes) return;
    // The iterator holds every node until the walk ends.
    TypeRunAnswer<bool> skipped;
    for (interfaces::INode* node = nodes->first(); node; node = nodes->next()) {
        if (!skipped.of(*static_cast<Node*>(node), isSkippedNode))
            writer.block(static_cast<Node*>(node));
    }
    nodes->decRef();
}

}  // namespace

String vsaRealText(double value) {
    std::string text;
    appendReal(text, value);
    return String(text.c_str());
}

String vsaRealText(float value) {
    std::string text;
    appendReal(text, value);
    return String(text.c_str());
}

bool writeVsaFile(Scene* scene, File file, bool writeDefaults, SceneProgress* /*progress*/) {
    bool written = true;
    if (scene) {
        VsaTextWriter writer(writeDefaults, &file, nullptr);
        writeScene(scene, writer);
        written = writer.flush();
    }
    const bool closed = file.close();
    return written && closed;
}

bool writeVsaString(Scene* scene, StringIO& text, bool writeDefaults, SceneProgress* /*progress*/) {
    if (!scene) return false;
    VsaTextWriter writer(writeDefaults, nullptr, &text);
    writeScene(scene, writer);
    return true;
}

bool writeVsaNode(interfaces::INode* node, StringIO& text, bool writeDefaults,
                  bool withDependencies) {
    text.clear();
    if (!node) return false;
    VsaTextWriter writer(writeDefaults, nullptr, &text);
    writer.block(static_cast<Node*>(node));
    if (withDependencies) {
        if (interfaces::INodeIterator* dependencies = node->dependencies(true, false)) {
            for (interfaces::INode* dependency = dependencies->first(); dependency;
                 dependency = dependencies->next()) {
                if (!isSkippedNode(dependency)) writer.block(static_cast<Node*>(dependency));
            }
            dependencies->decRef();
        }
    }
    return true;
}

}  // namespace qm::vessa_sdk::impl
