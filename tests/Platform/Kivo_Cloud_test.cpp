// The cloud built-ins without a cloud service: argument checks, the file
// check, and the id a request would get as the answer.
#include "Platform/Kivo_Cloud.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Base/Console.h"
#include "Function/BuiltinCallFixture.h"
#include "Network/Async_Requests.h"
#include "support/FileWorld.h"
#include "support/RecordingConsole.h"

namespace QS_FILE_ID {

namespace {
using ::testing::HasSubstr;

struct Cloud : BuiltinCallFixture {
    FileWorld world;
    RecordingConsole log;
    tagIConsole* saved = LogConsole;
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        ASSERT_TRUE(world.Enter());
        InitKivoCloudFunctions();
        LogConsole = &log;
    }
    void TearDown() override
    {
        LogConsole = saved;
        EXPECT_TRUE(world.Leave());
        BuiltinCallFixture::TearDown();
    }
};

TEST_F(Cloud, SavesAnswerTheNextRequestIdWithoutTakingIt)
{
    world.root.Write("game/slot.sav", "data");
    const double id = AsyncId_Peek();
    EXPECT_EQ(Num("cloud_file_save", {S("slot.sav"), S("my save")}), id);
    EXPECT_EQ(Num("cloud_string_save", {S("text"), S("my save")}), id);
    EXPECT_EQ(Num("cloud_synchronise"), id);
    EXPECT_EQ(AsyncId_Peek(), id);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(Cloud, BadArgumentsAndMissingFilesAnswer0)
{
    EXPECT_EQ(Num("cloud_file_save", {S("missing.sav"), S("d")}), 0);
    EXPECT_EQ(log.text, "ERROR!!! :: Failed to open file: missing.sav\n");
    EXPECT_EQ(Num("cloud_string_save", {R(1), R(2)}), 0);
    EXPECT_THAT(TakeError(), HasSubstr("Illegal argument type"));
    EXPECT_EQ(Num("cloud_string_save", {S("a")}), 0);
    EXPECT_THAT(TakeError(), HasSubstr("Illegal argument count"));
    // One string is enough for the type check; the other then meets its own.
    Num("cloud_string_save", {R(1), S("d")});
    EXPECT_THAT(TakeError(), HasSubstr("expecting a String"));
}
}  // namespace

}  // namespace QS_FILE_ID
