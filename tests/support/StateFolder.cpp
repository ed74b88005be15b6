// The runner keeps its journal of saves in the user's state folder
// ($XDG_STATE_HOME): every test and every runner the tests start keep
// theirs in a folder of the test run's own, never in the user's home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "support/TempFolder.h"

namespace {
class StateFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_folder = std::make_unique<TempFolder>();
        setenv("XDG_STATE_HOME", m_folder->Path().c_str(), 1);
    }
    void TearDown() override { m_folder.reset(); }

private:
    std::unique_ptr<TempFolder> m_folder;
};

const auto* const s_stateFolder = ::testing::AddGlobalTestEnvironment(new StateFolder);
}  // namespace
