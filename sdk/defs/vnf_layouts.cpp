/*
 * Builds the Layout tree of a node type from its "layout" array. parseVnfTypeLayout makes the root
 * and hands the array to parseItems, which passes object and header elements to parseObject and
 * parseHeaderItem; these call parseItems again for the nested array. A reference to a base is
 * resolved by searching the base's JSON in the same document, not its built tree, and the array
 * found is then parsed against the inputs of the referring type. Inputs are looked up, so they
 * must be in place beforehand. A failure logs its line and callers add theirs, innermost first.
 * inheritVnfLayout serves types that end up without a layout.
 */
#include "sdk/model/input.h"
#include "sdk/values/layout.h"
#include "sdk/model/node.h"
#include "sdk/defs/vnf_stages.h"

// Layouts: the "layout" arrays of node types, with their separators, inputs, object inputs and
// headers, and references into the layouts of base types.
namespace qm::vessa_sdk::impl {

namespace {

// Headers inside headers, and references between layouts, may go as deep as a text from
// outside says (a header may even refer to one that holds the reference): a limit keeps the
// walk bounded.
constexpr int kMaxLayoutNesting = 64;

// Where a layout array is read: the node type, or an object input (or an object array's first
// element), with the text that names it in messages.
struct LayoutContext {
    // Stays the same at all depths, and input paths are resolved from it; `container` moves into
    // an object when its layout is parsed.
    Node* definition;
    interfaces::IInputContainer* container;
    String text;
    // Held by reference, like `bases`: both must outlive the whole walk, as must the nested
    // arrays, which are pointers into this document.
    const VnfJson& root;
    const StringVector& bases;
    int depth;
};

// A search in a base type's layout.
enum class Search { Found, NotFound, Failed };

// Gives a reference to one shared null when the member is absent or `object` is no object, so
// callers can test the kind straight away, as in memberOr(element, "expand").is_boolean().
const VnfJson& memberOr(const VnfJson& object, const char* name) {
    static const VnfJson kNull;
    if (!object.is_object()) return kNull;
    const auto found = object.find(name);
    return found == object.end() ? kNull : *found;
}

// The layout array of a base type of this document, when it has one.
const VnfJson* baseLayout(const VnfJson& root, const String& base) {
    // A base defined by an earlier document is absent from this root. It yields the null body and
    // so no layout, the same answer as for a base written without one.
    const VnfJson& body = memberOr(root, base.buf());
    return hasMember(body, "layout") ? &body.at("layout") : nullptr;
}

// Null means the container itself has no such input; parseItems then tries the name as a path,
// while parseObject reports it.
interfaces::IInput* directInput(interfaces::IInputContainer* container, const String& name) {
    return container->hasInput(name, AttrType_Null) ? container->input(name) : nullptr;
}

bool parseHeader(const VnfJson& header, const String& context, TextsByLanguage& labels) {
    if (!header.is_object())
        return vnfError(String::format("expected 'header' to be an object at '%s', found %s",
                                       context.buf(), jsonKind(header).buf()));
    if (header.empty())
        return vnfError(String::format("'header' cannot be empty at '%s'", context.buf()));
    // Earlier labels are dropped, but a later fault can leave the map partly filled, so the result
    // counts only on success.
    labels.clear();
    for (const auto& [language, text] : header.items()) {
        if (!text.is_string())
            return vnfError(String::format("expected string in header at '%s', found %s",
                                           context.buf(), jsonKind(text).buf()));
        labels.set(String(language.c_str(), language.size()), jsonText(text));
    }
    // Without English, the first label in the map's own order stands in for it.
    if (!labels.find("en")) {
        String first;
        // A flag rather than a test for an empty `first`, since a label may itself be the empty
        // text.
        bool taken = false;
        labels.forEach([&](const auto& entry) {
            if (!taken) first = entry.value;
            taken = true;
        });
        // Set after the walk, so the map does not change while it is iterated. From here "en" is
        // always present, and findHeaderReference dereferences find("en") without a check because
        // of it. {"de": "Größe"} ends with "Größe" under both languages.
        labels.set("en", first);
    }
    return true;
}

// The nested layout of the element a reference found, which must be an array.
Search referencedLayout(const VnfJson& element, const char* format, const String& base,
                        const String& wanted, const String& context, const VnfJson*& layout) {
    if (!hasMember(element, "layout")) {
        vnfError(String::format("missing 'layout' for '%s' header '%s', referenced from '%s'",
                                base.buf(), wanted.buf(), context.buf()));
        return Search::Failed;
    }
    const VnfJson& found = element.at("layout");
    if (!found.is_array()) {
        vnfError(
            String::format(format, jsonKind(found).buf(), base.buf(), wanted.buf(), context.buf()));
        return Search::Failed;
    }
    // Points into the document instead of copying the array. On the failing paths `layout` keeps
    // what the caller put there.
    layout = &found;
    return Search::Found;
}

bool missingKind(const String& base, const String& wanted, const String& context) {
    return vnfError(
        String::format("missing 'object' or 'header' element in layout for '%s' "
                       "header '%s', referenced from '%s'",
                       base.buf(), wanted.buf(), context.buf()));
}

// Both formats are filled from the same argument list: the kind found, the base, the wanted name,
// the referring context. A change to the number or order of the placeholders has to be matched at
// each use.
const char* const kHeaderArrayFormat =
    "expected 'layout' to be array, found %s in '%s' header '%s', referenced from '%s'";
const char* const kObjectArrayFormat =
    "expected 'layout' to be array, found %s in '%s' object '%s', referenced from '%s'";

// Depth first through headers and object elements, for the header whose English label is
// `label`.
Search findHeaderReference(const String& base, const String& label, const VnfJson& layout,
                           const String& context, TextsByLanguage& labels, bool& expand,
                           const VnfJson*& nested, int depth) {
    // The count starts from the depth of the referring element, so the levels already parsed and
    // the levels searched share one limit.
    if (depth > kMaxLayoutNesting) {
        vnfError(
            String::format("layout nested deeper than %d levels in '%s', referenced from "
                           "'%s'",
                           kMaxLayoutNesting, base.buf(), context.buf()));
        return Search::Failed;
    }
    if (!layout.is_array()) {
        vnfError(String::format(kHeaderArrayFormat, jsonKind(layout).buf(), base.buf(), label.buf(),
                                context.buf()));
        return Search::Failed;
    }
    for (const VnfJson& element : layout) {
        // Strings are input names or separators and cannot hold a header.
        if (!element.is_object()) continue;
        // An element with both members is searched as a header here, whereas parseItems treats
        // such an element as an object.
        const bool header = hasMember(element, "header");
        if (!header && !hasMember(element, "object")) {
            missingKind(base, label, context);
            return Search::Failed;
        }
        if (header) {
            TextsByLanguage found;
            // parseHeader accepts objects only, so the headers passed on the way to the match must
            // be written out; a string there ends the search as Failed.
            if (!parseHeader(element.at("header"), context, found)) return Search::Failed;
            if (found.find("en")->value == label) {
                const Search result =
                    referencedLayout(element, kHeaderArrayFormat, base, label, context, nested);
                if (result != Search::Found) return result;
                labels = found;
                // The base's flag, when it is a boolean, replaces the value the caller passed in;
                // otherwise the referring element's choice stands.
                const VnfJson& flag = memberOr(element, "expand");
                if (flag.is_boolean()) expand = flag.get<bool>();
                return Search::Found;
            }
        }
        // A missing or non-array layout is passed over here, as there is nothing to search in it;
        // only the matching header is required to have an array.
        const VnfJson& inner = memberOr(element, "layout");
        if (!inner.is_array()) continue;
        const Search result =
            findHeaderReference(base, label, inner, context, labels, expand, nested, depth + 1);
        // Found and Failed both end the whole search. NotFound moves on to the next sibling.
        if (result != Search::NotFound) return result;
    }
    return Search::NotFound;
}

// The object element of that name at the top level of a base's layout.
Search findObjectReference(const String& base, const String& name, const VnfJson& layout,
                           const String& context, const VnfJson*& nested) {
    if (!layout.is_array()) {
        vnfError(String::format(kObjectArrayFormat, jsonKind(layout).buf(), base.buf(), name.buf(),
                                context.buf()));
        return Search::Failed;
    }
    for (const VnfJson& element : layout) {
        if (!element.is_object()) continue;
        // Headers are stepped over without looking inside, so an object grouped under a header of
        // the base is not found. An element that is neither kind ends the search.
        if (!hasMember(element, "object")) {
            if (hasMember(element, "header")) continue;
            missingKind(base, name, context);
            return Search::Failed;
        }
        const VnfJson* found = nullptr;
        const Search result =
            referencedLayout(element, kHeaderArrayFormat, base, name, context, found);
        if (result != Search::Found) return result;
        if (jsonText(element.at("object")) == name) {
            nested = found;
            return Search::Found;
        }
    }
    return Search::NotFound;
}

// Declared ahead because parseObject and parseHeaderItem recurse into it.
bool parseItems(const LayoutContext& context, Layout* parent, const VnfJson& layout);

// An object element: an object (or object-array) input of the context with its own layout or
// one taken from a base.
bool parseObject(const LayoutContext& context, Layout* parent, const VnfJson& element,
                 bool expand) {
    const char* text = context.text.buf();
    const VnfJson& object = element.at("object");
    if (!object.is_string())
        return vnfError(
            String::format("expected string at '%s', found %s", text, jsonKind(object).buf()));
    const String name = jsonText(object);
    const VnfJson& own = memberOr(element, "layout");
    const VnfJson& base = memberOr(element, "base");
    // May be null at this point. Each branch checks it before use, and the base branch does so
    // after checking the base name, so a wrong base is reported ahead of a missing input.
    interfaces::IInput* input = directInput(context.container, name);
    const auto notFound = [&] {
        return vnfError(
            String::format("could not find attribute '%s' for layout in '%s'", name.buf(), text));
    };

    const VnfJson* nested = &own;
    // An array written in the element wins, and "base" is then not read. Any other kind of
    // "layout" counts as none written and leaves the choice to "base".
    const bool fromBase = !own.is_array();
    Layout* entry = nullptr;
    if (!fromBase) {
        if (!input) return notFound();
        entry = parent->addInput(input);
        if (!entry)
            return vnfError(
                String::format("failed to add layout header '%s' in '%s'", name.buf(), text));
    } else if (base.is_string()) {
        const String baseName = jsonText(base);
        // The base has to be in the type's own list of bases; being present in the document is not
        // enough.
        if (!context.bases.contains(baseName, false))
            return vnfError(
                String::format("attempting to reference layout object for '%s' from "
                               "'%s', but that is not a base node",
                               baseName.buf(), text));
        if (!input) return notFound();
        const VnfJson* layout = baseLayout(context.root, baseName);
        if (!layout)
            return vnfError(
                String::format("cannot reference layout object '%s' for '%s' from "
                               "'%s', as it has no layout",
                               name.buf(), baseName.buf(), text));
        // Only the arrangement comes from the base. The entry is made for `input`, which belongs
        // to the type being parsed, and the names in `nested` are looked up there as well.
        if (findObjectReference(baseName, name, *layout, context.text, nested) != Search::Found)
            return vnfError(
                String::format("failed to find layout object reference '%s' for '%s' "
                               "in '%s'",
                               name.buf(), baseName.buf(), text));
        entry = parent->addInput(input);
        if (!entry)
            return vnfError(String::format("failed to add object '%s' in '%s'",
                                           static_cast<Input*>(input)->label("auto").buf(), text));
    } else {
        return vnfError(String::format("expected array 'layout' or string 'base' at '%s', found %s",
                                       text, jsonKind(own).buf()));
    }
    // This is the flag of the referring element alone: unlike a header reference, an object
    // reference does not take over the base's "expand".
    entry->setExpand(expand);

    // An object array's members are those of its first element.
    auto* container = static_cast<Input*>(input);
    // The names in the nested layout are members of an element, not of the array, so the lookup
    // needs an element to look in. The entry itself still stands for the whole array.
    if (container->isObjectArray()) {
        if (container->inputCount() == 0) return false;
        container = static_cast<Input*>(container->input(uint64{0}));
    }
    // The path becomes the text for messages, so a wrong name inside "frame" of type "bad" is
    // reported at 'bad.frame', while the line added below names the enclosing 'bad'.
    const LayoutContext inner{context.definition, container,     container->path(),
                              context.root,       context.bases, context.depth + 1};
    if (parseItems(inner, entry, *nested)) return true;
    return vnfError(String::format(fromBase ? "failed to parse base layout at '%s'"
                                            : "failed to parse 'object' layout at '%s'",
                                   text));
}

// A header element: its labels, written or taken from a base, grouping the nested layout.
bool parseHeaderItem(const LayoutContext& context, Layout* parent, const VnfJson& element,
                     bool expand) {
    const char* text = context.text.buf();
    const VnfJson& header = element.at("header");
    TextsByLanguage labels;
    // Without a "layout" this points at the shared null, which parseItems rejects as "found null";
    // a header written out therefore needs an array, if only an empty one.
    const VnfJson* nested = &memberOr(element, "layout");
    if (header.is_string()) {
        const String label = jsonText(header);
        const VnfJson& base = memberOr(element, "base");
        if (!base.is_string())
            return vnfError(
                String::format("expected string 'base' at layout header reference "
                               "'%s', found '%s'",
                               text, jsonKind(base).buf()));
        const String baseName = jsonText(base);
        if (!context.bases.contains(baseName, false))
            return vnfError(
                String::format("attempting to reference layout header for '%s' from "
                               "'%s', but that is not a base node",
                               baseName.buf(), text));
        const VnfJson* layout = baseLayout(context.root, baseName);
        if (!layout)
            return vnfError(
                String::format("cannot reference layout header '%s' for '%s' from "
                               "'%s', as it has no layout",
                               label.buf(), baseName.buf(), text));
        // On success this fills `labels`, redirects `nested` to the base's array and may change
        // `expand`.
        if (findHeaderReference(baseName, label, *layout, context.text, labels, expand, nested,
                                context.depth) != Search::Found)
            return vnfError(
                String::format("failed to find layout header reference '%s' for '%s' "
                               "in '%s'",
                               label.buf(), baseName.buf(), text));
    } else if (header.is_object()) {
        if (!parseHeader(header, context.text, labels))
            return vnfError(String::format("failed to parse layout header at '%s'", text));
    } else {
        return vnfError(String::format("expected object or string at '%s', found %s", text,
                                       jsonKind(header).buf()));
    }
    // The English label doubles as the entry's name; both ways of getting the labels guarantee
    // that it is there.
    Layout* entry = parent->addHeader(labels["en"], labels);
    entry->setExpand(expand);
    // Only the depth changes. A header groups entries on screen but opens no new scope, so names
    // inside it are looked up in the same container as outside.
    LayoutContext inner = context;
    inner.depth = context.depth + 1;
    return parseItems(inner, entry, *nested) ||
           vnfError(String::format("failed to parse layout at '%s'", text));
}

bool parseItems(const LayoutContext& context, Layout* parent, const VnfJson& layout) {
    const char* text = context.text.buf();
    // Depths 0 to 64 pass and 65 is refused. This ends endless references: if header "A" of base B
    // contains {"header": "A", "base": "B"}, each parse of its layout finds "A" again one level
    // deeper.
    if (context.depth > kMaxLayoutNesting)
        return vnfError(
            String::format("layout nested deeper than %d levels in '%s'", kMaxLayoutNesting, text));
    if (!layout.is_array())
        return vnfError(String::format("expected 'layout' to be array, found %s in '%s'",
                                       jsonKind(layout).buf(), text));
    for (const VnfJson& element : layout) {
        if (element.is_string()) {
            const String name = jsonText(element);
            // Any text beginning with a dash is a separator, whatever follows, so an input whose
            // name starts with one cannot be placed by a string.
            if (name.startsWith("-")) {
                parent->addSeparator();
                continue;
            }
            interfaces::IInput* input = directInput(context.container, name);
            // The fallback starts at the node type, even inside an object's layout. A direct
            // member therefore hides an input that the same text would reach as a path.
            if (!input) input = context.definition->parseInputPath(name);
            if (!input)
                return vnfError(String::format("could not find attribute '%s' for layout in '%s'",
                                               name.buf(), text));
            if (!parent->addInput(input))
                return vnfError(
                    String::format("failed to add input '%s' in '%s'", name.buf(), text));
        } else if (element.is_object()) {
            const VnfJson& flag = memberOr(element, "expand");
            // Groups start open unless "expand" is a boolean false; a value of another kind is
            // ignored without a message.
            const bool expand = flag.is_boolean() ? flag.get<bool>() : true;
            // Tested before "header", so an element with both is parsed as an object.
            if (hasMember(element, "object")) {
                if (!parseObject(context, parent, element, expand)) return false;
            } else if (hasMember(element, "header")) {
                if (!parseHeaderItem(context, parent, element, expand)) return false;
            } else {
                return vnfError(String::format(
                    "missing 'object' or 'header' element in layout for '%s'", text));
            }
        } else {
            return vnfError(
                String::format("expected 'layout' item to be string or object in "
                               "'%s', found %s",
                               text, jsonKind(element).buf()));
        }
    }
    return true;
}

}  // namespace

bool parseVnfTypeLayout(Node* definition, const String& type, const VnfJson& root) {
    Layout* layoutRoot = Layout::createRoot();
    // Attached before it is filled, so after a failure the definition still has a layout holding
    // the entries added up to that point.
    definition->setLayout(layoutRoot);
    interfaces::IInput* name = directInput(definition, "name");
    // "name" goes in ahead of the written elements, so it is the first entry of each layout built
    // here and need not be listed.
    if (!name || !layoutRoot->addInput(name))
        return vnfError(String::format("failed to find 'name' for node type '%s'", type.buf()));
    // A named local, because the context keeps only a reference to it.
    const StringVector bases = definition->bases();
    const LayoutContext context{definition, definition, definition->name(), root, bases, 0};
    // Both members are taken for granted: the caller must have made sure that the document
    // describes `type` and gives it a "layout".
    if (!parseItems(context, layoutRoot, root.at(type.buf()).at("layout")))
        return vnfError(String::format("failed to parse 'layout' for node type '%s'", type.buf()));
    return true;
}

void inheritVnfLayout(interfaces::IScene* scene, const String& type) {
    interfaces::INode* definition = scene->findDef(type);
    // A layout already set is kept, including an empty one, which still has its root.
    if (!definition || definition->layout()) return;
    for (const String& base : definition->bases()) {
        // A base that itself inherits must have been handled earlier. If A derives from B and B
        // from C, the call for B has to come before the one for A, or B has nothing to pass on.
        const interfaces::INode* baseDefinition = scene->findDef(base);
        // The object is shared, not copied, so a later change to the base's layout shows in this
        // type too. The loop runs on, so with several bases the last one that has a layout
        // decides.
        if (baseDefinition && baseDefinition->layout())
            definition->setLayout(baseDefinition->layout());
    }
}

}  // namespace qm::vessa_sdk::impl
