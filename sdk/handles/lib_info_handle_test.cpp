/*
 * Checks the LibInfo handle twice over one list of text methods: as an orphan, where each answer
 * must be false or empty, and over a double whose answers differ from method to method. Results
 * are turned into text by describe and compared row by row, so a failure names the method that
 * gave the wrong answer.
 */
#include "sdk/api/lib_info_handle.h"

#include <gtest/gtest.h>

#include "sdk/testing/handle_test_support.h"
#include "sdk/testing/interface_doubles_test_support.h"

namespace qm::vessa_sdk {
namespace {

using testing::Counted;
using testing::describe;
using testing::ResultRow;

// Every text method beside the text its operation gives; an orphan gives empty texts.
#define LIB_INFO_TEXT_ROWS(X)                                                                    \
    X(status)                                                                                    \
    X(name)                                                                                      \
    X(author)                                                                                    \
    X(description) X(url) X(prefix) X(version) X(sdkVersion) X(id) X(file) X(libPath) X(libHash) \
        X(vnfText) X(svgIcon)

TEST(LibInfoHandle, AnOrphanLoadsNothingAndReadsEmpty) {
    LibInfo orphan;
    // ORPHAN_ROW is defined inside the initializer so that the shared list expands into rows in
    // place; each row ends in its own comma.
    const ResultRow rows[] = {{"load", describe(orphan.load("/tmp/nodes.vnf")), "false"},
                              {"ok", describe(orphan.ok()), "false"},
                              {"summary", describe(orphan.summary(Scene())), "\"\""},
#define ORPHAN_ROW(method) {#method, describe(orphan.method()), "\"\""},
                              LIB_INFO_TEXT_ROWS(ORPHAN_ROW)
#undef ORPHAN_ROW
    };
    for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
}

// Answers each text with the name of the operation, so a crossed wire shows.
class NamedTexts : public testing::LibInfoDouble {
public:
// The stringized name becomes the answer, so url() gives "url" and a handle method wired to a
// neighbour gives the wrong word.
#define NAMED_TEXT(method)           \
    String method() const override { \
        return #method;              \
    }
    LIB_INFO_TEXT_ROWS(NAMED_TEXT)
#undef NAMED_TEXT
    bool load(const String& path) override {
        loaded = path;
        return true;
    }
    bool ok() const override {
        return true;
    }
    // Compares the pointer itself, which shows that the handle unwraps the very scene it was
    // given.
    String summary(interfaces::IScene* scene) const override {
        return scene == expectedScene ? "summary" : "other scene";
    }

    String loaded;
    interfaces::IScene* expectedScene = nullptr;
};

TEST(LibInfoHandle, ForwardsEveryMethodToItsOperation) {
    auto* object = new Counted<NamedTexts>();
    const Scene scene(new Counted<testing::SceneDouble>());
    // The scene handle is const and gives a pointer to const, while the operation takes a mutable
    // one, hence the cast.
    object->expectedScene = const_cast<interfaces::IScene*>(scene.impl());
    LibInfo library(object);
    // Describe puts texts in quotes, so NAMED_ROW(url) expects the word url with a quote mark on
    // both sides.
    const ResultRow rows[] = {{"load", describe(library.load("/tmp/nodes.vnf")), "true"},
                              {"ok", describe(library.ok()), "true"},
                              {"summary", describe(library.summary(scene)), "\"summary\""},
#define NAMED_ROW(method) {#method, describe(library.method()), "\"" #method "\""},
                              LIB_INFO_TEXT_ROWS(NAMED_ROW)
#undef NAMED_ROW
    };
    for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
    // The double keeps the path it received, since the true in the load row does not prove that
    // the argument arrived.
    EXPECT_EQ(object->loaded, String("/tmp/nodes.vnf"));
}

}  // namespace
}  // namespace qm::vessa_sdk
