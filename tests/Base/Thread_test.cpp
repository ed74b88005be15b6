/*
 * Checks Thread and Mutex with real workers. Start passes a function and a user pointer, which the
 * worker gets back through UserData. Results in plain variables are read only after the join,
 * which orders the worker's write before the read. A stop is just a request that the worker's own
 * loop has to poll.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Base/Thread.h"

namespace QS_FILE_ID {

TEST(Thread, OnlyTheMarkedThreadIsTheMainThread)
{
    Thread_MarkMainThread();
    EXPECT_TRUE(Thread_IsMainThread());
    // Starts as true, so the test also fails if the worker does not write its answer.
    bool workerSawMain = true;
    Thread worker;
    ASSERT_TRUE(worker.Start([](Thread* t) -> int {
        *static_cast<bool*>(t->UserData()) = Thread_IsMainThread();
        return 0;
    }, &workerSawMain));
    worker.Join();
    EXPECT_FALSE(workerSawMain);
    EXPECT_TRUE(Thread_IsMainThread());
}

TEST(Thread, RunsUntilAskedToStop)
{
    Thread worker;
    EXPECT_FALSE(worker.Running());
    // Atomic, because this thread reads it while the worker is still counting.
    std::atomic<int> loops{0};
    ASSERT_TRUE(worker.Start([](Thread* t) -> int {
        auto* count = static_cast<std::atomic<int>*>(t->UserData());
        while (!t->StopRequested()) {
            ++*count;
            Thread_Sleep(1);
        }
        return 0;
    }, &loops));
    while (loops.load() == 0) Thread_Sleep(1);
    EXPECT_TRUE(worker.Running());
    EXPECT_FALSE(worker.Start([](Thread*) -> int { return 0; }, nullptr)) << "one thread per record";
    EXPECT_NE(worker.LastError(), 0u);
    worker.RequestStop();
    worker.Join();
    EXPECT_FALSE(worker.Running());
    worker.Join();  // a second join is harmless
}

TEST(Thread, AnUnjoinedThreadIsJoinedWithItsRecord)
{
    int done = 0;
    {
        // The scope can end while the worker still sleeps; the destructor has to wait for it, or
        // done would still be 0.
        Thread worker;
        ASSERT_TRUE(worker.Start([](Thread* t) -> int {
            Thread_Sleep(5);
            *static_cast<int*>(t->UserData()) = 1;
            return 0;
        }, &done));
    }
    EXPECT_EQ(done, 1);
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads)
{
    struct Shared {
        Mutex lock{"TestMutex"};
        long counter = 0;
    } shared;
    ASSERT_TRUE(shared.lock.Lock());
    ASSERT_TRUE(shared.lock.Lock());  // the owner enters again
    shared.lock.Unlock();
    shared.lock.Unlock();

    auto body = [](Thread* t) -> int {
        auto* s = static_cast<Shared*>(t->UserData());
        for (int i = 0; i < 20000; ++i) {
            s->lock.Lock();
            s->lock.Lock();
            // Reading and writing in two steps loses counts as soon as two threads are inside at
            // once, and the total then misses 3 * 20000.
            long v = s->counter;
            s->counter = v + 1;
            // The first Unlock only undoes the inner Lock; the mutex must stay held until the
            // second.
            s->lock.Unlock();
            s->lock.Unlock();
        }
        return 0;
    };
    Thread a, b, c;
    ASSERT_TRUE(a.Start(body, &shared));
    ASSERT_TRUE(b.Start(body, &shared));
    ASSERT_TRUE(c.Start(body, &shared));
    a.Join();
    b.Join();
    c.Join();
    EXPECT_EQ(shared.counter, 60000);
}

TEST(Mutex, LazyInitCreatesTheLockOnce)
{
    // A default-constructed Mutex has no lock, so Lock answers false until Init has run. A
    // repeated Init must leave it usable.
    Mutex lock;
    EXPECT_FALSE(lock.Lock()) << "no lock before Init";
    lock.Init("Lazy");
    lock.Init("Lazy");
    EXPECT_TRUE(lock.Lock());
    lock.Unlock();
}

}  // namespace QS_FILE_ID
