/*
 * Checks help sections, the index, icons and whole pages built from small node definitions given
 * as text. A test parses its definitions into a RecordingScene, renders them, and compares the
 * result with a golden file, with expected fragments, or with what command-line checkers report
 * about the written page. Definitions must be parsed before they are looked up. One test needs
 * xmllint and python3 to be installed.
 */
#include "sdk/help/node_help.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "sdk/help/node_help_page.h"
#include "sdk/help/node_help_rows.h"
#include "sdk/testing/vnf_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

using testing::defineNodeType;
using testing::definition;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::parseVnfText;
using testing::RecordingScene;

// A material with a layout of a plain input, a header group, an object array and an output. The
// help of "tint" is its author's own missing-help mark, which the page shows marked.
constexpr const char* kPlastic = R"({
    "plastic": {
        "label": {"en": "Glossy Plastic"},
        "help": {"en": "A smooth\nsurface."},
        "svgIcon": "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"><g id=\"SVGID_1_\"/></svg>",
        "inputs": {
            "roughness": {"type": "real", "value": 0.25, "label": {"en": "Roughness"},
                          "help": {"en": "How rough."}},
            "mode": {"type": "string", "value": "fast", "label": {"en": "Mode"},
                     "enum": {"values": ["fast", "exact"], "help": {"en": ["Quick.", ""]}}},
            "coats": {"type": "object[]", "label": {"en": "Coats"},
                      "inputs": {"weight": {"type": "real", "help": {"en": "Coat weight."}},
                                 "tint": {"type": "rgba", "help": {"en": "todo"}}}}
        },
        "layout": ["roughness", {"header": {"en": "Finish"}, "layout": ["mode"]},
                   {"object": "coats", "layout": ["weight", "tint"]}],
        "outputs": {"out": {"type": "rgba", "label": {"en": "Colour"}, "help": {"en": "The colour."}}}
    }
})";

// Every text a definition can hold, laced with markup.
constexpr const char* kEvil = R"({
    "evil": {
        "label": {"en": "<script>alert(1)</script>"},
        "help": {"en": "<script>x</script> onload=\"go()\" & tab\there"},
        "svgIcon": "<svg onload=\"go()\"><script>alert(2)</script></svg>",
        "inputs": {
            "bad": {"type": "string", "value": "say \"<script>\"", "label": {"en": "<b onload=x>"},
                    "help": {"en": "<script>&\t\""}, 
                    "enum": {"values": ["<script>"], "labels": {"en": ["<script>\"&"]},
                             "help": {"en": ["<i onload=\"x\">\t"]}}},
            "group": {"type": "object", "inputs": {"inner": {"type": "real",
                      "label": {"en": "<script>"}}}}
        },
        "layout": [{"header": {"en": "<script>H</script>"}, "layout": ["bad"]}, "group"],
        "outputs": {"o": {"type": "real", "label": {"en": "<script>"}, "help": {"en": "\"&\""}}}
    }
})";

// Without VESSA_TEST_SOURCE_DIR the path is relative to the working directory, so the tests must
// then be started from the source root.
std::string goldenPath(const char* name) {
    const char* root = std::getenv("VESSA_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/sdk/testdata/help/" + name;
}

// Binary mode lets comparisons see the file's exact bytes. A file that cannot be opened gives an
// empty string, so it shows up as a mismatch and not as a read error.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string text(const String& s) {
    return std::string(s.buf(), s.len());
}

// What a shell command printed on its standard output and error, and its exit status.
struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs `command` (paths from a TempFolder, which need no quoting), its output captured in `folder`.
CommandResult run(const qm::testing::TempFolder& folder, const std::string& command) {
    const std::string capture = folder / "command.txt";
    CommandResult result;
    // The call waits for the shell, so the capture file is complete when it is read. The order of
    // the redirections matters: reversed, error text would miss the file.
    result.status = std::system((command + " >" + capture + " 2>&1").c_str());
    result.output = fileText(capture);
    std::remove(capture.c_str());
    return result;
}

