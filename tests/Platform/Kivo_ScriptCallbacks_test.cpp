// Script calls queued by platform code run on the main thread's next drain.
#include "Platform/Kivo_ScriptCallbacks.h"

#include <gtest/gtest.h>

#include <thread>

#include "DataStructure/DS_Native.h"
#include "Platform/Platform_Main.h"
#include "Script/Script_Main.h"
#include "support/ModuleFixture.h"
#include "support/SampleModule.h"

namespace QS_FILE_ID {

namespace {
struct ScriptCallbacks : ModuleFixture {};

TEST_F(ScriptCallbacks, QueuedCallsRunInOrderWithTheirArguments)
{
    EXPECT_EQ(Kivo_ScriptCallbackQueue(), -1);
    Kivo_ProcessScriptCallbacks();  // no queue: nothing to do

    const int32_t twice = Script_FindByName("scr_twice");
    ASSERT_GE(twice, 0);
    // Queued from another thread, as a platform service would.
    std::thread producer([twice] {
        ScriptValue one = ScriptValue_Real(21);
        Kivo_QueueScriptCallback(twice, 1, &one);
        ScriptValue two[2] = {ScriptValue_Real(1), ScriptValue_Real(2)};
        Kivo_QueueScriptCallback(twice, 2, two);
    });
    producer.join();
    samplemodule::Recorded.clear();
    Kivo_ProcessScriptCallbacks();
    // scr_twice records the argument count it was called with.
    EXPECT_EQ(samplemodule::Recorded, (std::vector<double>{1, 2}));
    EXPECT_EQ(DsQueue_Size(Kivo_ScriptCallbackQueue()), 0);
}
}  // namespace

}  // namespace QS_FILE_ID
