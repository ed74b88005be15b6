// Stacks, queues and priority queues.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Base/MemoryManager.h"
#include "DataStructure/DS_Priority.h"
#include "DataStructure/DS_Queue.h"
#include "DataStructure/DS_Stack.h"
#include "DataStructure/DsTestSupport.h"

namespace QS_FILE_ID {

namespace {
using DsSequenceTest = DsFixture;

TEST_F(DsSequenceTest, StackPopsInReverseAndCopiesSlotForSlot)
{
    CDS_Stack stack;
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Top(), nullptr);
    // Val overloads operator& to give its inner value. The temporary dies with the statement, so
    // the later checks need the stack to hold the string itself.
    for (int i = 0; i < 20; ++i) stack.Push(&Val(std::to_string(i).c_str()));
    EXPECT_EQ(StringOf(stack.Pop()), "19");
    EXPECT_EQ(StringOf(stack.Top()), "18");
    CDS_Stack copy;
    // "old" shows that Copy replaces instead of appending: the size must be 19, not 20. Copying a
    // stack onto itself must then change nothing.
    copy.Push(&Val("old"));
    copy.Copy(&stack);
    copy.Copy(&copy);
    EXPECT_EQ(copy.Size(), 19);
    EXPECT_EQ(StringOf(copy.Pop()), "18");
    // Popped strings keep their references until cleared; the sanitizer's
    // leak check sees whether Clear releases them.
    stack.Clear();
    EXPECT_TRUE(stack.Empty());
}

TEST_F(DsSequenceTest, QueueCompactsOnceMoreThanHalfLiesBeforeTheHead)
{
    CDS_Queue queue;
    EXPECT_EQ(queue.Dequeue(), nullptr);
    for (int i = 0; i < 40; ++i) queue.Enqueue(&Val(i));
    // Twenty of forty slots now lie before the head, which is exactly half and not yet enough to
    // compact.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(queue.Dequeue()->real, i);
    EXPECT_EQ(queue.HeadIndex(), 20);
    EXPECT_EQ(queue.TailIndex(), 40);
    // This dequeue would put the head at 21, more than half of 40, so the 19 live slots move to
    // the front: head 0, tail 40 - 21 = 19. The tail index is one past the last value.
    EXPECT_EQ(queue.Dequeue()->real, 20);
    EXPECT_EQ(queue.HeadIndex(), 0);
    EXPECT_EQ(queue.TailIndex(), 19);
    EXPECT_EQ(queue.Head()->real, 21);
    EXPECT_EQ(queue.Tail()->real, 39);
    EXPECT_EQ(queue.Size(), 19);
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    queue.Enqueue(&Val("again"));
    EXPECT_EQ(StringOf(queue.Head()), "again");
}

TEST_F(DsSequenceTest, QueueCopyIncludesTheSlotAtFullCapacity)
{
    CDS_Queue queue, copy;
    // Sixteen values fill the first capacity step to its last slot. After one dequeue the copy
    // must hold slots 1 to 15, so losing the final slot would show in Tail.
    for (int i = 0; i < 16; ++i) queue.Enqueue(&Val(std::to_string(i).c_str()));
    queue.Dequeue();
    copy.Copy(&queue);
    EXPECT_EQ(copy.Size(), 15);
    EXPECT_EQ(StringOf(copy.Head()), "1");
    EXPECT_EQ(StringOf(copy.Tail()), "15");
}

// The written form of a queue holds every slot of its capacity, which grows
// 16 slots past the tail at a time (the array under it grows faster).
TEST_F(DsSequenceTest, QueueWritesTheCapacityItsGrowthStepsGaveIt)
{
    CDS_Queue queue;
    for (int i = 0; i < 100; ++i) queue.Enqueue(&Val(i));
    char* text = queue.Write();
    ASSERT_NE(text, nullptr);
    // Magic, tail, head and capacity: four little-endian 32-bit words.
    const std::string hex(text, 32);
    // Reads word n from its eight hex digits, highest byte first. For the capacity the digits
    // 70000000 give 0x70, which is 112, or seven steps of 16 for 100 values.
    const auto word = [&](int n) {
        uint32_t value = 0;
        for (int b = 3; b >= 0; --b) value = value << 8 | std::stoul(hex.substr(8 * n + 2 * b, 2), nullptr, 16);
        return value;
    };
    EXPECT_EQ(word(1), 100u);
    EXPECT_EQ(word(2), 0u);
    EXPECT_EQ(word(3), 112u);
    CDS_Queue read;
    EXPECT_TRUE(read.Read(text, false));
    // Writing again must give the same text, so reading has to restore the capacity too. Both
    // texts belong to the caller and are freed here.
    char* again = read.Write();
    EXPECT_STREQ(again, text);
    QS_FREE(text);
    QS_FREE(again);
}

TEST_F(DsSequenceTest, PriorityRemovalsTakeTheEarliestBestAndMoveTheLastEntry)
{
    CDS_Priority queue;
    Val result("held");
    // Removing from an empty queue sets the output to real 0.
    queue.DeleteMin(&result);  // the string is released, not overwritten
    EXPECT_EQ(result.v.kind, VALUE_REAL);
    EXPECT_EQ(result.v.real, 0);
    queue.Add(&Val("a"), &Val(5));
    queue.Add(&Val("b"), &Val(7));
    queue.Add(&Val("c"), &Val(7));
    queue.Add(&Val("d"), &Val(6));
    // "b" and "c" share priority 7, and the earlier one wins.
    EXPECT_EQ(StringOf(queue.FindMax()), "b");
    queue.DeleteMax(&result);
    EXPECT_EQ(StringOf(&result), "b");
    EXPECT_EQ(StringOf(queue.FindMax()), "c");  // "d" moved into position 1
    // "d" drops from 6 to 1, below the 5 of "a", and so becomes the next minimum.
    queue.ChangePriority(&Val("d"), &Val(1));
    EXPECT_EQ(queue.FindPriority(&Val("d"))->real, 1);
    EXPECT_EQ(queue.FindPriority(&Val("z")), nullptr);
    queue.DeleteMin(&result);
    EXPECT_EQ(StringOf(&result), "d");
    queue.DeleteValue(&Val("a"));
    EXPECT_EQ(queue.Size(), 1);
    EXPECT_EQ(StringOf(queue.FindMin()), "c");
    CDS_Priority copy;
    copy.Copy(&queue);
    // The copy must survive the clearing of its source.
    queue.Clear();
    EXPECT_EQ(StringOf(copy.FindMin()), "c");
    EXPECT_EQ(queue.FindMin(), nullptr);
}
}  // namespace

}  // namespace QS_FILE_ID
