/*
 * Runs whole documents through parseVnf and checks both the result and the console log. The cases
 * go from faulty texts and a null scene to fixture documents and a library record parsed twice
 * into one scene. The last test does not parse into a scene: it gives the comment-stripped
 * fixtures to Python's JSON reader, so it needs python3 on the path.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <cstdio>
#include <cstdlib>

#include "corelib/testing/file_test_support.h"
#include "sdk/api/interfaces/i_layout.h"
#include "sdk/testing/vnf_test_support.h"

namespace {

using qm::String;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
using namespace qm::vessa_sdk::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace impl = qm::vessa_sdk::impl;

TEST(VnfDocument, FaultsOfTheWholeText) {
    // The first and third texts fail in the JSON reader, the second is valid JSON refused for its
    // root. The empty text is an error here because only the built-in set replaces it with the
    // embedded definitions.
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"", "VNF: [json.exception.parse_error.101] parse error at line 1, column 1"},
        {"[1, 2]", "VNF: input invalid (not a JSON object)."},
        {R"({"a": 1,})", "VNF: [json.exception.parse_error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingScene scene;
        const VnfParse result = parseVnfText(scene, c.text);
        EXPECT_FALSE(result.ok);
        EXPECT_THAT(result.log, HasSubstr(c.line));
    }
    const VnfParse nullScene = [] {
        VnfParse result;
        // parseVnf is called directly because the helper takes a scene; the lambda runs at once
        // and collects result and log in the same form as the other cases.
        result.log = qm::testing::consoleOutputOf(
            [&] { result.ok = impl::parseVnf(nullptr, "{}", nullptr); });
        return result;
    }();
    EXPECT_FALSE(nullScene.ok);
    EXPECT_THAT(nullScene.log, HasSubstr("VNF: input scene is null."));
}

// Comments anywhere, "//" inside a string, a string over several lines, non-object members
// skipped; without a library "libInfo" is optional and not checked.
TEST_F(VnfFixture, TheCoreFixtureDefinesItsTypes) {
    const VnfParse result = parse(vnfFixtureText("core.vnf"));
    ASSERT_TRUE(result.ok) << result.log;
    // An empty log shows that the fixture draws no warning either, which the result alone would
    // not tell.
    EXPECT_EQ(result.log, "");
    ASSERT_NE(def("node"), nullptr);
    EXPECT_THAT(def("node")->help("en").buf(),
                HasSubstr("http://example.org/help // not a comment."));
    EXPECT_EQ(def("node")->label("ja"), "ノード");
    EXPECT_TRUE(def("material")->isAbstract());
    EXPECT_EQ(info("material", "colorMode")->enumItemCount(), 2u);

    // The prefix of 7 would read as empty and fail against a library that is not built in. The
    // empty body still makes a type, and as it names no base it gets "node".
    ASSERT_TRUE(parse(R"({"skipped": 4, "empty": {}, "libInfo": {"prefix": 7}})").ok);
    EXPECT_EQ(def("skipped"), nullptr);
    ASSERT_NE(def("empty"), nullptr);
    EXPECT_THAT(qm::testing::texts(def("empty")->bases()), ElementsAre("node"));
}

// Inputs of every form in one document: only the matrix value draws a word, a warning.
TEST_F(VnfFixture, TheInputsFixtureDefinesEveryForm) {
    const VnfParse result = parse(vnfFixtureText("inputs.vnf"));
    ASSERT_TRUE(result.ok) << result.log;
    // The whole log is compared, so a further warning from any other input would fail the test as
    // well.
    EXPECT_EQ(result.log,
              "[WARN] 'value' element not supported for 'Mat4' input type [sampler.xform]\n");
    EXPECT_EQ(info("sampler", "level")->enumItemCount(), 3u);
    EXPECT_EQ(info("sampler", "count")->softMaxValue().payload[0], 1023u);
    EXPECT_EQ(input("sampler", "samples")->attrInfo()->bufferType(), qm::DataType::Vec3f);
    EXPECT_EQ(def("sampler")->layout()->layoutCount(), 3u);
    EXPECT_EQ(def("sampler")->label("fr"), "Échantillonneur");
}

// The checks of the library information, in their order, against a library record.
TEST_F(VnfFixture, LibraryInformationIsCheckedAgainstTheRecord) {
    auto* library = new impl::LibInfo();
    ASSERT_TRUE(library->load(vnfFixturePath("library_a-1.vnf").c_str()))
        << library->status().buf();
    const std::string path = library->libPath().buf();
    ASSERT_TRUE(defineNodeType(scene));
    // The empty text is not what gets parsed: with a library given, the record's own text takes
    // its place.
    const VnfParse first = parse("", library);
    ASSERT_TRUE(first.ok) << first.log;
    // The same record passes the "libInfo" checks again, but its types are now in the scene, so
    // the parse ends at the first of them, "laBase".
    const VnfParse again = parse("", library);
    EXPECT_FALSE(again.ok);
    EXPECT_THAT(again.log, HasSubstr("VNF: duplicate definition of type 'laBase' in " + path +
                                     ", already defined in "));
    library->decRef();
}

// What the library's comment stripping leaves of every fixture is JSON to another reader.
TEST(VnfFixtures, EveryFixtureIsJsonAfterCommentStripping) {
    const std::string folder = vnfFixturePath("");
    const qm::testing::TempFolder temp;
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr) << folder;
    int checked = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The length is tested first because the subtraction would wrap around for a shorter name
        // and substr would throw.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".vnf") continue;
        SCOPED_TRACE(name);
        const String stripped = String(vnfFixtureText(name).c_str()).stripComments();
        const std::string out = temp / name;
        FILE* file = std::fopen(out.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // Written by length in binary mode, so Python reads exactly the bytes that the stripping
        // left.
        std::fwrite(stripped.buf(), 1, stripped.len(), file);
        // Closed before the command runs, as buffered text might not have reached the file yet.
        std::fclose(file);
        const std::string command =
            "python3 -c 'import json, sys; json.load(open(sys.argv[1], encoding=\"utf-8\"))' '" +
            out + "'";
        // Zero means that the shell found Python and the load succeeded; a JSON error ends Python
        // with another status.
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::remove(out.c_str());
        ++checked;
    }
    closedir(dir);
    // Without a lower bound, a folder with no fixtures would pass with nothing checked.
    EXPECT_GE(checked, 5);
}

}  // namespace
