// In the sanitizer build every runner the tests start carries the build's
// defaults (src/Main/SanitizerDefaults.cpp): a runner without them ends a
// game run, now and then, in a crash of the leak checker at exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ProcessRun.h"

namespace QS_FILE_ID {

TEST(SanitizerDefaults, EveryRunnerLeavesTheLeakCheckersRecordOfDynamicTlsOff)
{
#if !defined(QS_ADDRESS_SANITIZER)
    GTEST_SKIP() << "not a sanitizer build";
#endif
    std::vector<std::string> runners = {QS_RUNNER_PATH};
    for (const auto& entry : std::filesystem::directory_iterator(QS_TEST_RUNNER_DIR))
        if (entry.path().filename().string().rfind("qs_runner_", 0) == 0) runners.push_back(entry.path().string());
    EXPECT_GT(runners.size(), 1u) << "no test runner in " << QS_TEST_RUNNER_DIR;
    for (const std::string& runner : runners) {
        // The sanitizer prints its settings as it starts; the missing game
        // then ends the run.
        const ProcessRun run =
            RunProcess("ASAN_OPTIONS=help=1 " + ShellQuote(runner) + " -headless -game /nonexistent/game.win");
        EXPECT_NE(run.output.find("Intercept __tls_get_addr. (Current Value: false)"), std::string::npos)
            << runner << "\n" << run.Describe();
    }
}

}  // namespace QS_FILE_ID
