// Saving a scene whose nodes still share inputs with the nodes they were made from: each file is
// that of the same scene with every input its node's own, and the sharing survives the save.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "sdk/files/vsa_writer.h"
#include "sdk/testing/vsa_reader_test_support.h"
#include "sdk/testing/vsx_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

// A node of `type` holding an array longer than its definition's, two objects and a changed
// `value`; two copies of it that share every input they did not change, and a fresh node. The
// names start with `prefix`.
std::vector<impl::Node*> buildSharingNodes(impl::Scene& scene, const char* type, const char* value,
                                           const std::string& prefix) {
    const auto make = [&](const char* name) {
        return static_cast<impl::Node*>(scene.createNode(type, (prefix + name).c_str(), ""));
    };
    impl::Node* a = make("a");
    auto* weights = static_cast<impl::Input*>(a->input("weights"));
    for (double w : {0.25, 0.5, 0.75}) weights->appendElement()->setReal(w);
    auto* layers = static_cast<impl::Input*>(a->input("layers"));
    layers->appendElement();
    static_cast<impl::Input*>(layers->appendElement())->input("depth")->setReal(2);
    a->input(value)->setReal(4);
    std::vector<impl::Node*> nodes{a};
    for (int i = 0; i < 2; ++i)
        nodes.push_back(static_cast<impl::Node*>(scene.cloneNode(a, false, false)));
    nodes.push_back(make("d"));
    return nodes;
}

uint64 sharedCount(const std::vector<impl::Node*>& nodes) {
    uint64 count = 0;
    for (impl::Node* node : nodes)
        for (uint64 i = 0; i < node->inputCount(); ++i)
            if (node->storedInput(i)->ownerNode() != node) ++count;
    return count;
}

void handOutEveryInput(const std::vector<impl::Node*>& nodes) {
    for (impl::Node* node : nodes)
        for (uint64 i = 0; i < node->inputCount(); ++i) node->inputByIndex(i);
}

// Writes the scene, checks the write left the sharing as it was, then writes it again with every
// input handed out: the two must match.
template <class Write>
void expectSameFileAsWithOwnInputs(const std::vector<impl::Node*>& nodes, Write write) {
    const uint64 shared = sharedCount(nodes);
    ASSERT_GT(shared, 0u);
    const auto sharing = write("shared");
    EXPECT_EQ(sharedCount(nodes), shared);
    handOutEveryInput(nodes);
    ASSERT_EQ(sharedCount(nodes), 0u);
    EXPECT_EQ(sharing, write("own"));
}

using SharedInputsSaveText = VsaFixture;

TEST_F(SharedInputsSaveText, WritesSharedInputsAsTheNodesOwn) {
    for (const bool writeDefaults : {false, true}) {
        SCOPED_TRACE(writeDefaults ? "defaults" : "changes");
        const auto nodes = buildSharingNodes(scene, "lamp", "power", writeDefaults ? "d" : "c");
        expectSameFileAsWithOwnInputs(nodes, [&](const char*) {
            StringIO text;
            EXPECT_TRUE(impl::writeVsaString(&scene, text, writeDefaults, nullptr));
            return std::regex_replace(std::string(text.str().buf()), std::regex("# time: [^\n]*\n"),
                                      "");
        });
    }
}

// What the writer logs about a shared input names it by the node being written.
TEST_F(SharedInputsSaveText, NamesASharedInputByItsNodeInMessages) {
    auto* a = static_cast<impl::Node*>(scene.createNode("lamp", "a", ""));
    a->createInput("blob", AttrType_Buffer);
    auto* copy = static_cast<impl::Node*>(scene.cloneNode(a, false, false));
    ASSERT_EQ(sharedCount({copy}), copy->inputCount());
    StringIO text;
    const std::string log = qm::testing::consoleOutputOf(
        [&] { EXPECT_TRUE(impl::writeVsaString(&scene, text, true, nullptr)); });
    EXPECT_THAT(log, ::testing::HasSubstr("Cannot write default for " +
                                          std::string(copy->name().buf()) + ".blob buffer."));
}

using SharedInputsSaveBinary = VsxFixture;

TEST_F(SharedInputsSaveBinary, WritesSharedInputsAsTheNodesOwn) {
    for (const bool writeDefaults : {false, true}) {
        SCOPED_TRACE(writeDefaults ? "defaults" : "changes");
        const auto nodes = buildSharingNodes(scene, "holder", "gain", writeDefaults ? "d" : "c");
        expectSameFileAsWithOwnInputs(nodes, [&](const char* name) {
            const std::string file = path(std::string(name) + ".vsx");
            EXPECT_TRUE(write(file, writeDefaults));
            return decodedCommands(file);
        });
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