// Gives a test a scene prepared by defineNodeType, and helpers that lead from definition text to
// section, page and page file. gtest builds a new fixture for each test, so definitions do not
// carry over. Members are destroyed in reverse order, the scene before the folder.
class NodeHelp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(defineNodeType(scene)); }

    void define(const char* vnf) {
        const testing::VnfParse result = parseVnfText(scene, vnf);
        // A failed ASSERT leaves this helper but not the calling test, which goes on after the
        // failure is recorded.
        ASSERT_TRUE(result.ok) << result.log;
    }
    String section(const char* type) { return nodeHtmlHelp(definition(scene, type), false); }
    vessa_sdk::Node handle(const char* type) { return vessa_sdk::Node(definition(scene, type)); }

    // The page the scene writes, around the sections of `types`, all in one category.
    String page(std::initializer_list<const char*> types, const char* category = "materials") {
        // The parts below are put together in the same order as in Scene::htmlHelp, so the checks
        // on this page speak for the layout of the scene's own page.
        ds::HashMap<String, NodeVector> byCategory;
        NodeVector nodes;
        for (const char* type : types) nodes.push_back(handle(type));
        byCategory.set(category, nodes);
        StringIO out;
        out << htmlHelpDocumentStart("Vessa Node Definitions") << htmlHelpHeader()
            << htmlHelpJumpTo(StringVector{category}, byCategory) << "<div id=help-pane>\n";
        for (const char* type : types) out << section(type);
        out << "</div>\n" << htmlHelpFooter() << "</body></html>\n";
        return out.str();
    }

    // The page written to a file, for the command-line checkers.
    std::string pageFile(const String& html) {
        const std::string path = folder / "page.html";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a checker opens it.
        std::ofstream(path, std::ios::binary) << text(html);
        return path;
    }

    // Every file a test writes: a folder of its own, removed with it.
    const qm::testing::TempFolder folder;
    RecordingScene scene;
};

// Fixes the section byte for byte, so an intended change of its markup needs a new golden file.
// The standalone form must be the same section between a document start titled with the node's
// label and the closing tags.
TEST_F(NodeHelp, SectionEqualsTheGoldenFileAlsoAsAPage) {
    define(kPlastic);
    const String plastic = section("plastic");
    EXPECT_EQ(text(plastic), fileText(goldenPath("plastic.html")));
    EXPECT_EQ(text(nodeHtmlHelp(definition(scene, "plastic"), true)),
              text(htmlHelpDocumentStart("Glossy Plastic")) + text(plastic) + "</body></html>");
    EXPECT_EQ(handle("plastic").htmlHelp(false), plastic);
}

// The category name is laced with markup as well. The first three checks alone would also pass if
// a text were dropped, so the list after them requires the escaped forms to be present.
TEST_F(NodeHelp, EveryDefinitionTextIsEscaped) {
    define(kEvil);
    const std::string html = text(page({"evil"}, "<script>cat</script>"));
    EXPECT_THAT(html, Not(HasSubstr("<script")));
    EXPECT_THAT(html, Not(HasSubstr("<b onload")));
    EXPECT_THAT(html, Not(HasSubstr("<i onload")));
    // The default passes through two layers: it is first written as a quoted string with
    // backslashes before its inner quotes, then escaped for HTML. The enum label stands at
    // 1.500000em because its input is at depth 0 and items go one level deeper.
    for (const char* shown : {
             "<th class=vessa-layout-header colspan=4>&lt;script&gt;H&lt;/script&gt;</th>",
             "<div class=vessa-toc-cat-header>&lt;script&gt;cat&lt;/script&gt;</div>",
             "<li><a href=#evil>&lt;script&gt;alert(1)&lt;/script&gt;</a></li>",
             "<th class=vessa-layout-header colspan=2>&lt;script&gt;alert(1)&lt;/script&gt;</th>",
             "&lt;script&gt;x&lt;/script&gt; onload=&quot;go()&quot; &amp; tab&nbsp;here",
             "&lt;b onload=x&gt;<br /><span>(bad)</span>",
             "<td class=vessa-td-info>&lt;script&gt;&amp;&nbsp;&quot;</td>",
             "title=\"&quot;say \\&quot;&lt;script&gt;\\&quot;&quot;\">",
             "<div style='padding-left:1.500000em'>&lt;script&gt;&quot;&amp;</div>",
             "<td class=vessa-td-enum-info>&lt;i onload=&quot;x&quot;&gt;&nbsp;</td>",
             "title=\"&lt;script&gt;\">value = &quot;&lt;script&gt;&quot;</td>",
             "<td class=vessa-td-info>&quot;&amp;&quot;</td>",
         })
        EXPECT_THAT(html, HasSubstr(shown));
}

