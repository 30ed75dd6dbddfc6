// Reference nodes of several documents prepared on several threads at once: nested files are
// read into copies of the one template scene of the process.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include "corelib/test_support.h"
#include "nodes/testing/reference_test_support.h"

namespace qm::vessa_sdk {
namespace {

TEST(ReferenceConcurrency, EightDocumentsPrepareTheirReferencesAtOnce) {
    constexpr int kThreads = 8;
    testing::ReferenceFiles files;
    files.write("C", {"meshC"});
    files.write("B", {"meshB"}, {"C"});
    files.write("A", {"meshA"}, {"B"});
    std::barrier start(kThreads);
    std::vector<int> complete(kThreads, 0);
    {
        std::vector<std::jthread> threads;
        for (int index = 0; index < kThreads; ++index)
            threads.emplace_back([&, index] {
                Scene host;
                host.loadDefs("load-core-nodes-only");
                Node ref = host.createNode("reference", "ref");
                ref.setPath(files.folder().c_str(), "A", ".vsa");
                start.arrive_and_wait();
                ref.nodePrep();
                Scene read = testing::referenceScene(ref);
                complete[index] =
                    read.findNode("meshA") && read.findNode("meshB") && read.findNode("meshC");
            });
    }
    EXPECT_EQ(complete, std::vector<int>(kThreads, 1));
}

}  // namespace
}  // namespace qm::vessa_sdk
