// With QS_TEST_CPU_TIMES naming a file, each test appends a line to it:
// "<suite.test> <cpu ms> <wall ms>", the processor time of the test process
// and of the processes it started and waited for (the runner processes of
// the tests that run games), beside its wall time. A test that spends little
// processor time but long wall time waits; one that spends much is what a
// CI machine's few cores pay for. Several shards append to one file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {
double CpuMilliseconds() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    }
    return total;
}

class CpuTimes : public ::testing::EmptyTestEventListener {
public:
    explicit CpuTimes(int file) : m_file(file) {}
    void OnTestStart(const ::testing::TestInfo&) override {
        m_cpu = CpuMilliseconds();
        m_wall = std::chrono::steady_clock::now();
    }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_wall);
        const std::string line = std::string(test.test_suite_name()) + "." + test.name() + " " +
                                 std::to_string(static_cast<long>(CpuMilliseconds() - m_cpu)) + " " +
                                 std::to_string(wall.count()) + "\n";
        // One write of a whole line to a file opened for appending: the lines
        // of shards running side by side do not mix.
        (void)!write(m_file, line.data(), line.size());
    }

private:
    int m_file;
    double m_cpu = 0;
    std::chrono::steady_clock::time_point m_wall;
};

// Added once the flags are parsed, before the first test starts.
class CpuTimesSetUp : public ::testing::Environment {
public:
    void SetUp() override {
        // A death test's child process runs its test again: the parent's
        // line counts the child's time already.
        const char* path = std::getenv("QS_TEST_CPU_TIMES");
        if (!path || !*path || m_added || !GTEST_FLAG_GET(internal_run_death_test).empty()) return;
        const int file = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (file < 0) return;
        ::testing::UnitTest::GetInstance()->listeners().Append(new CpuTimes(file));
        m_added = true;
    }

private:
    bool m_added = false;
};
const auto* const s_cpuTimes = ::testing::AddGlobalTestEnvironment(new CpuTimesSetUp);
}  // namespace
