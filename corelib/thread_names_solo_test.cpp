// Thread names in developer mode, which is read once per process: this program switches it on
// before anything reads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "corelib/dev_switches.h"
#include "corelib/thread.h"

namespace {

// The kernel ends comm with a newline, which getline drops; a file that cannot be opened gives an
// empty name.
std::string commOf(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

struct NameCase {
    const char* given;
    const char* shown;
};

TEST(ThreadNamesInDeveloperMode, TheSystemShowsTheNameCutAtACharacter) {
    ::setenv("VESSA_DEV", "1", 1);
    ASSERT_TRUE(qm::vessa::isDevMode());
    // The limit is 15 bytes: the second name loses 4 of its 19. The third is 7 bytes plus three
    // characters of 3, so only two fit, making 13; the last has nine characters of 2, of which
    // seven fit, making 14.
    const NameCase cases[] = {
        {"Render 3", "Render 3"},
        {"Rendering thread 12", "Rendering threa"},
        {"render \xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", "render \xe2\x82\xac\xe2\x82\xac"},
        {"\xce\xbd\xce\xae\xce\xbc\xce\xb1\xce\xb1\xcf\x80\xcf\x8c\xce\xb4\xce\xb1",
         "\xce\xbd\xce\xae\xce\xbc\xce\xb1\xce\xb1\xcf\x80\xcf\x8c"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.given);
        qm::vessa::Thread worker;
        EXPECT_FALSE(worker.setDescription(c.given));  // no thread to name
        std::atomic<pid_t> id{0};
        std::promise<void> checked;
        // The thread publishes its id and then blocks, so it is still alive when its name is set
        // and read.
        worker.thread = std::thread([&id, done = checked.get_future()]() mutable {
            id = ::gettid();
            done.wait();
        });
        while (id == 0) std::this_thread::yield();
        EXPECT_TRUE(worker.setDescription(c.given));
        EXPECT_EQ(commOf(id), c.shown);
        checked.set_value();
        worker.thread.join();
    }
}

}  // namespace
