/*
 * Parses the icon documents with tinyxml2 and compares them with a handwritten table of sizes and
 * colours. One shared checker serves both the named icons and the fallback, while the remaining
 * tests compare whole texts or the list of names. The table also stands for the complete set of
 * names, so adding or removing an icon means changing it as well.
 */
#include "corelib/icons.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

namespace {

using qm::String;
using qm::icons::svgIcon;

// The sizes are kept as text because they are compared with the attributes character by character:
// "255.999" must appear exactly so.
struct IconCase {
    const char* name;
    const char* width;
    const char* height;
    const char* viewBox;
    // The exact set of colours the drawing uses: another colour fails the check, and so does a
    // listed one that is missing. Order and repeats do not matter.
    std::vector<const char*> colours;
};

const std::vector<IconCase>& iconCases() {
    static const std::vector<IconCase> cases = {
        {"vessa", "33.7539", "49.7734", "0 0 33.75 49.77", {"#007ED8"}},
        {"vessa-b", "288", "288", "0 0 288 288", {"#007ED8"}},
        {"clone-all", "288", "288", "0 0 288 288", {"#888888", "#B4B4B4"}},
        {"clone-one", "288", "288", "0 0 288 288", {"#888888", "#B4B4B4"}},
        {"close", "224", "224", "0 0 224 224", {"#A10000"}},
        {"copy", "288", "288", "0 0 288 288", {"#888888", "#B4B4B4"}},
        {"export", "288", "288", "0 0 288 288", {"#888888", "#B4B4B4"}},
        {"help", "288", "288", "0 0 288 288", {"#A0A0A0"}},
        {"hidden", "256", "255.999", "0 0 256 255.999", {"#4D4D4D"}},
        {"import", "288", "288", "0 0 288 288", {"#888888", "#B4B4B4"}},
        {"info", "288", "288", "0 0 288 288", {"#A0A0A0"}},
        {"inherit", "256", "255.999", "0 0 256 255.999", {"#007ED8"}},
        {"misc", "288", "288", "0 0 288 288", {"#B4B4B4"}},
        {"node-help", "288", "288", "0 0 288 288", {"#A0A0A0"}},
        {"output-link", "224", "224", "0 0 224 224", {"#666666"}},
        {"remove", "224", "224", "0 0 224 224", {"#D50000"}},
        {"visible", "256", "255.999", "0 0 256 255.999", {"#F7DA6D"}},
        {"x", "224", "224", "0 0 224 224", {"#A10000"}},
    };
    return cases;
}

// The colours used by the shapes' fills and strokes.
std::vector<std::string> coloursOf(const tinyxml2::XMLElement* element) {
    std::vector<std::string> colours;
    // An element without one of these attributes adds nothing for it, as with the svg element
    // itself.
    for (const char* attribute : {"fill", "stroke"})
        if (const char* value = element->Attribute(attribute)) colours.push_back(value);
    // Descends into groups, because the question mark's colour sits on its g element and not on
    // the shapes inside. Repeats are kept: "clone-one" yields its box's two colours and then
    // #888888 once for each port.
    for (auto* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::vector<std::string> inner = coloursOf(child);
        colours.insert(colours.end(), inner.begin(), inner.end());
    }
    return colours;
}

// Parses the text and checks the document form every icon shares: XML declaration in UTF-8, the
// SVG 1.1 document type and the svg element's version, profile and size.
void expectSvgDocument(const String& text, const IconCase& c) {
    tinyxml2::XMLDocument doc;
    // A failed ASSERT returns from this helper only; the calling test goes on with its next icon
    // or check.
    ASSERT_EQ(doc.Parse(text.buf(), text.len()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();

    // The declaration has to be the first node; for a node of another kind ToDeclaration gives
    // null, which the next line catches.
    const tinyxml2::XMLDeclaration* declaration = doc.FirstChild()->ToDeclaration();
    ASSERT_NE(declaration, nullptr);
    EXPECT_NE(std::string(declaration->Value()).find("encoding=\"UTF-8\""), std::string::npos);
    // The document type is looked for in the raw text, not in the parsed tree.
    EXPECT_NE(std::string(text.buf()).find("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\""),
              std::string::npos);

    const tinyxml2::XMLElement* svg = doc.RootElement();
    ASSERT_NE(svg, nullptr);
    EXPECT_STREQ(svg->Name(), "svg");
    // A missing attribute reads as null, which EXPECT_STREQ reports as a mismatch with the
    // expected text.
    EXPECT_STREQ(svg->Attribute("version"), "1.1");
    EXPECT_STREQ(svg->Attribute("baseProfile"), "full");
    EXPECT_STREQ(svg->Attribute("width"), c.width);
    EXPECT_STREQ(svg->Attribute("height"), c.height);
    EXPECT_STREQ(svg->Attribute("viewBox"), c.viewBox);
    ASSERT_NE(svg->FirstChildElement(), nullptr);

    // The two loops below check both directions: each colour used must be expected, and each
    // expected colour must be used.
    const std::vector<std::string> used = coloursOf(svg);
    for (const std::string& colour : used) {
        bool allowed = false;
        for (const char* expected : c.colours) allowed |= colour == expected;
        EXPECT_TRUE(allowed) << "unexpected colour " << colour;
    }
    for (const char* expected : c.colours)
        EXPECT_NE(std::find(used.begin(), used.end(), expected), used.end()) << expected;
}

TEST(Icons, EveryIconIsAnSvgDocumentOfItsDeclaredSize) {
    for (const IconCase& c : iconCases()) {
        // Adds the icon's name to failures reported inside the helper, which does not print it
        // itself.
        SCOPED_TRACE(c.name);
        expectSvgDocument(svgIcon(c.name), c);
    }
}

TEST(Icons, UnknownNamesGiveTheFallback) {
    // The helper never reads the name, so it can stay empty here.
    const IconCase fallback{"", "288", "288", "0 0 288 288", {"#B6B6B6"}};
    const String text = svgIcon(String());
    expectSvgDocument(text, fallback);
    // Names are matched exactly, letter case included.
    for (const char* name : {"no-such-icon", "HELP", "Help", "help ", "vessa-", "x.svg"})
        EXPECT_EQ(svgIcon(name), text) << name;
    expectSvgDocument(qm::icons::defaultNodeSvgIcon(), fallback);
    EXPECT_EQ(qm::icons::defaultNodeSvgIcon(), text);
    // Catches an icon whose name is listed but whose lookup misses, since it would return this
    // same text.
    for (const IconCase& c : iconCases()) EXPECT_NE(svgIcon(c.name), text) << c.name;
}

TEST(Icons, NamesAreSortedAndComplete) {
    const qm::StringVector names = qm::icons::svgIconNames();
    // Stops here on a mismatch, before the indexing below relies on the list having elements.
    ASSERT_EQ(names.size(), iconCases().size());
    EXPECT_EQ(names[0], "clone-all");
    EXPECT_EQ(names[1], "clone-one");
    EXPECT_EQ(names[2], "close");
    EXPECT_EQ(names.back(), "x");
    // The strict comparison rules out duplicates as well as disorder. With equal sizes and each
    // expected name found below, the list holds exactly the expected names.
    for (uint64_t i = 1; i < names.size(); ++i) EXPECT_TRUE(names[i - 1] < names[i]) << i;
    for (const IconCase& c : iconCases()) EXPECT_TRUE(names.contains(c.name)) << c.name;

    // Each call gives a list of its own.
    qm::StringVector edited = qm::icons::svgIconNames();
    // Clearing one list must leave the next call's result at full length.
    edited.clear();
    EXPECT_EQ(qm::icons::svgIconNames().size(), iconCases().size());
}

TEST(Icons, HelpAndNodeHelpAreOneDocument) {
    // Both names use the same drawing function, so the texts must be equal; "info" shares only the
    // ring with them.
    EXPECT_EQ(svgIcon("help"), svgIcon("node-help"));
    EXPECT_NE(svgIcon("help"), svgIcon("info"));
}

}  // namespace
