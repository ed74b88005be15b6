/*
 * Builds PATH chunks in memory, feeds them to the path reader and checks the slot list that
 * results, then how adding, copying, deleting, finding and assigning change it. The path list and
 * the game image are global state, so the fixture installs its own buffer as the image before a
 * load and withdraws it in TearDown. Most tests go through LoadFirstChunk, which hands the chunk
 * straight to Path_Load; the last one sends a whole game through the normal load instead. Offsets
 * quoted in the expected messages count from the start of the image.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Console.h"
#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Constant.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "GameData/GameData.h"
#include "Options/Options_Runner.h"
#include "support/GameFiles.h"

namespace QS_FILE_ID {

namespace {
using gamedata::PathEntry;
using testgames::CapturedLog;

// The defaults describe a straight, open path. The points are taken by value and moved in, so a
// braced list at the call site is enough.
PathEntry Entry(const char* name, std::vector<gamedata::PathControlPoint> points, int32_t kind = 0, uint32_t closed = 0,
                int32_t precision = 4)
{
    PathEntry e;
    e.name = name;
    e.points = std::move(points);
    e.kind = kind;
    e.closed = closed;
    e.precision = precision;
    return e;
}

struct PathListTest : ::testing::Test {
    std::vector<uint8_t> bytes;
    void TearDown() override { GameData_SetImage(nullptr, 0); }  // the image is ours
    // Finishes the writer's image and hands its PATH chunk (the first chunk) to the reader.
    bool LoadFirstChunk(gamedata::FormWriter& w)
    {
        bytes = w.Finish();
        // The image is a pointer into bytes, so the vector must stay alive and unchanged for as
        // long as it is installed.
        GameData_SetImage(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Clears what an earlier load left behind, so that a message read afterwards belongs to
        // this load.
        GameData_ClearError();
        // The chunk begins at byte 8 with a four-byte tag; its payload size is at 12 and its
        // payload at 16. The image start is passed too, because offsets within the chunk count
        // from there.
        return Path_Load(bytes.data() + 16, GameData_U32(bytes.data() + 12), bytes.data());
    }
    // Three slots: "a" (smooth, open), an empty one, "b" (straight, closed).
    void LoadThree()
    {
        gamedata::FormWriter w;
        w.Path({Entry("a", {{0, 0, 100}, {100, 0, 50}, {100, 100, 100}}, 1, 0, 1), std::nullopt,
                Entry("b", {{0, 0, 100}, {30, 40, 100}}, 0, 1, 4)});
        // ASSERT macros need a void function, and a failure here leaves this helper but not the
        // test that called it.
        ASSERT_TRUE(LoadFirstChunk(w)) << GameData_LastError();
    }
};
}  // namespace

TEST_F(PathListTest, ChunkFromTheWriterReadsBack)
{
    LoadThree();
    ASSERT_EQ(Path_Count(), 3);
    // An empty slot keeps its index, so "b" stays at 2 rather than moving down to 1.
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_EQ(Path_Get(1), nullptr);
    EXPECT_STREQ(Path_Name(1), "<undefined>");
    EXPECT_STREQ(Path_Name(0), "a");
    EXPECT_STREQ(Path_Name(2), "b");
    const CGamePath* a = Path_Get(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetKind(), 1);
    EXPECT_FALSE(a->GetClosed());
    EXPECT_EQ(a->GetPrecision(), 1);
    ASSERT_EQ(a->GetPointCount(), 3);
    EXPECT_EQ(a->GetPoint(1).x, 100.0f);
    EXPECT_EQ(a->GetPoint(1).speed, 50.0f);
    // Precision 1 gives 2^1 - 1 = 1 sample for the curve, and with the two ends that makes 3.
    EXPECT_EQ(a->GetDerivedCount(), 3);  // the smooth table is derived on load
    const CGamePath* b = Path_Get(2);
    EXPECT_TRUE(b->GetClosed());
    // The points are a 3-4-5 triangle apart (30, 40, so 50), and closing the path adds the way
    // back.
    EXPECT_FLOAT_EQ(b->GetLength(), 100.0f);  // 50 out and 50 back
}

TEST_F(PathListTest, LoadKeepsKindAndPrecisionAsReadWhileTheCurvesUseAtMostEightLevels)
{
    // Three points make one curve, so the derived counts below are the samples of a single curve
    // plus its two ends.
    const std::vector<gamedata::PathControlPoint> corner = {{0, 0, 100}, {2000, 0, 100}, {2000, 2000, 100}};
    gamedata::FormWriter w;
    w.Path({Entry("p", {{0, 0, 100}}, 7, 5, 12), Entry("q", {}, 1, 0, -3), Entry("deep", corner, 1, 0, 12),
            Entry("flat", corner, 1, 0, -1), Entry("huge", corner, 1, 0, INT32_MAX)});
    ASSERT_TRUE(LoadFirstChunk(w)) << GameData_LastError();
    EXPECT_EQ(Path_Get(0)->GetPrecision(), 12);
    EXPECT_EQ(Path_Get(0)->GetKind(), 7);  // behaves as straight
    EXPECT_TRUE(Path_Get(0)->GetClosed());
    EXPECT_EQ(Path_Get(0)->GetDerivedCount(), 2);
    EXPECT_EQ(Path_Get(1)->GetPrecision(), -3);
    EXPECT_EQ(Path_Get(1)->GetPointCount(), 0);
    // The sampling clamps to 0..8: 2^8 - 1 samples for the curve, or none.
    EXPECT_EQ(Path_Get(2)->GetPrecision(), 12);
    // Without the clamp, precision 12 would ask for 2^12 - 1 = 4095 samples.
    EXPECT_EQ(Path_Get(2)->GetDerivedCount(), 255 + 2);
    EXPECT_EQ(Path_Get(3)->GetPrecision(), -1);
    // Precision -1 is sampled as 0: 2^0 - 1 = 0 samples, which leaves just the two ends.
    EXPECT_EQ(Path_Get(3)->GetDerivedCount(), 2);
    EXPECT_EQ(Path_Get(4)->GetPrecision(), INT32_MAX);
    EXPECT_EQ(Path_Get(4)->GetDerivedCount(), 255 + 2);
    // A copy keeps the stored value too.
    const int32_t copy = Path_Duplicate(2);
    EXPECT_EQ(Path_Get(copy)->GetPrecision(), 12);
    EXPECT_EQ(Path_Get(copy)->GetDerivedCount(), 255 + 2);
}

TEST_F(PathListTest, BrokenChunksAreRefusedWithAMessageAndChangeNothing)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the builders below must be lambdas without captures.
        void (*build)(gamedata::FormWriter&);
        const char* message;
    };
    // The numbers in the messages can be worked out. Five entries need 4 + 5 * 4 = 24 bytes.
    // Offset(8) counts from the payload at 16, hence 24, and with 8 bytes left there the 20-byte
    // entry header does not fit. A name offset points at the characters with the length four bytes
    // earlier, so 0x7FFFFFF0 (2147483632) is reported as 2147483628.
    const Case cases[] = {
        {"count past the payload", [](gamedata::FormWriter& w) { w.Add("PATH").U32(5).U32(0); },
         "count 5 needs 24 bytes but the payload holds 8"},
        {"entry outside the chunk", [](gamedata::FormWriter& w) { w.Add("PATH").U32(1).U32(999999); },
         "path 0 at offset 999999 (20 bytes) lies outside the chunk"},
        {"entry header cut off", [](gamedata::FormWriter& w) { w.Add("PATH").U32(1).Offset(8).U32(0).U32(0); },
         "path 0 at offset 24 (20 bytes) lies outside the chunk"},
        {"negative point count",
         [](gamedata::FormWriter& w) {
             PathEntry e = Entry("n", {{1, 1, 100}});
             e.pointCountOverride = -1;
             w.Path({e});
         },
         "path 0 has a negative point count (-1)"},
        {"points past the chunk",
         [](gamedata::FormWriter& w) {
             PathEntry e = Entry("n", {{1, 1, 100}});
             // At 12 bytes a point this comes to 25769803764 bytes, which does not fit in 32 bits,
             // so the size has to be computed wider for the check to hold. The one real point is
             // still written and accounts for the 12 bytes that remain.
             e.pointCountOverride = 0x7FFFFFFF;
             // The empty slot in front shows that the message counts slots, not the paths present.
             w.Path({std::nullopt, e});
         },
         "path 1 has 2147483647 points (25769803764 bytes) but only 12 bytes remain in the chunk"},
        {"name outside the file",
         [](gamedata::FormWriter& w) { w.Add("PATH").U32(1).Offset(8).U32(0x7FFFFFF0).U32(0).U32(0).U32(4).U32(0); },
         "string record at offset 2147483628 lies outside the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloading the good list for each case gives "changes nothing" a known state to be
        // compared with.
        LoadThree();
        gamedata::FormWriter w;
        c.build(w);
        CapturedLog log;
        EXPECT_FALSE(LoadFirstChunk(w));
        EXPECT_NE(std::string(GameData_LastError()).find(std::string("Game data error in chunk PATH: ") + c.message),
                  std::string::npos)
            << GameData_LastError();
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        EXPECT_EQ(Path_Count(), 3);
        // The name must still read "b" although the buffer it was loaded from has been replaced by
        // the broken one.
        EXPECT_STREQ(Path_Name(2), "b");
    }
}

TEST_F(PathListTest, AddDuplicateAndDeleteKeepIndicesStable)
{
    LoadThree();
    // A new path goes to the end and its name is built from its index; the empty slot 1 is not
    // filled.
    EXPECT_EQ(Path_Add(), 3);
    EXPECT_STREQ(Path_Name(3), "__newpath3");
    EXPECT_EQ(Path_Get(3)->GetPointCount(), 0);

    // An empty slot, a negative index and one past the end are refused alike, and none of them
    // adds a slot: the next copy gets index 4.
    EXPECT_EQ(Path_Duplicate(1), -1);
    EXPECT_EQ(Path_Duplicate(-1), -1);
    EXPECT_EQ(Path_Duplicate(99), -1);
    EXPECT_EQ(Path_Duplicate(0), 4);
    EXPECT_STREQ(Path_Name(4), "__newpath4");
    EXPECT_EQ(Path_Get(4)->GetKind(), 1);
    EXPECT_EQ(Path_Get(4)->GetPointCount(), 3);
    Path_Get(4)->AddPoint(5, 5, 100);
    EXPECT_EQ(Path_Get(0)->GetPointCount(), 3);  // a copy, not a share

    EXPECT_FALSE(Path_Delete(1));
    EXPECT_TRUE(Path_Delete(0));
    EXPECT_FALSE(Path_Exists(0));
    EXPECT_STREQ(Path_Name(0), "<undefined>");
    // Deleting empties the slot but does not shorten the list, so indices held elsewhere stay
    // valid.
    EXPECT_EQ(Path_Count(), 5);
    EXPECT_EQ(Path_Find("a"), -1);
}

TEST_F(PathListTest, FindIsExactAndPrefersTheLowerIndex)
{
    gamedata::FormWriter w;
    w.Path({Entry("Route", {}), Entry("route", {}), Entry("route", {})});
    ASSERT_TRUE(LoadFirstChunk(w)) << GameData_LastError();
    EXPECT_EQ(Path_Find("route"), 1);
    EXPECT_EQ(Path_Find("Route"), 0);
    EXPECT_EQ(Path_Find("ROUTE"), -1);
    EXPECT_EQ(Path_Find(nullptr), -1);
    // With the first match gone, the search moves on to the second path of the same name.
    Path_Delete(1);
    EXPECT_EQ(Path_Find("route"), 2);
}

TEST_F(PathListTest, AssignFillsEmptySlotsAndRefusesItself)
{
    LoadThree();
    // The destination comes first and the source second; index 5 lies past the three slots.
    EXPECT_FALSE(Path_Assign(5, 0));
    EXPECT_FALSE(Path_Assign(0, 1));  // empty source
    EXPECT_FALSE(Path_Assign(0, -1));
    // An empty destination receives a path without a name, which Find skips.
    EXPECT_TRUE(Path_Assign(1, 2));
    ASSERT_TRUE(Path_Exists(1));
    EXPECT_STREQ(Path_Name(1), "");
    EXPECT_TRUE(Path_Get(1)->GetClosed());
    EXPECT_EQ(Path_Find("b"), 2);
    // Assigning replaces the points, three by two here, but the destination keeps its own name.
    EXPECT_TRUE(Path_Assign(0, 2));
    EXPECT_EQ(Path_Get(0)->GetPointCount(), 2);
    EXPECT_STREQ(Path_Name(0), "a");

    // Assigning a path to itself raises an error report, which must not open a dialog and wait
    // during a test run.
    HeadlessMode.noDialogs = true;
    Console_SetStdoutSuppressed(true);
    EXPECT_FALSE(Path_Assign(2, 2));
    // Checked first because building a std::string from a null pointer is undefined.
    ASSERT_NE(ErrorLast_Get(), nullptr);
    EXPECT_NE(std::string(ErrorLast_Get()).find("ERROR: Can not assign a path to itself!"), std::string::npos);
    EXPECT_EQ(Path_Get(2)->GetPointCount(), 2);
    // The flag is global, so it is lowered again before other tests run.
    error_occurred = false;
}

TEST_F(PathListTest, ChunkPassLoadsPathsAndReleasingTheGameFreesThem)
{
    gamedata::FormWriter w;
    w.Gen8(gamedata::GeneralHeader{});
    w.Path({Entry("pth_loop", {{0, 0, 100}, {10, 0, 100}})});
    const std::vector<uint8_t> game = w.Finish();
    ASSERT_TRUE(testgames::LoadBoth(game)) << GameData_LastError();
    EXPECT_EQ(Path_Find("pth_loop"), 0);
    ScriptValue v{};
    EXPECT_TRUE(Code_Constant_Lookup("pth_loop", &v));  // names of paths are constants of game code
    // The constant's value is the path's index, the same 0 that Path_Find returned.
    EXPECT_EQ(v.real, 0.0);
    testgames::Unload();
    EXPECT_EQ(Path_Count(), 0);
}

}  // namespace QS_FILE_ID