// Looks at the page as a parser does, which catches markup that a search for fixed substrings
// could miss. The icon of "evil" keeps its script and event attribute, but inside base64 image
// data, so the parser must find none of either.
TEST_F(NodeHelp, PageParsesAsHtmlWithNoScriptAndOneEventAttribute) {
    define(kPlastic);
    define(kEvil);
    const std::string path = pageFile(page({"plastic", "evil"}));

    const CommandResult lint = run(folder, "xmllint --html --noout " + path);
    EXPECT_EQ(lint.status, 0) << lint.output;
    EXPECT_EQ(lint.output, "");

    // Python's parser lists the elements and attributes a browser would see, and decodes the
    // embedded icons.
    const char* script = R"PY(
import base64, sys
from html.parser import HTMLParser
class Page(HTMLParser):
    def __init__(self):
        super().__init__(); self.scripts = 0; self.events = []; self.svgs = 0; self.icons = []
    def handle_starttag(self, tag, attrs):
        self.scripts += tag == "script"; self.svgs += tag == "svg"
        self.events += [tag + "." + k for k, v in attrs if k.startswith("on")]
        for k, v in attrs:
            if k == "src" and v.startswith("data:image/svg+xml;base64,"):
                self.icons.append(base64.b64decode(v.split(",", 1)[1]).decode())
p = Page(); p.feed(open(sys.argv[1]).read())
print("scripts", p.scripts, "svgs", p.svgs, "events", ",".join(p.events))
print("evil icon", any(i.startswith("<svg onload") and "<script>alert(2)" in i for i in p.icons))
print("plastic icon", any("SVGID_plastic1_" in i and not i.startswith("<?xml") for i in p.icons))
)PY";
    const std::string scriptPath = folder / "check.py";
    std::ofstream(scriptPath) << script;
    const CommandResult check = run(folder, "python3 " + scriptPath + " " + path);
    EXPECT_EQ(check.status, 0) << check.output;
    // With no event attribute found the joined list is empty, but print still puts a space before
    // it, hence the space that ends the first line. The last line shows that the plastic icon has
    // lost its XML declaration and that SVGID_1_ became SVGID_plastic1_.
    EXPECT_EQ(check.output, "scripts 0 svgs 0 events \nevil icon True\nplastic icon True\n");
}

TEST_F(NodeHelp, HelpCellsMarkMissingHelpAndKeepLineBreaks) {
    struct Case {
        const char* help;
        const char* cell;
    };
    const Case cases[] = {
        {"", "<span class=vessa-todo>TODO</span>"},
        {"todo", "<span class=vessa-todo>todo</span>"},
        {"ToDo", "<span class=vessa-todo>ToDo</span>"},
        {"to do", "to do"},
        {"a<b\tc", "a&lt;b&nbsp;c"},
        {"one\ntwo", "one<br />two"},
    };
    for (const Case& c : cases) EXPECT_EQ(htmlHelpCell(c.help), c.cell) << c.help;
}

// A definition's own text that reads like a placeholder of a row is shown as written.
TEST_F(NodeHelp, RowsShowPlaceholderLikeTextsAsWritten) {
    define(R"({"T": {"inputs": {
        "gain": {"type": "string", "value": "[NAME]", "label": {"en": "Gain [HELP]"},
                 "help": {"en": "Loud [TYPE]"},
                 "enum": {"values": ["[NAME]"], "labels": {"en": ["Pick [VALUE]"]},
                          "help": {"en": ["Item [INDENT]"]}}}},
        "outputs": {"o": {"type": "real", "label": {"en": "Out [HELP]"}, "help": {"en": "[DEF]"}}}}})");
    // The label stands before [HELP] in the row template, so replacing one placeholder after
    // another over the whole row would change "Gain [HELP]". These checks hold because filled does
    // not search what it has inserted.
    const std::string html = text(section("T"));
    for (const char* shown :
         {">Gain [HELP]<br /><span>(gain)</span>", "<td class=vessa-td-info>Loud [TYPE]</td>",
          "title=\"&quot;[NAME]&quot;\">&quot;[NAME]&quot;</td>", ">Pick [VALUE]</div>",
          "<td class=vessa-td-enum-info>Item [INDENT]</td>", ">Out [HELP]<br /><span>(o)</span>",
          "<td class=vessa-td-info>[DEF]</td>"})
        EXPECT_THAT(html, HasSubstr(shown));
}

