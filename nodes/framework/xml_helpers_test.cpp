/*
 * Checks the XML text cleaner and the dotted-path lookups built on it. The XmlText tests put raw
 * strings straight into an element and compare the cleaned text, first with fixed cases, then with
 * random ones against a plain reference. The fixture tests parse one small document and follow a
 * value from path to element to number, including the ways that chain can end in false.
 */
#include "nodes/framework/xml_helpers.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <random>
#include <string>

namespace qm::vessa_sdk::nodes {
namespace {

// The tab and line feed around 1.5 are deliberate content: the number is read from the trimmed
// text.
constexpr const char* kConstants = R"(<material>
  <optics>
    <ior>	1.5
</ior>
    <samples>
      <count>42</count>
      <empty></empty>
      <word>many</word>
    </samples>
  </optics>
</material>)";

class XmlHelpers : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a document that did not parse.
    void SetUp() override { ASSERT_EQ(m_doc.Parse(kConstants), tinyxml2::XML_SUCCESS); }
    tinyxml2::XMLDocument m_doc;
};

TEST(XmlText, CleansTabsCarriageReturnsAndBlankLines) {
    struct Case {
        const char* raw;
        const char* cleaned;
    };
    // In a run of line feeds the second, fourth and so on are dropped: three leave two, and four
    // also leave two.
    const Case cases[] = {
        {"\t1.5\r\n\r\n", "1.5"}, {"a\tb", "a b"},          {"a\r\rb", "a\nb"},
        {"a\n\n\nb", "a\n\nb"},   {"a\n\n\n\nb", "a\n\nb"}, {"  x  ", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        tinyxml2::XMLElement* element = doc.NewElement("v");
        doc.InsertEndChild(element);
        // Set directly rather than parsed, because tinyxml2's parser turns carriage returns into
        // line feeds before the cleaner could see them.
        element->SetText(c.raw);
        String text;
        ASSERT_TRUE(xmlElementText(element, text));
        EXPECT_EQ(std::string(text.buf()), c.cleaned);
    }
}

// Texts of every mix of tabs, carriage returns and line feeds at every offset (a grid's values
// are cleaned eight bytes at a time between line ends), against the rule written as replaces.
TEST(XmlText, AnyMixOfBlanksAndLineEndsIsCleanedByTheRule) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(7);
    const char alphabet[] = {'a', '7', ' ', '\t', '\r', '\n'};
    for (int round = 0; round < 2000; ++round) {
        std::string raw(1 + random() % 40, 'a');
        for (char& c : raw) c = alphabet[random() % sizeof alphabet];
        std::string expected = raw;
        std::replace(expected.begin(), expected.end(), '\t', ' ');
        std::replace(expected.begin(), expected.end(), '\r', '\n');
        // The search resumes after the line feed that was kept, so that one is not paired again:
        // "\n\n\n" becomes "\n\n", not "\n".
        for (size_t at = expected.find("\n\n"); at != std::string::npos;
             at = expected.find("\n\n", at + 1))
            expected.erase(at, 1);
        const size_t first = expected.find_first_not_of(" \n");
        expected = first == std::string::npos
                       ? std::string()
                       : expected.substr(first, expected.find_last_not_of(" \n") - first + 1);
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        tinyxml2::XMLElement* element = doc.NewElement("v");
        doc.InsertEndChild(element);
        element->SetText(raw.c_str());
        String text;
        // Text made only of blanks and line ends still counts as text: the result is true with an
        // empty string.
        ASSERT_TRUE(xmlElementText(element, text));
        ASSERT_EQ(std::string(text.buf()), expected) << ::testing::PrintToString(raw);
    }
}

TEST_F(XmlHelpers, DottedPathsReadNumbers) {
    double value = 0.0;
    // The search starts at the document node, so the path has to name the root element first.
    EXPECT_TRUE(readXmlDouble(&m_doc, "material.optics.ior", &value));
    EXPECT_EQ(value, 1.5);
    EXPECT_TRUE(readXmlDouble(&m_doc, ".material..optics.ior.", &value)) << "empty parts skip";
    uint64 count = 0;
    EXPECT_TRUE(xmlElementUInt(findXmlElement(&m_doc, "material.optics.samples.count"), count));
    EXPECT_EQ(count, 42u);
}

TEST_F(XmlHelpers, MissingElementsTextsAndNumbersGiveFalse) {
    double value = 7.0;
    EXPECT_EQ(findXmlElement(&m_doc, "material.optics.absent"), nullptr);
    EXPECT_EQ(findXmlElement(nullptr, "material"), nullptr);
    EXPECT_FALSE(readXmlDouble(&m_doc, "material.absent.ior", &value));
    EXPECT_FALSE(readXmlDouble(&m_doc, "material.optics.samples.empty", &value));
    // Here the text is found and only the number parse fails, whereas "empty" above has no text
    // child at all.
    EXPECT_FALSE(readXmlDouble(&m_doc, "material.optics.samples.word", &value));
    EXPECT_FALSE(readXmlDouble(&m_doc, "material.optics.ior", nullptr));
    String text;
    EXPECT_FALSE(xmlElementText(nullptr, text));
    EXPECT_FALSE(xmlElementText(findXmlElement(&m_doc, "material.optics.samples.empty"), text));
}

TEST(XmlMalformed, GivesFalse) {
    tinyxml2::XMLDocument doc;
    EXPECT_NE(doc.Parse("<material><ior>1.5</material>"), tinyxml2::XML_SUCCESS);
    double value = 0.0;
    // tinyxml2 discards the nodes of a document that fails to parse, so the lookup finds no root
    // element.
    EXPECT_FALSE(readXmlDouble(&doc, "material.ior", &value));
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
