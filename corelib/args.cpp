/*
 * Parses a program's command line once, at construction, and answers queries against the stored
 * arguments and a table of registered options. The implementation object registers its built-in
 * options first, then trims the arguments and settles the version, help, input and output results,
 * which later registrations leave as they are. Other queries rescan the arguments at each call, so
 * they see options added afterwards. The public handle forwards to that shared object, so an
 * option added through one copy shows in the others.
 */
#include "corelib/args.h"

#include "corelib/ds_vector.h"
#include "corelib/log.h"
#include "corelib/time_stamp.h"

namespace qm {
namespace impl {

// One registered option and the ways to write it: "-" + short name, "--" + long name (both in
// lower case), and "/?" for help.
struct ArgOption {
    qm::String shortName;
    qm::String longName;
    qm::String description;
    qm::String valueName;
    // Order matters: short form first, long form second, extras after; usage() and help() pick
    // them by position.
    qm::StringVector forms;
};

class Args : public RefCounted {
public:
    explicit Args(const qm::StringVector& arguments);

    int argc = 0;
    // Points into the strings of argvTexts, so neither list may change after the constructor.
    ds::Vector<const char*> argv;
    qm::StringVector arguments;
    // The texts behind argv, apart from `arguments`: a host may change that list through sArgs()
    // without leaving argv pointing at released texts.
    qm::StringVector argvTexts;
    qm::String input;
    qm::String output;
    bool versionRequested = false;
    bool helpRequested = false;
    ds::Vector<ArgOption> options;

