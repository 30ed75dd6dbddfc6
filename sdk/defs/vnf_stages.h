// The stages of the node-definition parser and what they share. Internal to the parser's files:
// the JSON reader's types appear in no header outside it.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "corelib/hash_map.h"
#include "corelib/os/module.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/i_scene.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::impl {

class AttrInfo;
class Input;
class Node;
class Output;
class VnfDeclaredInputs;
class VnfDeclaredOutputs;

// Objects keep their members in ascending byte order of the names, so every walk over them
// visits the keys in that order.
using VnfJson = nlohmann::json;

// ---- Reports (vnf_document.cpp) ----

// Logs "VNF: <message>." at error level; false, for `return vnfError(...)`.
bool vnfError(const String& message);
// Logs the message as it is at warning level; the parse goes on.
void vnfWarning(const String& message);
// What a copy of a declaration's result cannot repeat: a warning (logged again, naming each
// input the declaration reaches) or a list of choices read on first use (a copy of the
// description would read it). Counted per thread; vnfWarning notes its own.
void noteVnfUnrepeatable();
uint64 vnfUnrepeatableCount();
// The reader's name of the value's kind: "null", "object", "array", "string", "boolean",
// "number" or "discarded".
String jsonKind(const VnfJson& value);
// The text of a string value; the empty text for any other kind.
String jsonText(const VnfJson& value);
// Whether `value` is an object with a member of that name whose value is not null.
bool hasMember(const VnfJson& value, std::string_view name);
// An integer literal read through its low 32 bits, as sign-extended 64 bits. A literal that
// does not fit is warned about, naming the place `where` gives (asked only then) and the literal.
int64 vnfLow32(const VnfJson& number, const std::function<String()>& where);
// The path of the input or output a message names, made only when a message is written: most
// declarations log nothing, and joining a path for every key was a large part of the parse.
using VnfPlace = std::function<String()>;
// "en" and "auto", made once: every label and choice of every definition names one of them.
const String& vnfEnglish();
const String& vnfAutoLanguage();

// Appends the names last first, so that popping from the back gives them in order (the walks
// of the parser keep their own stacks: a chain of bases in a text from outside may be long).
inline void pushReversed(std::vector<String>& stack, const StringVector& names) {
    for (uint64 i = names.size(); i-- > 0;) stack.push_back(names[i]);
}

// What the parser takes from the library record; all empty without one.
struct VnfLibrary {
    String path;
    String prefix;
    String version;
    String sdkVersion;
    String id;
    os::ModuleHandle module = nullptr;
    bool core = false;
};

// ---- The document (vnf_built_in_document.cpp) ----

// The text without comments, parsed. For the built-in library an empty text stands for the
// embedded one. Throws as VnfJson::parse does.
VnfJson parseVnfText(const String& text, bool builtIn);

// ---- Node types and inheritance (vnf_type_graph.cpp, vnf_node_types.cpp) ----

struct VnfTypeRecord {
    String name;
    StringVector bases;  // direct bases, in the order added, without repeats
    int32 state = 0;     // 0 unvisited, 1 being visited, 2 done
};

// The types known to one parse and their direct bases, in insertion order; names compare
// exactly. Found through an index: a long chain of bases looks names up once per ancestor of
// every type.
class VnfTypeGraph {
public:
    void addType(const String& name);
    // Records the base; false when the names are equal or the base is already listed.
    bool addBase(const String& type, const String& base);
    VnfTypeRecord* find(const String& name);
    // The records named by the record's bases, in record order, each once.
    std::vector<VnfTypeRecord*> recordsNamed(const VnfTypeRecord& record);
    // Every ancestor name, depth first in pre-order, without repeats.
    StringVector collectBases(const VnfTypeRecord& record);
    // Every name after all of its bases; false on a cycle. Leaves every state at 0.
    bool dependencyOrder(StringVector& order);

private:
    std::vector<VnfTypeRecord> m_records;
    ds::HashMap<String, uint64> m_indexByName;  // into m_records
};

