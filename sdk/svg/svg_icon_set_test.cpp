/*
 * Checks the embedded icons from their file names down to their rendered pixels, and the structure
 * of the third-party notices. The first tests cut raw bytes out of the shared blob by each file's
 * offset and size; the later ones go through Scene, so that name lookup, the renderer module and
 * the bitmap accessors are exercised together. One test needs the rsvg-convert program, named by
 * VESSA_TEST_RSVG_CONVERT, and the image module to read its PNG files back. Renderings use
 * background 0 and red-first order, so undrawn pixels stay transparent and bytes compare directly
 * with RGBA.
 */
#include "sdk/svg/svg_icon_set.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "corelib/icons.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/scene_handle.h"
#include "sdk/api/svg_handle.h"
#include "sdk/colour/image_io.h"
#include "sdk/svg/third_party_notices.h"

namespace qm::vessa_sdk::impl {
namespace {

constexpr const char kByteOrderMark[] = "\xEF\xBB\xBF";
// Compared byte for byte together with the document type, so even a change of quotes or spacing in
// an icon file fails.
constexpr const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
constexpr const char kDocumentType[] =
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
    "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">";

// Every icon the set must hold, so that a lost file fails here rather than at a host.
constexpr const char kExpectedNames[] = R"(
    areaLight arrowDown arrowLeft arrowRight arrowUp autoSelectOff autoSelectOn bevel
    blendMaterial blueDot bumpMap camera carPaint ceramic checker clipPlane clone cloneAll
    cloneOne closeDisabled closeHovered closeNormal closePressed color colorBlend colorRamp
    complexIor complexLayer complexMaterial complexSheet conductor copy cube cylinder dateTime
    dielectric dir directionalLight disableDome disk emitter emitterProjector environment export
    fileTexture filterCaustics flakes geometry glass gold grass grassPlane greenDot grid
    groundPlane hamburgerMenu help hidden imageDome import info inherit instancer lambert layer
    layeredConductor layeredDielectric layers lens lensFilter light liveLights location material
    materials maths mesh metal minusSign misc missing node nodeHelp noise normalMap nullMaterial
    number orenNayar panel pass paste path pbr percent plane plastic plusSign pointLight polygon
    polypropylene postEffect principled quickMaterial rampInOut randomColor randomNumber redDot
    refMaterial reference region remove renderFlags renderPass rgbXform scalarToVector scatter
    scattering scratches sensor settings sheet skyDome spd spectrum sphere spotLight
    stackMaterial string subdivision subsurface sun swapOrientation temperature texform texture
    thicknessMap thinFilm timeSpan tonemapping tree triplanar uber urethane vectorToScalar vessa
    vessa_b visible volumetricMaterial voronoi water xform yellowDot)";

// The size is passed on, so a zero byte in the data does not end the string early.
std::string textOf(const ds::Vector<unsigned char>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// An icon file's bytes, cut from the set's.
std::string textOf(const EmbeddedFile& file) {
    return textOf(svgIconSet()).substr(file.offset, file.size);
}

std::string stemOf(const EmbeddedFile& file) {
    const std::string name = file.name;
    // Cuts four characters without looking at them: "areaLight.svg" has 13 and leaves the 9 of
    // "areaLight". The names test asserts that each file does end in ".svg".
    return name.substr(0, name.size() - 4);
}

// Fails the test on any element that carries words: the icons are drawings only.
bool hasTextElement(const tinyxml2::XMLElement* element) {
    // The loop covers siblings and the recursion covers children, so the whole tree below the
    // first element is searched. A null element, as a childless one passes down, gives false.
    for (; element; element = element->NextSiblingElement()) {
        const std::string tag = element->Name();
        if (tag == "text" || tag == "tspan" || tag == "textPath") return true;
        if (hasTextElement(element->FirstChildElement())) return true;
    }
    return false;
}

TEST(SvgIconSet, HoldsExactlyTheExpectedNames) {
    std::set<std::string> expected, registered;
    std::istringstream names(kExpectedNames);
    // Extraction splits at any white space, so the line breaks and indentation of the raw string
    // do not matter.
    for (std::string name; names >> name;) expected.insert(name);
    for (const EmbeddedFile& file : svgIconSetFiles()) {
        ASSERT_TRUE(std::string(file.name).ends_with(".svg")) << file.name;
        // A repeated file name would vanish in the set and go unseen by the comparison below; the
        // failed insert reports it.
        EXPECT_TRUE(registered.insert(stemOf(file)).second) << file.name;
    }
    // Pins the list itself: a name dropped from both the list and the icons would still leave the
    // two sets equal.
    EXPECT_EQ(expected.size(), 152u);
    EXPECT_EQ(registered, expected);
}

TEST(SvgIconSet, EveryIconIsAMarkedSvg11DocumentWithASquareViewBox) {
    for (const EmbeddedFile& file : svgIconSetFiles()) {
        SCOPED_TRACE(file.name);
        const std::string text = textOf(file);
        // The line ends are single line feeds, so a file saved with carriage returns fails here.
        const std::string prologue =
            std::string(kByteOrderMark) + kDeclaration + "\n" + kDocumentType + "\n";
        ASSERT_EQ(text.substr(0, prologue.size()), prologue);

        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(text.data(), text.size()), tinyxml2::XML_SUCCESS)
            << document.ErrorStr();
        const tinyxml2::XMLElement* root = document.RootElement();
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->Name(), "svg");
        EXPECT_STREQ(root->Attribute("version"), "1.1");
        EXPECT_STREQ(root->Attribute("xmlns"), "http://www.w3.org/2000/svg");
        // A missing or non-numeric width reads as 0, which the next check rejects.
        const int size = root->IntAttribute("width");
        EXPECT_TRUE(size == 288 || size == 256 || size == 224) << size;
        EXPECT_EQ(root->IntAttribute("height"), size);
        // Attribute() gives null when there is none, and a std::string must not be made from null;
        // the empty string fails the comparison instead. A size of 288 asks for "0 0 288 288".
        const std::string viewBox = root->Attribute("viewBox") ? root->Attribute("viewBox") : "";
        EXPECT_EQ(viewBox, "0 0 " + std::to_string(size) + " " + std::to_string(size));
        EXPECT_NE(root->FirstChildElement(), nullptr);
        EXPECT_FALSE(hasTextElement(root->FirstChildElement()));
    }
}