    void add(const qm::String& shortName, const qm::String& longName, const qm::String& valueName,
             const qm::String& description);
    const ArgOption* find(const qm::String& name) const;
    bool invokes(const qm::String& argument, const qm::String& name) const;
};

}  // namespace impl

namespace {

// The text before the first ":", or all of it.
String beforeColon(const String& argument) {
    // Only the first colon splits, so "-i:c:/x" gives "-i" and leaves "c:/x" whole for
    // valuePart().
    const int64 colon = argument.find(':');
    return colon < 0 ? argument : argument.left(uint64(colon));
}

// Paths begin with "/", so only "-" introduces an option; "/?" is the one exception.
bool isOption(const String& argument) {
    return argument.startsWith("-") || beforeColon(argument) == "/?";
}

String optionPart(const String& argument) {
    return isOption(argument) ? beforeColon(argument) : String();
}

// Both "-i" and "-i:" give an empty text, so callers cannot tell a missing value from an empty
// one.
String valuePart(const String& argument) {
    return isOption(argument) && argument.contains(':') ? argument.fromFirst(':') : String();
}

StringVector formsOf(const String& shortName, const String& longName) {
    StringVector forms{String("-") + shortName.toLower(), String("--") + longName.toLower()};
    // The extra form hangs on the long name, so an option that replaces help under another long
    // name loses it.
    if (longName == "help") forms.push_back("/?");
    return forms;
}

bool isInput(const String& name) {
    return name == "i" || name == "input";
}

bool isOutput(const String& name) {
    return name == "o" || name == "output";
}

}  // namespace

namespace impl {

// The list is duplicated because the trimming below would otherwise write through to the caller's
// list.
Args::Args(const qm::StringVector& given) : arguments(given.dup()) {
    add("v", "version", "", "Print application version to the console.");
    add("h", "help", "", "Print this help text.");
    add("i", "input", "path", "Input file path.");
    add("o", "output", "path", "Output file path.");

    for (qm::String& argument : arguments) argument = argument.trim();
    argc = int(arguments.size());
    // Duplicated after trimming, so argv shows the same texts as the argument list.
    argvTexts = arguments.dup();
    for (const qm::String& argument : argvTexts) argv.push_back(argument.buf());
    // Like the argv a program receives, the view ends with a null pointer after the arguments.
    argv.push_back(nullptr);

    for (const qm::String& argument : arguments) {
        if (invokes(argument, "version")) versionRequested = true;
        if (invokes(argument, "help")) helpRequested = true;
        const qm::String value = valuePart(argument);
        // A later value overwrites an earlier one, so "-i:a -i:b" ends with "b", while a bare "-i"
        // leaves the earlier path alone.
        if (value.isEmpty()) continue;
        if (invokes(argument, "input")) input = value;
        if (invokes(argument, "output")) output = value;
    }
    // Position counts, not the first plain text: in "prog -o:out scene.vsd" argument 1 is an
    // option, so the input stays empty.
    if (input.isEmpty() && arguments.size() >= 2 && !isOption(arguments[1])) {
        input = arguments[1];
    }
}

void Args::add(const qm::String& shortName, const qm::String& longName, const qm::String& valueName,
               const qm::String& description) {
    ArgOption* option = nullptr;
    // The first entry sharing either name is the one replaced, and it keeps its place in the list;
    // at most one warning is logged.
    for (ArgOption& existing : options) {
        if (existing.longName == longName) {
            logWarning("Redefining arg with long form: '%s'", longName.buf());
        } else if (existing.shortName == shortName) {
            logWarning("Redefining arg with short form: '%s'", shortName.buf());
        } else {
            continue;
        }
        option = &existing;
        break;
    }
    if (!option) {
        options.push_back(ArgOption());
        // Taken only after the append, which may move the elements.
        option = &options.back();
    }
    *option = {shortName, longName, description, valueName, formsOf(shortName, longName)};
}

// Prefixes are dropped, so "--input", "/input" and "input" find the same entry. The pointer refers
// into the options list and holds only until the next append.
const ArgOption* Args::find(const qm::String& name) const {
    const qm::String bare = name.trimChars("-").trimChars("/");
    for (const ArgOption& option : options) {
        if (option.shortName.compareNoCase(bare) == 0 || option.longName.compareNoCase(bare) == 0) {
            return &option;
        }
    }
    return nullptr;
}

// Two steps: the name picks the option, then the argument's option part must equal one of its
// forms in full. So "-input:a" does not invoke input, whose forms are "-i" and "--input".
bool Args::invokes(const qm::String& argument, const qm::String& name) const {
    const qm::String part = optionPart(argument);
    if (part.isEmpty()) return false;
    const ArgOption* option = find(name);
    return option && option->forms.contains(part, true);
}

}  // namespace impl

namespace {

StringVector narrowArguments(int argc, char** argv) {
    StringVector arguments;
    for (int i = 0; i < argc && argv; ++i) arguments.push_back(String(argv[i]));
    return arguments;
}

StringVector wideArguments(int argc, wchar_t** argv) {
    // The cast below reads each wide character as a 32-bit unit, so a platform with another width
    // must fail to compile.
    static_assert(sizeof(wchar_t) == sizeof(unsigned int), "wide characters are UTF-32 here");
    StringVector arguments;
    for (int i = 0; i < argc && argv; ++i) {
        arguments.push_back(String(reinterpret_cast<const unsigned int*>(argv[i])));
    }
    return arguments;
}

// The default notice of the help page.
String notice(const String& given) {
    if (!given.isEmpty()) return given;
    return String::format("Copyright (c) %d. All rights reserved.", int(sys::Time::year()));
}

}  // namespace

Args::Args(int argc, char** argv) : Args(narrowArguments(argc, argv)) {}

Args::Args(int argc, wchar_t** argv) : Args(wideArguments(argc, argv)) {}

Args::Args(const StringVector& args) : RefersTo(new impl::Args(args)) {}

impl::Args& Args::data() const {
    return *static_cast<impl::Args*>(m_impl);
}

void Args::add(const String& shortName, const String& longName, const String& valueName,
               const String& description) {
    data().add(shortName, longName, valueName, description);
}

bool Args::have(const String& name) const {
    for (const String& argument : data().arguments) {
        if (data().invokes(argument, name)) return true;
    }
    return false;
}

String Args::value(const String& name, const String& defaultValue) const {
    if (isInput(name)) return data().input;
    if (isOutput(name)) return data().output;
    const StringVector& arguments = data().arguments;
    // Testing before decrementing lets the unsigned index run from the last argument down to 0 and
    // stops at once on an empty list.
    for (uint64 i = arguments.size(); i-- > 0;) {
        if (!data().invokes(arguments[i], name)) continue;
        const String value = valuePart(arguments[i]).trim();
        // An empty value does not end the search: with "-s:a -s:" the earlier "a" is returned.
        if (!value.isEmpty()) return value;
    }
    return defaultValue;
}

StringVector Args::values(const String& name) const {
    StringVector result;
    // No return here: the scan below still adds the values as written, so "-i:a -i:b" gives b, a,
    // b. An input that was not given adds one empty text.
    if (isInput(name)) result.push_back(data().input);
    if (isOutput(name)) result.push_back(data().output);
    for (const String& argument : data().arguments) {
        if (!data().invokes(argument, name)) continue;
        const String value = valuePart(argument).trim();
        if (!value.isEmpty()) result.push_back(value);
    }
    return result;
}

Path Args::iPath() const {
    return Path(data().input, true);
}

Path Args::oPath() const {
    return Path(data().output, true);
}

bool Args::versionReqested() const {
    return data().versionRequested;
}

bool Args::helpRequested() const {
    return data().helpRequested;
}

StringVector Args::unknown() const {
    StringVector result;
    const StringVector& arguments = data().arguments;
    // Index 0 is the program name and is skipped. A lone "-" counts as an option that matches no
    // form, so it is listed; plain texts and paths are not.
    for (uint64 i = 1; i < arguments.size(); ++i) {
        const String part = optionPart(arguments[i]);
        if (part.isEmpty()) continue;
        bool known = false;
        for (const impl::ArgOption& option : data().options) {
            known = known || option.forms.contains(part, true);
        }
        if (!known) result.push_back(arguments[i]);
    }
    return result;
}

bool Args::ok() const {
    return unknown().empty();
}

void Args::report() const {
    const StringVector unknownArguments = unknown();
    if (unknownArguments.empty()) return;
    logInfo("Received arguments: %s", data().arguments.join(" ").buf());
    logError("Unknown argument%s: %s", unknownArguments.size() == 1 ? "" : "s",
             unknownArguments.join(", ").buf());
}

String Args::usage() const {
    StringVector first;
    for (const impl::ArgOption& option : data().options) first.push_back(option.forms.front());
    return String("[") + first.join("|") + "]";
}

String Args::help(const String& name, const String& command, const String& version,
                  const String& arguments, const String& example, const String& noticeText) const {
    // The blank belongs to the arguments, so leaving them out does not double the one before the
    // usage text.
    const String spacedArguments = arguments.isEmpty() ? arguments : String(" ") + arguments;
    String page;
    page << "\n" << name << " " << version << ", " << notice(noticeText) << "\n";
    page << "\nUSAGE\n\n    " << command << spacedArguments << " " << usage() << "\n";
    if (!example.isEmpty()) page << "\nEXAMPLE\n\n    " << command << " " << example << "\n";
    page << "\nOPTIONS\n";
    for (const impl::ArgOption& option : data().options) {
        const String v =
            option.valueName.isEmpty() ? String() : String::format(":<%s>", option.valueName.buf());
        page << "\n    " << option.longName << "\n";
        page << "\n        " << option.forms[0] << v << " [ " << option.forms[1] << v << " ]";
        for (uint64 i = 2; i < option.forms.size(); ++i) page << "\n        " << option.forms[i];
        page << "\n\n        NOTES: " << option.description << "\n";
    }
    page << "\n\n";
    return page;
}

String Args::rawArguments() const {
    return data().arguments.join(" ");
}

StringVector Args::sArgs() const {
    // The returned list shares storage with the parsed one, so a caller's change shows in later
    // queries; argc() and argv() keep the state of the parse.
    return data().arguments;
}

int Args::argc() const {
    return data().argc;
}

const char* const* Args::argv() const {
    return data().argv.data();
}

}  // namespace qm
