/*
 * Wraps pthread mutexes and threads in heap-allocated handles that the caller owns.
 * HostThread_Create fills a HostThread and passes it to Trampoline, which runs the caller's
 * function on the new thread; HostThread_Join waits for that thread and frees the handle. A handle
 * must therefore be joined only once and not used afterwards.
 */
#include "Host/Host_Thread.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

struct HostLock {
    pthread_mutex_t mutex;
};

struct HostThread {
    pthread_t thread;
    HostThreadFunction function;
    void* argument;
};

HostLock* HostLock_Create()
{
    auto* lock = static_cast<HostLock*>(std::malloc(sizeof(HostLock)));
    if (!lock) return nullptr;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    const int rc = pthread_mutex_init(&lock->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        std::free(lock);
        return nullptr;
    }
    return lock;
}

void HostLock_Destroy(HostLock* lock)
{
    if (!lock) return;
    pthread_mutex_destroy(&lock->mutex);
    std::free(lock);
}

void HostLock_Enter(HostLock* lock)
{
    pthread_mutex_lock(&lock->mutex);
}

void HostLock_Leave(HostLock* lock)
{
    pthread_mutex_unlock(&lock->mutex);
}

namespace {
std::atomic<bool> s_refuseCreation{false};

void* Trampoline(void* raw)
{
    auto* thread = static_cast<HostThread*>(raw);
    const int code = thread->function(thread->argument);
    // The int travels in the pointer-sized exit value; HostThread_Join passes null for it, so the
    // code is dropped there.
    return reinterpret_cast<void*>(static_cast<intptr_t>(code));
}
}  // namespace

void HostThread_RefuseCreation(bool refuse)
{
    s_refuseCreation = refuse;
}

HostThread* HostThread_Create(HostThreadFunction function, void* argument, uint32_t* error)
{
    if (s_refuseCreation) {
        if (error) *error = EAGAIN;
        return nullptr;
    }
    auto* thread = new (std::nothrow) HostThread{};
    if (!thread) {
        if (error) *error = ENOMEM;
        return nullptr;
    }
    thread->function = function;
    thread->argument = argument;
    // The function and argument are set before this call because the new thread may read them at
    // once. Failure is reported by the return value, not through errno, so rc is what goes into
    // *error.
    const int rc = pthread_create(&thread->thread, nullptr, Trampoline, thread);
    if (rc != 0) {
        if (error) *error = static_cast<uint32_t>(rc);
        delete thread;
        return nullptr;
    }
    return thread;
}

void HostThread_Join(HostThread* thread)
{
    if (!thread) return;
    pthread_join(thread->thread, nullptr);
    delete thread;
}
