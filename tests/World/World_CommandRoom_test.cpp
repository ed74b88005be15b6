// Room and game requests through the pending room code, and sleep.
#include <cstdint>

#include "Base/Timing.h"
#include "World/Room_Main.h"
#include "World/World_CommandRoom.h"
#include "World/WorldFixture.h"

namespace QS_FILE_ID {

namespace {
// Checks that room and game requests only store a code in PendingRoomCode, and that a sleep lasts
// as long as asked up to a limit. Each test starts in the first of two rooms with no request
// pending. The room index and the pending code are globals, so TearDown puts them back.
struct RoomCommands : WorldFixture {
    // The fixture's own room member hides the global room index, hence the reference under another
    // name.
    int32_t& index = ::room;
    int32_t savedIndex = ::room;

    void SetUp() override
    {
        WorldFixture::SetUp();
        const int32_t first = Room_Add(), second = Room_Add();
        const uint32_t order[] = {static_cast<uint32_t>(first), static_cast<uint32_t>(second)};
        // The order is handed over as raw bytes of 32-bit indices; it makes first the answer of
        // Room_First and second that of Room_Last.
        Room_LoadOrder(reinterpret_cast<const uint8_t*>(order), 2);
        index = first;
        PendingRoomCode = -1;
    }
    void TearDown() override
    {
        PendingRoomCode = -1;
        ::room = savedIndex;
        Room_FreeAll();
        WorldFixture::TearDown();
    }
};

TEST_F(RoomCommands, RequestsWaitInThePendingCodeAndMissingRoomsQuit)
{
    Room_GotoNext();
    EXPECT_EQ(PendingRoomCode, Room_Last());
    Room_Goto(Room_First());  // the later request wins
    EXPECT_EQ(PendingRoomCode, Room_First());
    ForgetErrors();
    Room_GotoPrevious();
    EXPECT_EQ(PendingRoomCode, ROOMCODE_QUIT);
    EXPECT_NE(LastReport().find("Moving to previous room before the first room."), std::string::npos);
    ForgetErrors();
    Room_Goto(5555);
    EXPECT_EQ(PendingRoomCode, ROOMCODE_QUIT);
    EXPECT_NE(LastReport().find("Unexisting room number: 5555"), std::string::npos);
    // Moves the current room by hand, since the requests above changed only the pending code.
    index = Room_Last();
    ForgetErrors();
    Room_GotoNext();
    EXPECT_EQ(PendingRoomCode, ROOMCODE_QUIT);
    EXPECT_NE(LastReport().find("Moving to next room after the last room."), std::string::npos);
    Room_Restart();
    EXPECT_EQ(PendingRoomCode, Room_Last());
    Game_Restart();
    EXPECT_EQ(PendingRoomCode, ROOMCODE_RESTART);
    Game_End();
    EXPECT_EQ(PendingRoomCode, ROOMCODE_END);
    EXPECT_EQ(Room_NextOf(Room_First()), Room_Last());
    EXPECT_EQ(Room_NextOf(Room_Last()), -1);
    EXPECT_EQ(Room_NextOf(5555), -1);
    EXPECT_EQ(Room_PreviousOf(Room_First()), -1);
}

// The test's clock: a reading moves it on a microsecond, a wait by its length.
uint64_t s_now = 0;
uint64_t FakeNow() { return s_now += 1000; }
void FakeWait(int64_t microseconds) { s_now += static_cast<uint64_t>(microseconds) * 1000; }

TEST_F(RoomCommands, ALongSleepIsCutToThreeSecondsNotWrappedToNothing)
{
    // Kept so that the host's clock can be put back at the end, as the clock outlives this test.
    const TimingClock real = Timing_SetClock({FakeNow, FakeWait});
    s_now = real.nanoseconds();  // the clock goes on from where the host's stands
    Timing_SetSleepMargin(nullptr);
    const struct {
        int32_t milliseconds;
        uint64_t microseconds;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1000}, {2147484, 3000000}};  // 2147484 times 1000 passes the 32-bit range
    for (const auto& c : cases) {
        // Read directly rather than through FakeNow, so measuring does not move the clock.
        const uint64_t before = s_now;
        Game_Sleep(c.milliseconds);
        const uint64_t slept = (s_now - before) / 1000;
        EXPECT_GE(slept, c.microseconds) << c.milliseconds;
        // Each clock reading inside the sleep costs a microsecond, so up to 10 are allowed on top.
        EXPECT_LE(slept, c.microseconds + 10) << c.milliseconds;
    }
    Timing_SetClock(real);
}
}  // namespace

}  // namespace QS_FILE_ID
