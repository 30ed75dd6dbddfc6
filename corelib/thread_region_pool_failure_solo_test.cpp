// A pool that cannot have its threads or its records still does every run in full, on the
// calling thread. Thread creation is refused in a child process whose process limit is lowered;
// the records through the pool's test switch, which holds for the whole process. The child is
// forked from this program's only thread.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "corelib/test_support.h"
#include "corelib/thread_region_pool.h"

namespace {

using qm::uint32;
using qm::uint64;
using qm::vessa::ThreadRegion;
using qm::vessa::ThreadRegionPoolT;

int errorLines(const std::string& log) {
    int lines = 0;
    for (size_t at = log.find("[ERROR]"); at != std::string::npos; at = log.find("[ERROR]", at + 1))
        ++lines;
    return lines;
}

// Every run of a pool without workers, each on the calling thread: a range, pixel runs, bands
// of rows, and a job over the workers. What went wrong, or empty.
std::string runsWithoutWorkers(ThreadRegionPoolT<ThreadRegion>& pool) {
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    std::vector<uint32> visits(37 * 29, 0);
    uint64 sum = 0;
    uint32 calls = 0;
    const auto onCaller = [&](ThreadRegion& worker) {
        ++calls;
        elsewhere |= std::this_thread::get_id() != caller || worker.index != 0;
    };
    if (!pool.runRange(1000, [&](ThreadRegion& worker) {
            onCaller(worker);
            worker.forEachItem([&](uint32 item) { sum += item; });
        }))
        return "the range was refused";
    if (sum != 999u * 1000u / 2u) return "the range summed to " + std::to_string(sum);
    for (const bool byRows : {false, true}) {
        if (!pool.runRegion(4, 6, 37, 29, byRows, [&](ThreadRegion& worker) {
                onCaller(worker);
                worker.forEachPixel([&](uint32 x, uint32 y) { ++visits[(y - 6) * 37 + x - 4]; });
            }))
            return "a region was refused";
    }
    for (const uint32 count : visits)
        if (count != 2)
            return "a pixel was visited " + std::to_string(count) + " times in two runs";
    if (!pool.runAll(onCaller, false)) return "the run over the workers was refused";
    pool.wait();
    if (calls != 4) return std::to_string(calls) + " job calls instead of 4";
    if (elsewhere) return "a job ran on another thread or record";
    return "";
}

// The report of a child that tries the pool where no thread can be made, through a pipe: "skip"
// when the system makes threads anyway (a privilege that the child cannot drop), else the log of
// the start, a line "--", and what went wrong in the runs.
std::string refusedThreadsReport() {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(out[0]);
        ::dup2(out[1], STDOUT_FILENO);
        // The limit counts every process of the user; root is not held to it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            std::printf("skip");
            std::fflush(stdout);
            ::_exit(0);
        }
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_NPROC, &none);
        try {
            std::thread([] {}).join();
            std::printf("skip");
            std::fflush(stdout);
            ::_exit(0);
        } catch (const std::system_error&) {
        }
        ThreadRegionPoolT<ThreadRegion> pool;
        const bool started = pool.start(4);
        std::printf("%s--\n", started || pool.workerCount() != 0 ? "started\n" : "");
        std::fflush(stdout);
        const std::string faults = runsWithoutWorkers(pool);
        std::printf("%s", faults.c_str());
        std::fflush(stdout);
        ::_exit(0);
    }
    ::close(out[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += "\nthe child failed";
    return report;
}

TEST(PoolFailures, RefusedThreadsLeaveEveryItemToTheCallingThread) {
    const std::string report = refusedThreadsReport();
    if (report == "skip") GTEST_SKIP() << "this process makes threads past its limit";
    const size_t divider = report.find("--\n");
    ASSERT_NE(divider, std::string::npos) << report;
    const std::string startLog = report.substr(0, divider);
    EXPECT_EQ(errorLines(startLog), 1) << startLog;
    EXPECT_NE(startLog.find("Worker pool: 0 of 4 worker threads started"), std::string::npos)
        << startLog;
    EXPECT_EQ(report.substr(divider + 3), "") << "one error line only, and every item done";
}

TEST(PoolFailures, RecordsThatCannotBeHadLeaveThePoolEmpty) {
    qm::vessa::impl::setWorkerRecordsRefused(true);
    ThreadRegionPoolT<ThreadRegion> pool;
    bool started = true;
    const std::string log = qm::testing::consoleOutputOf([&] { started = pool.start(6); });
    EXPECT_FALSE(started);
    EXPECT_EQ(errorLines(log), 1) << log;
    EXPECT_NE(log.find("Worker pool: no memory for the records of 6 workers"), std::string::npos)
        << log;
    EXPECT_EQ(pool.workerCount(), 0u);
    EXPECT_EQ(pool.recordCount(), 0u);
    std::string faults;
    const std::string runLog =
        qm::testing::consoleOutputOf([&] { faults = runsWithoutWorkers(pool); });
    EXPECT_EQ(faults, "");
    EXPECT_EQ(errorLines(runLog), 0) << "the runs do not try again: " << runLog;
    qm::vessa::impl::setWorkerRecordsRefused(false);
    // Memory again: the next start has its workers.
    EXPECT_TRUE(pool.start(2));
    EXPECT_EQ(pool.workerCount(), 2u);
}

}  // namespace