// Reads every document type's "bases" into the graph, after the scene's own types.
bool readVnfBases(interfaces::IScene* scene, VnfTypeGraph& graph, const VnfJson& root,
                  const StringVector& documentTypes);
bool parseVnfNodeTypes(interfaces::IScene* scene, VnfTypeGraph& graph, const VnfJson& root,
                       const VnfLibrary& library);
// The parts of a type's body, as bits: a body applied again may need only some of them.
enum VnfBodyPart : unsigned {
    kVnfInputs = 1u << 0,
    kVnfOutputs = 1u << 1,
    kVnfIcon = 1u << 2,
    kVnfTexts = 1u << 3,  // the label, with the English title of the type's name, and the help
    kVnfWholeBody = kVnfInputs | kVnfOutputs | kVnfIcon | kVnfTexts,
};
// With `declared` and `declaredOutputs`, inputs and outputs made before by the same
// declarations are made again from there. Only the `parts` named are applied.
bool parseVnfNodeType(Node* definition, const VnfJson& body, os::ModuleHandle module,
                      VnfDeclaredInputs* declared = nullptr,
                      VnfDeclaredOutputs* declaredOutputs = nullptr,
                      unsigned parts = kVnfWholeBody);

// ---- Inputs and values (vnf_inputs.cpp, vnf_values.cpp) ----

bool parseVnfInputs(Node* definition, const VnfJson& inputs, os::ModuleHandle module,
                    VnfDeclaredInputs* declared = nullptr);
bool parseVnfObjectInputs(Input* object, const VnfJson& inputs, os::ModuleHandle module);
bool parseVnfInputValue(Input* input, const VnfJson& value);
bool checkVnfInputInfo(Input* input);
// Reads `value` into `target`, whose kind the caller has set; `where` names it in messages.
bool parseVnfValue(Value& target, const VnfPlace& where, const VnfJson& value);
// Stores each (language, text) member of a language-text object through `store`; false for a
// value that is no object or at the first member that is no string.
using VnfTextStore = std::function<void(const String& language, const String& text)>;
bool parseVnfTexts(const VnfJson& value, const VnfTextStore& store);
// The keys inputs and outputs share to describe themselves: "units", "label" and "help".
bool isVnfDescriptionKey(std::string_view key);
bool parseVnfDescriptionKey(AttrInfo* info, const VnfPlace& where, const std::string& key,
                            const VnfJson& value);
bool vnfNumberMember(const VnfJson& object, const char* name, double& out, double fallback);

// ---- Enums, accepts and ranges (vnf_ranges.cpp) ----

bool parseVnfAccepts(Input* input, const VnfJson& value);
bool parseVnfEnum(Input* input, const VnfJson& value, os::ModuleHandle module);
bool prepareVnfBound(AttrType kind, Value& bound, const char* key);
// `direction` +1 and -1 for the exclusive lower and upper bounds, 0 for the plain ones;
// `where` names the bound in the warning about a literal beyond 32 bits.
bool parseVnfBound(Value& bound, const VnfJson& value, int direction,
                   const std::function<String()>& where);

// ---- Layouts (vnf_layouts.cpp) ----

// The layout of a type whose body has one: a root entry holding the "name" input and the
// parsed "layout" array.
bool parseVnfTypeLayout(Node* definition, const String& type, const VnfJson& root);
// A type without a layout takes the last of its bases' layouts.
void inheritVnfLayout(interfaces::IScene* scene, const String& type);

// ---- Outputs (vnf_outputs.cpp) ----

bool parseVnfOutputs(Node* definition, const VnfJson& outputs,
                     VnfDeclaredOutputs* declared = nullptr);
bool parseVnfOutputValue(Output* output, const VnfJson& value);
bool checkVnfOutputInfo(Output* output);

}  // namespace qm::vessa_sdk::impl