TEST(SvgIconSet, EveryIconIsFoundInAnyLetterCaseWithoutItsMark) {
    const StringVector coreNames = icons::svgIconNames();
    for (const EmbeddedFile& file : svgIconSetFiles()) {
        const String stem(stemOf(file).c_str());
        // The core library's icons take their names in every spelling (tested with them).
        if (coreNames.contains(stem, true)) continue;
        // Lookup returns the text without its byte-order mark, which is three bytes long, so the
        // expected text starts after it.
        const std::string expected = textOf(file).substr(3);
        // For areaLight these are areaLight, AREALIGHT, areaLight_svg and arealight_SVG. The
        // lookup lowers the case and adds the suffix only where it is lacking, so all four lead to
        // the key arealight_svg.
        for (const String& name :
             {stem, stem.toUpper(true), stem + "_svg", stem.toLower(true) + "_SVG"})
            EXPECT_EQ(std::string(Scene::findSvg(name).buf()), expected) << name.buf();
    }
}

TEST(SvgIconSet, EveryIconRendersAt64By64) {
    for (const EmbeddedFile& file : svgIconSetFiles()) {
        SCOPED_TRACE(file.name);
        const Svg svg = Scene::renderSvg(String(stemOf(file).c_str()), 64, 64, 0, true);
        ASSERT_TRUE(svg.ok()) << svg.status().buf();
        ASSERT_EQ(svg.xres(), 64);
        ASSERT_EQ(svg.yres(), 64);
        // An icon that draws nothing can still report ok(), so the pixels with any opacity are
        // counted: more than 64 of the 4096 must be touched.
        int drawn = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) drawn += svg.getPixel(x, y).a > 0;
        EXPECT_GT(drawn, 64) << "next to nothing drawn";
    }
}

// rsvg-convert's PNG of the icon file, read back through the image module as RGBA bytes.
std::vector<unsigned char> referenceRendering(const testing::TempFolder& folder,
                                              const EmbeddedFile& file) {
    // Each icon reuses these two names in the folder, so the files hold only the latest one.
    const std::string input = folder / "icon.svg", output = folder / "icon.png";
    testing::writeBytes(input, textOf(file));
    const std::string command =
        std::string(VESSA_TEST_RSVG_CONVERT) + " -w 64 -h 64 -o " + output + " " + input;
    // Returning here also keeps an earlier icon's PNG, still under the same name, from being read
    // as this one's.
    if (std::system(command.c_str()) != 0) return {};
    // Straight colour, as rsvg-convert wrote it.
    ImagePixels image;
    std::string error;
    // The null test comes first because the read goes through that pointer. Each failure gives an
    // empty vector, so the caller needs to check the size only.
    if (!imageIo() || !imageIo()->readImage(output.c_str(), PixelType::UInt8, image, error) ||
        image.width != 64 || image.height != 64 || image.channels != 4)
        return {};
    return image.bytes;
}