// The page is a standards-mode document with a title whose only links are its own sections; a
// cell's title holds no markup.
TEST_F(NodeHelp, PageHasADoctypeATitleAndOnlyLinksOfItsOwn) {
    define(kPlastic);
    const std::string html = text(page({"plastic"}));
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html><head>\n", 0), 0u);
    EXPECT_THAT(html, HasSubstr("<title>Vessa Node Definitions</title>"));
    EXPECT_THAT(html, Not(HasSubstr("<select")));
    EXPECT_THAT(html, Not(HasSubstr("href='")));
    // The plastic icon has an xmlns attribute that would be found here if the icon were written
    // into the page as plain markup instead of base64.
    EXPECT_THAT(html, Not(HasSubstr("=\"http")));
    EXPECT_THAT(html, Not(HasSubstr("title=\"<")));
    EXPECT_THAT(html, HasSubstr("<li><a href=#plastic>"));
}

// The definition has no layout, so the plain table with an "Input" heading is expected. Indents
// grow by 1.5em a level: "size" at depth 0 gives 0.000000, "depth" inside "frame" gives 1.500000,
// and "z" inside that gives 3.000000.
TEST_F(NodeHelp, PlainTablesHideUnderscoreInputsAndIndentMembers) {
    define(R"({"plain": {"inputs": {"_secret": {"type": "string"}, "size": {"type": "real"},
                 "frame": {"type": "object", "inputs": {"depth": {"type": "object",
                            "inputs": {"z": {"type": "real"}}}}}}}})");
    const std::string html = text(section("plain"));
    EXPECT_THAT(html, HasSubstr("<th class=vessa-th-name>Input</th>"));
    EXPECT_THAT(html, Not(HasSubstr("_secret")));
    EXPECT_THAT(html, Not(HasSubstr("_libID")));
    EXPECT_THAT(html, HasSubstr("<div style='padding-left:0.000000em'>Size<br />"));
    EXPECT_THAT(html, HasSubstr("<div style='padding-left:1.500000em'>Depth<br />"));
    EXPECT_THAT(html, HasSubstr("<div style='padding-left:3.000000em'>z<br />"));
}

// Runs without the fixture, whose SetUp calls defineNodeType, and defines "node" in its own text.
// The same opening words stay as help for "node" but give way to the missing-help sentence for
// "thing".
TEST(NodeHelpText, TypeHelpStartingNodeIsIsATodoExceptOnNode) {
    RecordingScene scene;
    const testing::VnfParse parsed =
        parseVnfText(scene, R"({"node": {"help": {"en": "Node is the base."}},
                                                       "thing": {"help": {"en": "Node is a thing."}}})");
    ASSERT_TRUE(parsed.ok) << parsed.log;
    const char* todo = "<strong class=vessa-todo>TODO:</strong> there is not yet help";
    EXPECT_THAT(text(nodeHtmlHelp(definition(scene, "node"), false)),
                HasSubstr("<p class=vessa-node-help>Node is the base.</p>"));
    EXPECT_THAT(text(nodeHtmlHelp(definition(scene, "thing"), false)), HasSubstr(todo));
}

// The layout puts "second" after the group, yet it must appear above the group's heading, with
// "third" below it. An empty layout is not the same as none: "bare" gets an empty table and its
// input is not listed.
TEST_F(NodeHelp, LayoutListsPlainEntriesBeforeHeaderGroups) {
    define(R"({"T": {"inputs": {"first": {"type": "real"}, "second": {"type": "real"},
                                "third": {"type": "real"}},
                     "layout": ["first", {"header": {"en": "Group"}, "layout": ["third"]}, "second"]},
               "bare": {"inputs": {"x": {"type": "real"}}, "layout": []}})");
    const std::string html = text(section("T"));
    const auto first = html.find("(first)");
    const auto second = html.find("(second)");
    const auto group = html.find(">Group</th>");
    const auto third = html.find("(third)");
    // A failed find returns npos, the largest value, so without this check a missing group would
    // let the next two comparisons pass.
    ASSERT_NE(group, std::string::npos);
    EXPECT_LT(first, group);
    EXPECT_LT(second, group);
    EXPECT_LT(group, third);
    EXPECT_THAT(text(section("bare")), HasSubstr("</p>\n<table>\n</table>\n"));
    EXPECT_THAT(text(section("bare")), Not(HasSubstr("vessa-th-name")));
}

TEST_F(NodeHelp, EnumItemsWithoutHelpGetNoRows) {
    define(R"({"T": {"inputs": {"mode": {"type": "string", "enum": {"values": ["a", "b"]}}}}})");
    EXPECT_THAT(text(section("T")), Not(HasSubstr("vessa-tr-enum-row")));
}

