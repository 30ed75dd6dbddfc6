/*
 * Checks the Layout handle as an orphan, over a double with distinctive answers, and over a real
 * layout tree. The first two tests compare text rows; the last builds its children through the
 * implementation class and reads them back through the handle.
 */
#include "sdk/api/layout_handle.h"

#include <gtest/gtest.h>

#include "sdk/testing/handle_test_support.h"
#include "sdk/testing/interface_doubles_test_support.h"
#include "sdk/values/layout.h"

namespace qm::vessa_sdk {
namespace {

using testing::Counted;
using testing::describe;
using testing::ResultRow;

TEST(LayoutHandle, AnOrphanIsOfTypeInvalidExpandedAndNotInvalid) {
    const Layout orphan;
    // The neutral answers are mostly zero, empty or false, with expand as the one true. The type
    // shows as 0 while isInvalid is false, so the two must not be derived from each other.
    const ResultRow rows[] = {
        {"type", describe(orphan.type()), "0"},
        {"name", describe(orphan.name()), "\"\""},
        {"path", describe(orphan.path()), "\"\""},
        {"label", describe(orphan.label("en")), "\"\""},
        {"expand", describe(orphan.expand()), "true"},
        {"attrType", describe(orphan.attrType()), "0"},
        {"arrayType", describe(orphan.arrayType()), "0"},
        {"layoutCount", describe(orphan.layoutCount()), "0"},
        {"layout", describe(orphan.layout(0)), "orphan"},
        {"operator[]", describe(orphan[0]), "orphan"},
        {"layouts", describe(orphan.layouts().size()), "0"},
        {"isInvalid", describe(orphan.isInvalid()), "false"},
        {"isLayout", describe(orphan.isLayout()), "false"},
        {"isHeader", describe(orphan.isHeader()), "false"},
        {"isInput", describe(orphan.isInput()), "false"},
        {"isObject", describe(orphan.isObject()), "false"},
        {"isObjectArray", describe(orphan.isObjectArray()), "false"},
        {"isSeparator", describe(orphan.isSeparator()), "false"},
    };
    for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
}

// An entry whose every answer differs from the neutral one, and from its neighbours'.
class InputEntry : public testing::LayoutDouble {
public:
    // The type and both attribute types are all different, so a handle method wired to the wrong
    // one of them would show.
    LayoutType type() const override { return LayoutType_ObjectArray; }
    String name() const override { return "layers"; }
    String path() const override { return "layers[*]"; }
    // Puts the language into the answer to prove that the argument arrives: "de" comes back as
    // "label de".
    String label(const String& lang) const override { return String("label ") + lang; }
    // False is the telling value here, because an orphan answers true.
    bool expand() const override { return false; }
    AttrType attrType() const override { return AttrType_Array; }
    AttrType arrayType() const override { return AttrType_Object; }
    bool isInvalid() const override { return true; }
    bool isObjectArray() const override { return true; }
};

TEST(LayoutHandle, ForwardsEveryMethodToItsOperation) {
    const Layout entry(new Counted<InputEntry>());
    const ResultRow rows[] = {
        {"type", describe(entry.type()), describe(LayoutType_ObjectArray)},
        {"name", describe(entry.name()), "\"layers\""},
        {"path", describe(entry.path()), "\"layers[*]\""},
        {"label", describe(entry.label("de")), "\"label de\""},
        {"expand", describe(entry.expand()), "false"},
        {"attrType", describe(entry.attrType()), describe(AttrType_Array)},
        {"arrayType", describe(entry.arrayType()), describe(AttrType_Object)},
        {"isInvalid", describe(entry.isInvalid()), "true"},
        {"isLayout", describe(entry.isLayout()), "false"},
        {"isObjectArray", describe(entry.isObjectArray()), "true"},
    };
    for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
}

TEST(LayoutHandle, LayoutsListsTheChildrenInIndexOrder) {
    Layout root(impl::Layout::createRoot());
    EXPECT_TRUE(root.layouts().empty());
    // The handle offers no way to add entries, so the test goes to the implementation. The static
    // cast is valid because the root came from createRoot, and the pointer is good while root
    // holds it.
    auto* tree = static_cast<impl::Layout*>(root.impl());
    tree->addHeader("Surface", {});
    tree->addSeparator();
    tree->addHeader("Volume", {});

    const LayoutVector children = root.layouts();
    // Stops the test on a wrong size, since the lines below index the vector directly.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].name(), String("Surface"));
    EXPECT_TRUE(children[1].isSeparator());
    EXPECT_EQ(children[2].name(), String("Volume"));
    for (uint64 i = 0; i < 3; ++i) {
        // Separate calls build separate handles, so equality here means that both refer to the
        // same entry.
        EXPECT_TRUE(children[i] == root.layout(i)) << i;
        EXPECT_TRUE(root[i] == root.layout(i)) << i;
    }
    // With three children, index 3 is one past the end and gives an orphan.
    EXPECT_TRUE(root.layout(3).isNull());
}

}  // namespace
}  // namespace qm::vessa_sdk
