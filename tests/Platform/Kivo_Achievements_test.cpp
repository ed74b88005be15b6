// The achievement queue and its cache file, the posting built-ins' argument
// checks, and the one-frame pause event.
#include "Platform/Kivo_Achievements.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Base/Console.h"
#include "Function/BuiltinCallFixture.h"
#include "IO/IO_Input.h"
#include "Platform/Kivo_Functions.h"
#include "Platform/Platform_Main.h"
#include "support/FileWorld.h"
#include "support/RecordingConsole.h"

namespace QS_FILE_ID {

namespace {
using ::testing::HasSubstr;

std::string CacheFile() { return "save/" + std::string(Kivo_AchievementCacheName()); }

// One record of the file: kind, name and NUL, four value bytes.
std::string Record(int32_t kind, const std::string& name, const uint8_t value[4])
{
    // The kind goes out low byte first, so kind 1 becomes 01 00 00 00. The cast to unsigned keeps
    // the shifts free of sign bits. The value is appended with an explicit length because its
    // bytes may be zero, as the upper two of 12345 are.
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(static_cast<uint32_t>(kind) >> shift));
    out += name;
    out.push_back('\0');
    out.append(reinterpret_cast<const char*>(value), 4);
    return out;
}

// The queue outlives a single test, so it is reset on both sides of each one. The file world is
// entered before the test body, which lets the cache file be written and read under a root of its
// own.
struct Achievements : BuiltinCallFixture {
    FileWorld world;
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        ASSERT_TRUE(world.Enter());
        Kivo_ResetAchievements();
    }
    void TearDown() override
    {
        Kivo_ResetAchievements();
        EXPECT_TRUE(world.Leave());
        BuiltinCallFixture::TearDown();
    }
};

TEST_F(Achievements, CacheIsReadInFileOrderAndWrittenBackByteForByte)
{
    const uint8_t score[4] = {0x39, 0x30, 0, 0};  // 12345
    const float progress = 0.75f;
    uint8_t progressBytes[4];
    std::memcpy(progressBytes, &progress, 4);
    const std::string file = Record(1, "hiscores", score) + Record(2, "ach_first", progressBytes);
    world.root.Write(CacheFile(), file);

    // Initialising is what reads the cache into the queue, so the file has to be in place before
    // this call.
    InitKivoFunctions(KivoRunnerRoutines{nullptr});
    ASSERT_EQ(Kivo_AchievementCount(), 2);
    EXPECT_EQ(Kivo_AchievementAt(0)->kind, 1);
    EXPECT_EQ(Kivo_AchievementAt(0)->name, "hiscores");
    EXPECT_EQ(Kivo_AchievementAt(1)->name, "ach_first");
    EXPECT_EQ(std::memcmp(Kivo_AchievementAt(1)->value, progressBytes, 4), 0);

    // The file is spoiled first. Without this, the comparison after Kivo_Quit would also pass if
    // quitting wrote nothing.
    world.root.Write(CacheFile(), "overwritten");
    Kivo_Quit();
    EXPECT_EQ(world.root.Read(CacheFile()), file);
}

// InitKivoFunctions is not called here, so the queue is still empty from SetUp when Kivo_Quit
// runs. Quitting with no records must not replace or clear a file that is already there.
TEST_F(Achievements, EmptyQueueLeavesTheCacheFileAlone)
{
    world.root.Write(CacheFile(), "not a queue of ours");
    Kivo_Quit();
    EXPECT_EQ(world.root.Read(CacheFile()), "not a queue of ours");
}

TEST_F(Achievements, QueueHoldsAtMost2049Records)
{
    const uint8_t value[4] = {1, 0, 0, 0};
    for (int i = 0; i < kAchievementQueueLimit + 1; ++i) Kivo_QueueAchievement(1, ("n" + std::to_string(i)).c_str(), value);
    EXPECT_EQ(Kivo_AchievementCount(), 2049);
    // Each name carries its index, so finding n2048 in the last place shows that the earlier
    // records were kept in order and not pushed out by later ones.
    EXPECT_EQ(Kivo_AchievementAt(2048)->name, "n2048");
}

// Only whole records are taken: the reader never looks past the file's end.
TEST_F(Achievements, CutRecordsEndTheReading)
{
    const uint8_t value[4] = {7, 0, 0, 0};
    const std::string whole = Record(3, "done", value);
    struct Case {
        const char* what;
        std::string tail;
    };
    // The lengths are given because the literals contain NULs. They cut a record at three places:
    // after 2 of the 4 kind bytes, after the kind and four letters with no NUL (8 bytes), and
    // after kind, "n", NUL and 2 of the 4 value bytes (also 8).
    const Case cases[] = {
        {"kind cut short", std::string("\x01\x00", 2)},
        {"name without its NUL", std::string("\x01\x00\x00\x00name", 8)},
        {"value cut short", std::string("\x01\x00\x00\x00n\x00\x05\x00", 8)},
    };
    for (const Case& c : cases) {
        // Each case begins with a fresh queue, so the count of 1 stands for the whole record of
        // this case alone.
        Kivo_InitAchievementQueue();
        const std::string file = whole + c.tail;
        EXPECT_EQ(Kivo_ParseAchievementCache(reinterpret_cast<const uint8_t*>(file.data()), file.size()), 1)
            << c.what;
        ASSERT_EQ(Kivo_AchievementCount(), 1) << c.what;
        EXPECT_EQ(Kivo_AchievementAt(0)->name, "done") << c.what;
    }
}