// The type's name is worked into the ids: SVGID_1_ becomes SVGID_a1_ in one icon and SVGID_b1_ in
// the other, so the two stay distinct on one page. Type "b" also shows that the XML declaration
// goes together with the line break after it.
TEST_F(NodeHelp, IconsAreDataImagesWithIdsOfTheirType) {
    define(R"({"a": {"svgIcon": "<svg><g id=\"SVGID_1_\"/></svg>"},
               "b": {"svgIcon": "<?xml version=\"1.0\"?>\n<svg><g id=\"SVGID_1_\"/></svg>"},
               "none": {}})");
    EXPECT_EQ(htmlSvgImage("<svg/>"), "<img src=\"data:image/svg+xml;base64,PHN2Zy8+\">");
    EXPECT_EQ(text(htmlHelpIcon(handle("a"))),
              text(htmlSvgImage("<svg><g id=\"SVGID_a1_\"/></svg>")));
    EXPECT_EQ(text(htmlHelpIcon(handle("b"))),
              text(htmlSvgImage("<svg><g id=\"SVGID_b1_\"/></svg>")));
    EXPECT_EQ(text(htmlHelpIcon(handle("none"))), text(htmlSvgImage(htmlHelpMissingIconSymbol())));
}

TEST_F(NodeHelp, IconsBesideALibraryFileServeTypesWithoutTheirOwn) {
    const std::filesystem::path root = folder.path();
    std::filesystem::create_directories(root / "wood-1");
    std::ofstream(root / "wood-1.vnf")
        << R"({"libInfo": {"name": "Wood", "prefix": "wd", "version": "1.0",
                           "sdkVersion": "26.4.0.0"},
               "wdBase": {}, "wdOak": {"bases": ["wdBase"]}})";
    std::ofstream(root / "wood-1" / "wdBase.svg") << "<svg id='base'/>";
    auto* library = new LibInfo();
    ASSERT_TRUE(library->load((root / "wood-1.vnf").c_str())) << library->status().buf();
    const testing::VnfParse parsed = parseVnfText(scene, "", library);
    ASSERT_TRUE(parsed.ok) << parsed.log;

    // The scene binds each new definition to its library after the parse.
    definition(scene, "wdOak")->bindEntryPoints(library);
    EXPECT_EQ(text(htmlHelpIcon(handle("wdOak"))), text(htmlSvgImage("<svg id='base'/>")));
    // Written after the first lookup and without reloading the library, so the next lookup must
    // see the folder as it is now, not a remembered result.
    std::ofstream(root / "wood-1" / "wdOak.svg") << "<svg id='oak'/>";
    EXPECT_EQ(text(htmlHelpIcon(handle("wdOak"))), text(htmlSvgImage("<svg id='oak'/>")));
    library->decRef();
}

// Covers two ways of having no nodes: "empty" is in the map with no entries, and "missing" is not
// in the map at all. Neither may get a heading.
TEST_F(NodeHelp, IndexLeavesOutEmptyAndMissingCategories) {
    define(R"({"lamp": {"label": {"en": "Lamp"}}})");
    ds::HashMap<String, NodeVector> byCategory;
    byCategory.set("lights", NodeVector{handle("lamp")});
    byCategory.set("empty", NodeVector());
    const std::string html =
        text(htmlHelpJumpTo(StringVector{"empty", "lights", "missing"}, byCategory));
    EXPECT_THAT(html, HasSubstr("<div class=vessa-toc-cat-header>Lights</div>\n"
                                "<ul class=vessa-toc-cat-list>\n<li><a href=#lamp>Lamp</a></li>\n"
                                "</ul>\n</div>\n"));
    // The heading for "lights" is shown as "Lights", so the names left out are searched for with a
    // capital as well; a search for the lower-case forms would prove nothing.
    EXPECT_THAT(html, Not(HasSubstr(">Empty<")));
    EXPECT_THAT(html, Not(HasSubstr(">Missing<")));
}

// The default-constructed Layout has a type that no case of the switch handles. The branch it
// reaches uses neither the node nor the input, so empty handles are enough here.
TEST_F(NodeHelp, InvalidLayoutEntriesAreLoggedAndWriteNothing) {
    StringIO out;
    const std::string log = qm::testing::consoleOutputOf([&] {
        htmlHelpLayoutRows(out, vessa_sdk::Node(), vessa_sdk::Input(), vessa_sdk::Layout(), 0);
    });
    EXPECT_THAT(log, HasSubstr("Invalid layout type."));
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
