/*
 * Tests the layout tree: the values entries are given, their label fallback, their type tests and
 * above all their reference counts. Most cases build a small tree under a root and read it back
 * through the public methods. Who holds a reference matters throughout: entries made directly by a
 * test are released by it, and appended ones belong to their parent.
 */
#include "sdk/values/layout.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "corelib/ref_counted.h"
#include "corelib/test_support.h"

namespace {

using qm::RefersTo;
using qm::String;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::impl::Layout;
using qm::vessa_sdk::impl::TextsByLanguage;
using namespace qm::vessa_sdk;  // LayoutType_* and AttrType_* enumerators

TEST(Layout, RootIsTakenByItsFirstHandle) {
    Layout* root = Layout::createRoot();
    // The count starts at 0, so the handle below brings it to 1 and is the sole owner; a root that
    // already had a reference would never be freed.
    EXPECT_EQ(root->refCount(), 0);
    RefersTo<Layout> handle(root);
    EXPECT_EQ(root->refCount(), 1);
    EXPECT_EQ(root->type(), LayoutType_Layout);
    EXPECT_EQ(root->name(), "layout");
    EXPECT_TRUE(root->path().isEmpty());
    EXPECT_EQ(root->label("en"), "Layout");
    // No German text was given, so the lookup falls back to the English one.
    EXPECT_EQ(root->label("de"), "Layout");
    EXPECT_TRUE(root->expand());
    EXPECT_EQ(root->attrType(), AttrType_Null);
    EXPECT_EQ(root->arrayType(), AttrType_Null);
    EXPECT_EQ(root->layoutCount(), 0u);
    EXPECT_EQ(root->layout(0), nullptr);
}

// The replacement looks for exactly "[0]": "[10]" ends in the same two characters and "[00]" has
// the same value, yet both stay as they are.
TEST(Layout, CreateReplacesEveryFirstElementIndexOfThePath) {
    struct Case {
        const char* path;
        const char* stored;
    } cases[] = {
        {"node.list[0].item", "node.list[*].item"},
        {"node.a[0].b[0].c", "node.a[*].b[*].c"},
        {"node.a[10].b[1]", "node.a[10].b[1]"},
        {"node.a[00]", "node.a[00]"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Layout* entry = Layout::create(LayoutType_Input, "c", c.path, TextsByLanguage(),
                                       AttrType_Real, AttrType_Null);
        EXPECT_EQ(entry->refCount(), 1);  // owned by its creator
        EXPECT_EQ(entry->path(), c.stored);
        EXPECT_EQ(entry->attrType(), AttrType_Real);
        // The entry was never appended to a parent, so the test has to give back the reference
        // from create itself.
        entry->decRef();
    }
}

// A missing English text and an empty one both give way to the name; a text that is present wins
// over it, as "Result" does over "Out Value".
TEST(Layout, EnglishLabelFallsBackToTheTitleCasedName) {
    RefersTo<Layout> root(Layout::createRoot());

    Layout* german = root->addHeader("colorMode", TextsByLanguage{{"de", "Farbmodus"}});
    EXPECT_EQ(german->type(), LayoutType_Header);
    EXPECT_EQ(german->label("en"), "Color Mode");
    EXPECT_EQ(german->label("de"), "Farbmodus");
    // addHeader adds no reference for the caller, so the returned pointer is valid only as long as
    // the parent holds the child.
    EXPECT_EQ(german->refCount(), 1);  // the parent's reference

    Layout* emptyEnglish = root->addHeader("outValue", TextsByLanguage{{"en", ""}});
    EXPECT_EQ(emptyEnglish->label("en"), "Out Value");

    Layout* english = root->addHeader("outValue", TextsByLanguage{{"en", "Result"}});
    EXPECT_EQ(english->label("en"), "Result");

    Layout* separator = root->addSeparator();
    EXPECT_EQ(separator->type(), LayoutType_Separator);
    EXPECT_TRUE(separator->name().isEmpty());
    EXPECT_TRUE(separator->label("en").isEmpty());

    ASSERT_EQ(root->layoutCount(), 4u);
    // Children are kept in the order they were added, and the lookup returns the same objects.
    EXPECT_EQ(root->layout(0), german);
    EXPECT_EQ(root->layout(3), separator);
}

TEST(Layout, TypeTestsMatchTheirOwnTypeOnly) {
    // Goes through the type values in sequence, which relies on the enumerators having no gaps.
    for (int code = LayoutType_Invalid; code <= LayoutType_Separator; ++code) {
        const auto type = LayoutType(code);
        Layout* entry =
            Layout::create(type, "x", "", TextsByLanguage(), AttrType_Null, AttrType_Null);
        EXPECT_EQ(entry->type(), type);
        // The order must follow the enumerators' values, since the loop below takes position i as
        // type i: for the header type, the isHeader slot alone may be true.
        const bool tests[] = {entry->isInvalid(),  entry->isLayout(), entry->isHeader(),
                              entry->isInput(),    entry->isObject(), entry->isObjectArray(),
                              entry->isSeparator()};
        for (int i = 0; i <= LayoutType_Separator; ++i) EXPECT_EQ(tests[i], i == code) << code;
        entry->decRef();
    }
}

TEST(Layout, AddInputOfNoInputAppendsNothing) {
    RefersTo<Layout> root(Layout::createRoot());
    std::string log;
    Layout* entry = nullptr;
    // The call runs inside the capture because the refusal has to be silent as well as leave the
    // tree unchanged.
    log = consoleOutputOf([&] { entry = root->addInput(nullptr); });
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(root->layoutCount(), 0u);
    EXPECT_EQ(log, "");
}

// Every entry of a three-level tree is released by its parent exactly once: with one extra
// reference taken here on each entry, destroying a parent leaves each child with just that one
// (twice would have destroyed it, never would leave two).
TEST(Layout, ReleasingTheRootReleasesEveryEntryOnce) {
    Layout* root = Layout::createRoot();
    // Stands in for the handle, so that the decRef in the loop below destroys the root at a known
    // moment.
    root->incRef();
    Layout* header = root->addHeader("group", TextsByLanguage());
    Layout* rootSeparator = root->addSeparator();
    Layout* inner = header->addHeader("inner", TextsByLanguage());
    Layout* headerSeparator = header->addSeparator();
    Layout* leaf = inner->addHeader("leaf", TextsByLanguage());
    Layout* leafSeparator = inner->addSeparator();
    // Brings each entry to two references, the parent's and the test's own, so its count can still
    // be read after the parent is gone.
    for (Layout* entry : {header, rootSeparator, inner, headerSeparator, leaf, leafSeparator})
        entry->incRef();

    // The levels must run from the top down. Once the root is destroyed, only the test's reference
    // keeps header alive, so releasing that one destroys header, and the same then happens to
    // inner.
    struct Level {
        Layout* parent;
        std::initializer_list<Layout*> children;
    } levels[] = {
        {root, {header, rootSeparator}},
        {header, {inner, headerSeparator}},
        {inner, {leaf, leafSeparator}},
    };
    for (const Level& level : levels) {
        for (Layout* child : level.children) EXPECT_EQ(child->refCount(), 2);
        level.parent->decRef();
        for (Layout* child : level.children) EXPECT_EQ(child->refCount(), 1);
    }
    // header and inner used up their extra reference as parents in the loop; these four were never
    // parents and still hold theirs.
    for (Layout* entry : {rootSeparator, headerSeparator, leaf, leafSeparator}) entry->decRef();
}

}  // namespace
