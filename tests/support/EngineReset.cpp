#include "support/EngineReset.h"

#include <gtest/gtest.h>

#include "Runner/Engine_Reset.h"

namespace {
class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { EngineReset(); }
};

// Appended during static initialisation; gtest_main keeps the listeners it finds.
const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();
}  // namespace

void EngineReset() { Engine_Reset(); }

void ForgetErrors() { Engine_ForgetErrors(); }
