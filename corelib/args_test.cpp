/*
 * Exercises the command line handle through its public interface, from literal argument lists to
 * the values, flags and console text that come out. Some tests are tables of command lines with
 * expected results; others build one command line, add options to it and query it. The difference
 * matters because the constructor settles input, output, version and help once, while other
 * queries read the arguments and options as they stand at the call.
 */
#include "corelib/args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "corelib/time_stamp.h"

namespace {

using qm::Args;
using qm::String;
using qm::StringVector;
using qm::testing::texts;

TEST(Args, InputAndOutputFromTheCommandLine) {
    const struct {
        StringVector arguments;
        const char* input;
        const char* output;
    } cases[] = {
        {{"prog", "scene.vsd"}, "scene.vsd", ""},
        {{"prog", "-o:out", "scene.vsd"}, "", "out"},  // only argument 1 can be the input
        {{"prog", "/home/u/scene.vsd", "-o:/tmp/out.png"}, "/home/u/scene.vsd", "/tmp/out.png"},
        {{"prog", "-i:a", "-i:b"}, "b", ""},
        {{"prog", "  --INPUT:x  ", "-O:y"}, "x", "y"},
        {{"prog", "--input:", "-i"}, "", ""},  // no value: no input
        {{"prog", "-i:c:/x"}, "c:/x", ""},     // the value starts after the first ":"
        {{"prog", "/?"}, "", ""},              // the help option is no input
        {{"prog"}, "", ""},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        const Args args(c.arguments);
        const std::string label = c.arguments.join(" ").buf();
        // The default is passed to show that it is not used: for input and output the parsed path
        // is returned even when empty.
        EXPECT_EQ(args.value("input", "default"), c.input) << label;
        EXPECT_EQ(args.value("o", "default"), c.output) << label;
        EXPECT_EQ(args.iPath().isEmpty(), String(c.input).isEmpty()) << label;
        EXPECT_EQ(args.oPath().isEmpty(), String(c.output).isEmpty()) << label;
        EXPECT_TRUE(args.ok()) << label;
    }
}

TEST(Args, RepeatedValues) {
    const Args args(StringVector{"prog", "-i:a", "-i:b"});
    EXPECT_EQ(args.value("input"), "b");
    // The parsed path "b", where the last value won, comes first, followed by both values in their
    // written order.
    EXPECT_EQ(texts(args.values("input")), (std::vector<std::string>{"b", "a", "b"}));
    // Nothing was given for output, yet its empty parsed path still takes one entry; version has
    // no such entry, so its list is empty.
    EXPECT_EQ(texts(args.values("output")), (std::vector<std::string>{""}));
    EXPECT_TRUE(args.values("version").empty());
}

// The rows with both flags false fix the limits of matching: "/h" is a path, "--v" and "-help"
// pair a prefix with the wrong kind of name, and "plain" is no option.
TEST(Args, VersionAndHelpFlags) {
    const struct {
        const char* argument;
        bool version;
        bool help;
    } cases[] = {
        {"-v", true, false},   {"--Version", true, false}, {"/?", false, true},
        {"-H", false, true},   {"--help", false, true},    {"/h", false, false},
        {"--v", false, false}, {"-help", false, false},    {"plain", false, false},
    };
    for (const auto& c : cases) {
        const Args args(StringVector{"prog", c.argument});
        EXPECT_EQ(args.versionReqested(), c.version) << c.argument;
        EXPECT_EQ(args.helpRequested(), c.help) << c.argument;
    }
}

// Names may be given with their prefixes; forms compare without case, but a short name needs
// "-" and a long one "--".
TEST(Args, HaveMatchesTheOptionsForms) {
    const Args args(StringVector{"prog", "-I:a"});
    // Each spelling loses its prefix and is compared without case, so all reach the input option,
    // and the argument "-I" matches its form "-i".
    for (const char* name : {"input", "--input", "/input", "-i", "I"}) {
        EXPECT_TRUE(args.have(name)) << name;
    }
    EXPECT_FALSE(args.have("output"));
    EXPECT_FALSE(args.have("unregistered"));
    EXPECT_FALSE(Args(StringVector{"prog", "-input:a"}).have("input"));
    EXPECT_FALSE(Args(StringVector{"prog", "--i:a"}).have("input"));
}

TEST(Args, AddedOptionsAndDefaults) {
    // Unknown while the constructor parses, these options are recognised once added, because the
    // queries scan the arguments at each call.
    Args args(StringVector{"prog", "-s:a", "--scene: b ", "--count:"});
    args.add("s", "scene", "file", "Scene to render.");
    args.add("c", "count", "n", "How many.");
    EXPECT_EQ(args.value("scene", "d"), "b");
    EXPECT_EQ(texts(args.values("scene")), (std::vector<std::string>{"a", "b"}));
    // The argument "--count:" is present but has an empty value, which counts as none, so the
    // default applies.
    EXPECT_EQ(args.value("count", "7"), "7");
    EXPECT_EQ(args.value("input", "d"), "");  // the parsed input, never the default
    EXPECT_TRUE(args.ok());
    EXPECT_EQ(args.usage(), "[-v|-h|-i|-o|-s|-c]");
    // A second command line shows only the built-in options, so additions belong to one parsed
    // line and not to the process.
    EXPECT_EQ(Args(StringVector{"prog"}).usage(), "[-v|-h|-i|-o]");
}

// The paths "/tmp/a.vsd", "/usr/lib" and "/i:a" are no options and so not unknown ones, while a
// lone "-" is. The log text covers singular and plural and stays empty when nothing is unknown.
TEST(Args, UnknownOptionsAreReported) {
    const struct {
        StringVector arguments;
        std::vector<std::string> unknown;
        const char* logged;
    } cases[] = {
        {{"prog", "-x", "/tmp/a.vsd", "-i:a"},
         {"-x"},
         "[INFO] Received arguments: prog -x /tmp/a.vsd -i:a\n"
         "[ERROR] Unknown argument: -x\n"},
        {{"prog", "-x:1", "--why", "-", "-v"},
         {"-x:1", "--why", "-"},
         "[INFO] Received arguments: prog -x:1 --why - -v\n"
         "[ERROR] Unknown arguments: -x:1, --why, -\n"},
        {{"-x", "/usr/lib", "/i:a"}, {}, ""},  // the program name is never unknown
    };
    for (const auto& c : cases) {
        const Args args(c.arguments);
        EXPECT_EQ(texts(args.unknown()), c.unknown);
        EXPECT_EQ(args.ok(), c.unknown.empty());
        EXPECT_EQ(qm::testing::consoleOutputOf([&] { args.report(); }), c.logged);
    }
}

TEST(Args, RedefiningAnOptionReplacesItInPlace) {
    Args args(StringVector{"prog", "-i:a", "--image:b"});
    const std::string warnings = qm::testing::consoleOutputOf([&] {
        // The first call takes over the input entry through its short name, the second the output
        // entry through its long name.
        args.add("i", "image", "path", "Image.");
        args.add("x", "output", "", "Other output.");
    });
    EXPECT_EQ(warnings,
              "[WARN] Redefining arg with short form: 'i'\n"
              "[WARN] Redefining arg with long form: 'output'\n");
    EXPECT_EQ(args.usage(), "[-v|-h|-i|-x]");
    EXPECT_TRUE(args.have("image"));
    // The argument "-i:a" now belongs to image, because the form "-i" went with the replaced
    // entry; the name "input" finds no option any more.
    EXPECT_EQ(texts(args.values("image")), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(args.have("input"));
    EXPECT_EQ(args.value("input"), "a");  // the parse is not repeated
}

TEST(Args, HelpPage) {
    Args args(StringVector{"prog"});
    args.add("s", "scene", "", "Scene.");
    const String page =
        args.help("Renderer", "render", "1.2", "scene.vsd", "-o:x.png a.vsd", "(c) Someone");
    EXPECT_EQ(page,
              "\nRenderer 1.2, (c) Someone\n"
              "\nUSAGE\n\n    render scene.vsd [-v|-h|-i|-o|-s]\n"
              "\nEXAMPLE\n\n    render -o:x.png a.vsd\n"
              "\nOPTIONS\n"
              "\n    version\n\n        -v [ --version ]\n\n        NOTES: Print application "
              "version to the console.\n"
              "\n    help\n\n        -h [ --help ]\n        /?\n\n        NOTES: Print this "
              "help text.\n"
              "\n    input\n\n        -i:<path> [ --input:<path> ]\n\n        NOTES: Input file "
              "path.\n"
              "\n    output\n\n        -o:<path> [ --output:<path> ]\n\n        NOTES: Output "
              "file path.\n"
              "\n    scene\n\n        -s [ --scene ]\n\n        NOTES: Scene.\n"
              "\n\n");

    // Without arguments, example and notice: no blank, no example block, this year's notice (the
    // year read just before or just after the page, so that a change of year cannot fail it).
    const qm::uint64 yearBefore = qm::sys::Time::year();
    const String plainPage = Args(StringVector{"prog"}).help("R", "r", "1", "", "", "");
    const qm::uint64 yearAfter = qm::sys::Time::year();
    const String firstLines = plainPage.left(plainPage.find("\nOPTIONS"));
    EXPECT_TRUE(firstLines.startsWith("\nR 1, ")) << firstLines.buf();
    EXPECT_TRUE(firstLines.contains(String(yearBefore)) || firstLines.contains(String(yearAfter)))
        << firstLines.buf();
    // One blank between "r" and "[" shows that empty arguments add none of their own.
    EXPECT_TRUE(firstLines.endsWith("\n\nUSAGE\n\n    r [-v|-h|-i|-o]\n")) << firstLines.buf();
}

TEST(Args, ArgumentViews) {
    const StringVector given{"prog", " -i:a ", "b"};
    const Args args(given);
    EXPECT_EQ(given[1], " -i:a ");  // the caller's list is not changed
    EXPECT_EQ(texts(args.sArgs()), (std::vector<std::string>{"prog", "-i:a", "b"}));
    EXPECT_EQ(args.rawArguments(), "prog -i:a b");
    ASSERT_EQ(args.argc(), 3);
    EXPECT_STREQ(args.argv()[1], "-i:a");
    EXPECT_EQ(args.argv()[3], nullptr);

    // The list is shared with the command line; changing it leaves the pointer view valid.
    StringVector shared = args.sArgs();
    shared[2] = "changed";
    shared.clear();
    EXPECT_STREQ(args.argv()[2], "b");

    // A copy shares the parsed line, and the views outlive the handle they came from.
    const char* const* argv = nullptr;
    {
        const Args copy = args;
        argv = copy.argv();
    }
    // The copy is gone, but `args` still holds the same parsed line, which keeps the characters
    // alive.
    EXPECT_STREQ(argv[2], "b");
}

TEST(Args, NarrowAndWideArguments) {
    // Writable arrays, because the constructors take pointers to non-const characters. The escaped
    // bytes are the UTF-8 form of one letter and must pass through unchanged.
    char program[] = "prog";
    char input[] = "-i:sc\xc3\xa8ne.vsd";
    char* narrow[] = {program, input, nullptr};
    EXPECT_EQ(Args(2, narrow).value("input"), "sc\xc3\xa8ne.vsd");

    wchar_t wideProgram[] = L"prog";
    wchar_t wideInput[] = L"-o:\u00e9t\u00e9.png";
    wchar_t* wide[] = {wideProgram, wideInput, nullptr};
    // Each U+00E9 of the wide text comes back as the two UTF-8 bytes c3 a9.
    EXPECT_EQ(Args(2, wide).value("output"), "\xc3\xa9t\xc3\xa9.png");
}

}  // namespace