TEST(SvgIconSet, RenderingsMatchRsvgConvert) {
    const testing::TempFolder folder;
    for (const EmbeddedFile& file : svgIconSetFiles()) {
        const std::string stem = stemOf(file);
        // One of each kind of drawing: strokes, transforms, opacity, many small shapes, the
        // two smaller view boxes.
        if (!std::set<std::string>{"areaLight", "arrowLeft", "closeHovered", "redDot", "material",
                                   "noise", "vessa_b"}
                 .contains(stem))
            continue;
        SCOPED_TRACE(file.name);
        const std::vector<unsigned char> reference = referenceRendering(folder, file);
        // Must stop the test on a mismatch: an empty reference would skip the comparison loop and
        // leave nothing compared.
        ASSERT_EQ(reference.size(), 64u * 64u * 4u) << "rsvg-convert or the PNG read failed";
        // The flag true puts red first, the order of the reference bytes.
        const Svg svg = Scene::renderSvg(String(stem.c_str()), 64, 64, 0, true);
        ASSERT_TRUE(svg.ok()) << svg.status().buf();
        const auto* ours = static_cast<const unsigned char*>(svg.buf().ptr);
        double difference = 0;
        for (size_t i = 0; i < reference.size(); ++i)
            difference += std::abs(int(ours[i]) - int(reference[i]));
        // The mean difference over 16384 bytes may be one step at most. Edge pixels may differ a
        // little: 100 bytes off by 50 give about 0.3. A shift of 2 in every byte gives 2.0 and
        // fails.
        EXPECT_LE(difference / double(reference.size()), 1.0);
    }
}

TEST(SvgIconSet, DotsShowTheirColoursAndCloseStatesDiffer) {
    struct Dot {
        const char* name;
        bool red, green, blue;
    };
    for (const Dot& dot :
         {Dot{"blueDot", false, false, true}, Dot{"greenDot", false, true, false},
          Dot{"redDot", true, false, false}, Dot{"yellowDot", true, true, false}}) {
        // getPixel() returns bytes in bitmap order, so r is red only because the last render
        // argument is true.
        const math::Rgba8 centre = Scene::renderSvg(dot.name, 64, 64, 0, true).getPixel(40, 40);
        EXPECT_EQ(centre.a, 255) << dot.name;
        // Comparing the two booleans tests both directions: a flagged channel must be above its
        // limit and an unflagged one must not. A yellow pixel of 230, 200, 40 gives true, true,
        // false.
        EXPECT_EQ(centre.r > 160, dot.red) << dot.name << " red " << int(centre.r);
        EXPECT_EQ(centre.g > 140, dot.green) << dot.name << " green " << int(centre.g);
        EXPECT_EQ(centre.b > 160, dot.blue) << dot.name << " blue " << int(centre.b);
    }
    // The disc just inside the rim, where each state has its own colour (or none).
    std::set<std::tuple<int, int, int, int>> states;
    for (const char* name : {"closeNormal", "closeHovered", "closePressed", "closeDisabled"}) {
        const math::Rgba8 disc = Scene::renderSvg(name, 64, 64, 0, true).getPixel(32, 12);
        // Equal colours collapse in the set, so a size of four means that no two states look alike
        // at this point. Alpha is included, which tells a state that draws nothing here from one
        // that draws black.
        states.insert({disc.r, disc.g, disc.b, disc.a});
    }
    EXPECT_EQ(states.size(), 4u);
}

TEST(ThirdPartyNotices, AreMarkdownWithOneBoldEntryPerLinkedComponent) {
    const std::string text = textOf(thirdPartyNotices());
    EXPECT_TRUE(text.starts_with("## ")) << text.substr(0, 40);
    for (const char* component :
         {"zlib", "libzip", "{fmt}", "utf8proc", "JSON for Modern C++", "OpenImageIO",
          "OpenColorIO", "Imath", "librsvg", "cairo", "GLib", "Hosek–Wilkie sky model data"}) {
        // The line breaks on both sides make it match a heading on its own line, not the same name
        // within a licence text.
        const std::string heading = std::string("\n**") + component + "**\n";
        const size_t at = text.find(heading);
        // Has to stop the test, because substr() throws when it starts at npos.
        ASSERT_NE(at, std::string::npos) << component;
        // Each entry carries a licence text, not just a name.
        const size_t next = text.find("\n**", at + heading.size());
        // The last entry has no heading after it, so next is npos; the count is then huge and
        // substr() cuts it at the end of the text.
        const std::string entry = text.substr(at, next - at);
        EXPECT_GT(entry.size(), 600u) << component;
        EXPECT_NE(entry.find("Copyright"), std::string::npos) << component;
    }
    // Both calls must give the same object, so a reference to it can be kept without a new text
    // being built each time.
    EXPECT_EQ(&thirdPartyNotices(), &thirdPartyNotices());
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