TEST_F(Achievements, PostingBuiltInsCheckTheirArgumentsAndAnswer0)
{
    InitKivoFunctions(KivoRunnerRoutines{nullptr});
    EXPECT_EQ(Num("achievement_available"), 0);
    EXPECT_EQ(Num("Kivo_AchievementsAvailable"), 0);
    // The answer is 0 for bad and good arguments alike, so the error text is what tells them
    // apart. TakeError is called after each step to keep one step's message out of the next check.
    for (const char* name : {"achievement_post", "Kivo_PostAchievement", "achievement_post_score", "achievement_increment"}) {
        EXPECT_EQ(Num(name, {S("ach"), S("5")}), 0) << name;
        EXPECT_THAT(TakeError(), HasSubstr("Illegal argument type")) << name;
        EXPECT_EQ(Num(name, {S("ach")}), 0) << name;
        EXPECT_THAT(TakeError(), HasSubstr("Illegal argument count")) << name;
        EXPECT_EQ(Num(name, {S("ach"), R(5)}), 0) << name;
        EXPECT_EQ(TakeError(), "") << name;
    }
    // Without a service nothing reaches the queue or leaves state 0.
    Kivo_Tick();
    EXPECT_EQ(Kivo_AchievementCount(), 0);
    EXPECT_EQ(Kivo_AchievementPostState(), 0);
}

TEST_F(Achievements, PauseEventLastsOneFrame)
{
    InitKivoFunctions(KivoRunnerRoutines{nullptr});
    RecordingConsole log;
    tagIConsole* saved = LogConsole;
    // The global console is pointed at a local object, so it has to be put back before this
    // function returns.
    LogConsole = &log;
    Kivo_RegisterPauseEvent();
    // Registering alone does not raise the flag. The next tick raises it, the tick after that
    // clears it, and a third tick adds no further log line.
    EXPECT_EQ(Num("os_is_paused"), 0);
    Kivo_Tick();
    EXPECT_EQ(Num("os_is_paused"), 1);
    EXPECT_EQ(Num("Kivo_OSPauseEvent"), 1);
    EXPECT_EQ(log.text, "Pause event has been registered for this frame\n");
    Kivo_Tick();
    EXPECT_EQ(Num("os_is_paused"), 0);
    EXPECT_EQ(log.text, "Pause event has been registered for this frame\nPause event has been unregistered\n");
    Kivo_Tick();
    EXPECT_EQ(log.text, "Pause event has been registered for this frame\nPause event has been unregistered\n");
    LogConsole = saved;
}

// A service's failed post goes to the back of the queue and waits 600 frames;
// a successful one leaves the queue and the cache.
TEST_F(Achievements, PostingStateMachineWithAService)
{
    const uint8_t value[4] = {1, 0, 0, 0};
    Kivo_QueueAchievement(1, "first", value);
    Kivo_QueueAchievement(2, "second", value);
    Kivo_SetAchievementServiceState(true);
    // With a service present and a record waiting, one update moves the post state from 0 to 1.
    // The test then plays the service's part by setting the outcome itself: 3 for a failed post, 2
    // for a successful one.
    Kivo_UpdateAchievementQueue();
    EXPECT_EQ(Kivo_AchievementPostState(), 1);
    Kivo_SetAchievementPostState(3);
    Kivo_UpdateAchievementQueue();
    EXPECT_EQ(Kivo_AchievementAt(0)->name, "second");
    EXPECT_EQ(Kivo_AchievementAt(1)->name, "first");
    // The wait is counted in updates, so 600 calls bring the state back to 0 without any real time
    // passing.
    for (int frame = 0; frame < 600; ++frame) Kivo_UpdateAchievementQueue();
    EXPECT_EQ(Kivo_AchievementPostState(), 0);
    // From state 0 this update starts posting the front record, now "second". The success set next
    // removes that one, which leaves "first" in the queue and in the rewritten cache file.
    Kivo_UpdateAchievementQueue();
    Kivo_SetAchievementPostState(2);
    Kivo_UpdateAchievementQueue();
    ASSERT_EQ(Kivo_AchievementCount(), 1);
    EXPECT_EQ(Kivo_AchievementAt(0)->name, "first");
    EXPECT_EQ(world.root.Read(CacheFile()), Record(1, "first", value));
}
}  // namespace

}  // namespace QS_FILE_ID
