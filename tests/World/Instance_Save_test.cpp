/*
 * Saves instances into a growing buffer, loads them into instances built on the stack, and
 * compares bytes, fields and object lists. A record is a block of kFieldBytes for the fields,
 * followed, when the game counts instance variables, by a count word and the slots.
 * Variable_SetCounts decides that second part, so tests set it before saving and sometimes change
 * it before loading. Where one buffer serves both directions, the test seeks back to the start in
 * between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Buffer/Buffer_Main.h"
#include "Code/Code_Variable.h"
#include "World/WorldFixture.h"
#include "support/RecordingConsole.h"

namespace QS_FILE_ID {

namespace {
// Swaps the global log for a recording one, so a test can compare the exact warning text a load
// writes.
struct InstanceSaveTest : WorldFixture {
    RecordingConsole logged;
    tagIConsole* savedLog = nullptr;
    int32_t object = -1;

    void SetUp() override
    {
        WorldFixture::SetUp();
        savedLog = LogConsole;
        // LogConsole is a plain global pointer. Its old value is kept so that TearDown can restore
        // it; otherwise it would still point into this fixture once the test object is gone.
        LogConsole = &logged;
        object = NewObject();
    }
    void TearDown() override
    {
        LogConsole = savedLog;
        WorldFixture::TearDown();
    }

    // Elements are 4-byte words counted from 0, so element 27 is bytes 108 to 111. There is no
    // range check: the caller must stay within what was written.
    static int32_t S32At(const IBuffer& buffer, int32_t element)
    {
        int32_t v;
        std::memcpy(&v, buffer.Data() + element * 4, 4);
        return v;
    }
};
// 256 bytes, the whole length of a record when no instance variables are counted.
constexpr int32_t kFieldBytes = 64 * 4;
}  // namespace

TEST_F(InstanceSaveTest, ADirtyBoxIsRecomputedBeforeSavingAndStoredLeftRightTopBottom)
{
    CInstance* instance = room.CreateInstance(5.6f, 7.2f, object);
    // Stale edges under a raised dirty flag: a save that wrote the box as it stands would put 1,
    // 2, 3 and 4 in the buffer.
    instance->bbox_left = 1;
    instance->bbox_right = 2;
    instance->bbox_top = 3;
    instance->bbox_bottom = 4;
    instance->m_bboxDirty = true;
    IBuffer buffer(64, eBuffer_Grow, 1);
    instance->SaveToBuffer(&buffer);
    EXPECT_FALSE(instance->m_bboxDirty);
    EXPECT_NE(instance->bbox_left, 1);
    EXPECT_NE(instance->bbox_top, 3);
    // Elements 28 to 31 (0-based 27..30).
    EXPECT_EQ(S32At(buffer, 27), instance->bbox_left);
    EXPECT_EQ(S32At(buffer, 28), instance->bbox_right);
    EXPECT_EQ(S32At(buffer, 29), instance->bbox_top);
    EXPECT_EQ(S32At(buffer, 30), instance->bbox_bottom);

    buffer.Seek(eBuffer_SeekStart, 0);
    // The target starts with id 0 and no object, so the box compared below has to come from the
    // record.
    CInstance copy(0, 0, 0, -1, false);
    ASSERT_TRUE(copy.LoadFromBuffer(&buffer, false, SavedSlots{}));
    EXPECT_EQ(copy.bbox_left, instance->bbox_left);
    EXPECT_EQ(copy.bbox_top, instance->bbox_top);
    EXPECT_EQ(copy.bbox_bottom, instance->bbox_bottom);
}

// The alarms, path and timeline live in a side record only instances that
// use them have: with or without one, an instance saves the same bytes, and
// loading the defaults makes none, while a -0 (a value of its own) does.
TEST_F(InstanceSaveTest, TheSideRecordChangesNoSavedByteAndALoadMakesOneOnlyForOtherValues)
{
    CInstance* plain = room.CreateInstance(3, 4, object);
    CInstance* touched = room.CreateInstance(3, 4, object);
    // The id is among the saved bytes, so two different ids would make the comparison below fail
    // for an unrelated reason.
    touched->id = plain->id;
    // Setting the alarm makes the side record; setting it back to -1 restores the default value
    // but keeps the record.
    touched->SetAlarm(5, 2);
    touched->SetAlarm(5, -1);
    ASSERT_EQ(plain->m_extra, nullptr);
    ASSERT_NE(touched->m_extra, nullptr);
    IBuffer a(64, eBuffer_Grow, 1), b(64, eBuffer_Grow, 1);
    plain->SaveToBuffer(&a);
    touched->SaveToBuffer(&b);
    // Equal lengths come first, because the byte comparison covers just the length of a.
    ASSERT_EQ(a.Position(), b.Position());
    EXPECT_EQ(std::memcmp(a.Data(), b.Data(), static_cast<size_t>(a.Position())), 0);

    a.Seek(eBuffer_SeekStart, 0);
    CInstance loaded(0, 0, 0, -1, false);
    ASSERT_TRUE(loaded.LoadFromBuffer(&a, false, SavedSlots{}));
    EXPECT_EQ(loaded.m_extra, nullptr);

    // -0.0f == 0.0f is true, so a load that compared values with == would take this for the
    // default and lose the sign. The check at the end uses signbit for the same reason.
    touched->EditExtra().path_position = -0.0f;
    b.Seek(eBuffer_SeekStart, 0);
    touched->SaveToBuffer(&b);
    b.Seek(eBuffer_SeekStart, 0);
    CInstance signedZero(0, 0, 0, -1, false);
    ASSERT_TRUE(signedZero.LoadFromBuffer(&b, false, SavedSlots{}));
    ASSERT_NE(signedZero.m_extra, nullptr);
    EXPECT_TRUE(std::signbit(signedZero.Extra().path_position));
}

TEST_F(InstanceSaveTest, EveryFieldComesBackAndADeactivatedInstanceJoinsNoList)
{
    Variable_SetCounts(0, 2, 0);
    CInstance* saved = room.CreateInstance(3, 4, object);
    saved->id = 100123;
    saved->m_deactivated = true;
    saved->image_blend = 0x123456;
    saved->SetAlarm(11, 9);
    saved->EditExtra().path_xorigin = 2.5f;
    saved->EditExtra().timelinePrevious = 1.5f;
    saved->EditExtra().timeline_loop = true;
    saved->layer = 7;
    ScriptValue_SetString(saved->SlotAt(1), "kept");
    IBuffer buffer(64, eBuffer_Grow, 1);
    saved->SaveToBuffer(&buffer);
    // 256 for the fields, 4 for the count, 4 for unset slot 0, then 4 for the kind of slot 1 and 5
    // for "kept", four letters and one more byte: 273 in all.
    EXPECT_EQ(buffer.Position(), kFieldBytes + 4 + 4 + (4 + 5)) << "an unset slot is its kind word alone";

    buffer.Seek(eBuffer_SeekStart, 0);
    CGameObject* record = Object_Get(object);
    // Taken before any load, so the checks below measure what loading adds, whatever the list
    // already holds.
    const int32_t listed = record->directInstances.count;
    CInstance loaded(0, 0, 0, -1, false);
    ASSERT_TRUE(loaded.LoadFromBuffer(&buffer, true, SavedSlots{}));
    EXPECT_EQ(record->directInstances.count, listed) << "deactivated: no join even when asked";
    EXPECT_EQ(loaded.id, 100123);
    EXPECT_TRUE(loaded.m_deactivated);
    EXPECT_EQ(loaded.object_index, object);
    EXPECT_EQ(loaded.image_blend, 0x123456u);
    EXPECT_EQ(loaded.GetAlarm(11), 9);
    EXPECT_EQ(loaded.Extra().path_xorigin, 2.5f);
    EXPECT_EQ(loaded.Extra().timelinePrevious, 1.5f);
    EXPECT_TRUE(loaded.Extra().timeline_loop);
    EXPECT_EQ(loaded.layer, 7);
    EXPECT_STREQ(ScriptValue_StringText(loaded.SlotAt(1)), "kept");
    // The count is two at both save and load, so no mismatch warning is due.
    EXPECT_EQ(logged.text, "");

    // The same record of an active instance joins its object's lists.
    saved->m_deactivated = false;
    buffer.Seek(eBuffer_SeekStart, 0);
    saved->SaveToBuffer(&buffer);
    buffer.Seek(eBuffer_SeekStart, 0);
    CInstance joined(0, 0, 0, -1, false);
    ASSERT_TRUE(joined.LoadFromBuffer(&buffer, true, SavedSlots{}));
    // The flag on the saved instance was set directly, with no queue involved, so the one extra
    // entry is the loaded instance.
    EXPECT_EQ(record->directInstances.count, listed + 1);
}

TEST_F(InstanceSaveTest, SlotPartFollowsTheVariableCount)
{
    // No instance variables: the fields alone.
    Variable_SetCounts(0, 0, 0);
    CInstance* bare = room.CreateInstance(0, 0, object);
    IBuffer buffer(64, eBuffer_Grow, 1);
    bare->SaveToBuffer(&buffer);
    EXPECT_EQ(buffer.Position(), kFieldBytes);
    buffer.Seek(eBuffer_SeekStart, 0);
    CInstance plain(0, 0, 0, -1, false);
    EXPECT_TRUE(plain.LoadFromBuffer(&buffer, false, SavedSlots{}));
    // The load stops at 256 too: with no variables neither direction handles a count word.
    EXPECT_EQ(buffer.Position(), kFieldBytes);

    // Saved with three, loaded where the game declares two: one warning, the
    // third value in the third slot.
    Variable_SetCounts(0, 3, 0);
    CInstance* wide = room.CreateInstance(0, 0, object);
    ScriptValue_SetReal(wide->SlotAt(2), 42);
    buffer.Seek(eBuffer_SeekStart, 0);
    wide->SaveToBuffer(&buffer);
    // Lowered between save and load, so the record says three while the game now says two.
    Variable_SetCounts(0, 2, 0);
    buffer.Seek(eBuffer_SeekStart, 0);
    CInstance narrow(0, 0, 0, -1, false);
    ASSERT_TRUE(narrow.LoadFromBuffer(&buffer, false, SavedSlots{}));
    EXPECT_EQ(narrow.SlotAt(2)->real, 42);
    // Comparing the whole text also proves that the warning came once and not per extra slot.
    EXPECT_EQ(logged.text, "WARNING! game_load variable mismatch - unpredictable results!\n");
}

TEST_F(InstanceSaveTest, ARecordCutShortOrWithACountBeyondTheDataIsRefused)
{
    Variable_SetCounts(0, 1, 0);
    CInstance* saved = room.CreateInstance(0, 0, object);
    IBuffer buffer(64, eBuffer_Grow, 1);
    saved->SaveToBuffer(&buffer);
    const int32_t size = buffer.Position();
    // The full record is 256 + 4 + 4 = 264 bytes. The cuts leave nothing, a few fields, one byte
    // too few for the fields, half of the count word, and all but the last byte of the slot.
    for (int32_t cut : {0, 8, kFieldBytes - 1, kFieldBytes + 2, size - 1}) {
        SCOPED_TRACE(cut);
        IBuffer part(buffer.Data(), cut, eBuffer_Fixed, 1, false);
        CInstance loaded(0, 0, 0, -1, false);
        EXPECT_FALSE(loaded.LoadFromBuffer(&part, false, SavedSlots{}));
    }
    const int32_t huge = 0x7FFFFFFF;
    // Overwrites the count word, which directly follows the fields. It now claims 2147483647 slots
    // with 4 bytes left, and that count times 4 does not fit in 32 bits.
    std::memcpy(buffer.Data() + kFieldBytes, &huge, 4);
    IBuffer whole(buffer.Data(), size, eBuffer_Fixed, 1, false);
    CInstance loaded(0, 0, 0, -1, false);
    EXPECT_FALSE(loaded.LoadFromBuffer(&whole, false, SavedSlots{}));
}

}  // namespace QS_FILE_ID
