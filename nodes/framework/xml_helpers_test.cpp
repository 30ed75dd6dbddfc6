#include "nodes/framework/xml_helpers.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>

namespace qm::vessa_sdk::nodes {
namespace {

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
    void SetUp() override { ASSERT_EQ(m_doc.Parse(kConstants), tinyxml2::XML_SUCCESS); }
    tinyxml2::XMLDocument m_doc;
};

TEST(XmlText, CleansTabsCarriageReturnsAndBlankLines) {
    struct Case {
        const char* raw;
        const char* cleaned;
    };
    const Case cases[] = {
        {"\t1.5\r\n\r\n", "1.5"}, {"a\tb", "a b"},          {"a\r\rb", "a\nb"},
        {"a\n\n\nb", "a\n\nb"},   {"a\n\n\n\nb", "a\n\nb"}, {"  x  ", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        tinyxml2::XMLElement* element = doc.NewElement("v");
        doc.InsertEndChild(element);
        element->SetText(c.raw);
        String text;
        ASSERT_TRUE(xmlElementText(element, text));
        EXPECT_EQ(std::string(text.buf()), c.cleaned);
    }
}

TEST_F(XmlHelpers, DottedPathsReadNumbers) {
    double value = 0.0;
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
    EXPECT_FALSE(readXmlDouble(&doc, "material.ior", &value));
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
