#pragma once

#include "corelib/export.h"
#include "corelib/path.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"

namespace qm {

namespace impl {
class Args;
}

// The command line of a host program. An option is written "-" with its short name or "--"
// with its long name, its value after ":" in the same argument ("-i:scene.vsd"); "/?" asks for
// help. Texts beginning with "/" are paths, never options. Four options are built in: version,
// help, input and output; the first argument that is no option serves as the input as well.
//
// A handle: copies share one parsed command line.
class QM_API Args : public RefersTo<IRefCounted> {
public:
    Args(int argc, char** argv);
    // Wide arguments as the system's wide characters (UTF-32 here).
    Args(int argc, wchar_t** argv);
    // Element 0 plays the part of the program name. The list is copied, never changed.
    explicit Args(const StringVector& args);
    Args(const Args& other) = default;
    Args& operator=(const Args& other) = default;
    ~Args() override = default;

    // Registers an option; one with the same long (or else short) name is replaced in place,
    // with a warning. Options added now take part in every query, but not in the parse of
    // version, help, input and output, which the constructor has done.
    void add(const String& shortName, const String& longName, const String& valueName,
             const String& description);

    // `name` may carry "-", "--" or "/" in front; short and long names and forms compare
    // without regard to ASCII case.
    bool have(const String& name) const;
    // The value of the last argument of option `name` with a value; `defaultValue` without one.
    // For input and output: the path found by the parse, even when empty.
    String value(const String& name, const String& defaultValue = String()) const;
    // Every value of option `name` in command-line order (for input and output the parsed path
    // first).
    StringVector values(const String& name) const;

    Path iPath() const;
    Path oPath() const;
    bool versionReqested() const;
    bool helpRequested() const;

    // Option arguments that name no registered option, as written.
    StringVector unknown() const;
    bool ok() const;
    // Logs the command line and the unknown arguments, when there are any.
    void report() const;

    // "[-v|-h|-i|-o]": the first form of every option.
    String usage() const;
    // The help page: name, version and notice (the current year's by default when empty),
    // usage, an optional example and every option with its forms and notes.
    String help(const String& name, const String& command, const String& version,
                const String& arguments, const String& example, const String& notice) const;

    // Every argument, the program name included, joined by " ".
    String rawArguments() const;
    StringVector sArgs() const;
    int argc() const;
    // The arguments' characters, valid while any handle of this command line lives.
    const char* const* argv() const;

private:
    QM_HIDDEN impl::Args& data() const;
};

}  // namespace qm
