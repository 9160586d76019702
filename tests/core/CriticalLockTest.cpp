/*
 * Exercises CriticalLock, a wrapper around a Windows critical section reached through its section
 * pointer, and LockGuard, which holds it for a scope. Two contending threads show mutual
 * exclusion, and a probe thread using TryEnterCriticalSection shows when the lock is free after
 * nesting and exceptions.
 */
#include "core/CriticalLock.h"
#include "core/WinHandles.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// inside counts threads within the guarded block; overlaps grows each time that count is not 1.
struct Shared {
    CriticalLock lock;
    volatile LONG inside = 0;
    volatile LONG overlaps = 0;
    long counter = 0;
};

DWORD WINAPI Hammer(LPVOID param)
{
    Shared* s = static_cast<Shared*>(param);
    for (int i = 0; i < 20000; ++i) {
        LockGuard guard(s->lock);
        if (InterlockedIncrement(&s->inside) != 1)
            InterlockedIncrement(&s->overlaps);
        long v = s->counter; // a torn update shows up as a lost increment
        // Yields every 256 iterations while holding the lock, widening the window in which a
        // failed exclusion would show.
        if ((i & 255) == 0)
            SwitchToThread();
        s->counter = v + 1;
        InterlockedDecrement(&s->inside);
    }
    return 0;
}

TEST(CriticalLock, TwoThreadsNeverOverlap)
{
    Shared s;
    KernelHandle threads[2];
    HANDLE waited[2];
    for (int i = 0; i < 2; ++i) {
        threads[i].Reset(CreateThread(nullptr, 0, Hammer, &s, 0, nullptr));
        ASSERT_NE(waited[i] = threads[i].Get(), nullptr);
    }
    ASSERT_EQ(WaitForMultipleObjects(2, waited, TRUE, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(s.overlaps, 0);
    // Two threads of 20000 increments each; any lost update leaves less than 40000.
    EXPECT_EQ(s.counter, 40000);
}

DWORD WINAPI TryTakeOnce(LPVOID param)
{
    CriticalLock* lock = static_cast<CriticalLock*>(param);
    // The comma operator leaves the section before yielding 1, so the probe never keeps the lock.
    return TryEnterCriticalSection(lock->section) ? (LeaveCriticalSection(lock->section), 1) : 0;
}

// The probe must run on another thread because a critical section lets its owning thread enter
// again.
DWORD RunOtherThread(CriticalLock& lock)
{
    KernelHandle t(CreateThread(nullptr, 0, TryTakeOnce, &lock, 0, nullptr));
    WaitForSingleObject(t.Get(), 10000);
    DWORD code = 0;
    GetExitCodeThread(t.Get(), &code);
    return code;
}

TEST(CriticalLock, NestedGuardsAndExceptionsLeaveTheLockFree)
{
    CriticalLock lock;
    ASSERT_NE(lock.section, nullptr);
    {
        LockGuard outer(lock);
        LockGuard inner(lock); // re-entry on the same thread does not block
        EXPECT_EQ(RunOtherThread(lock), 0u) << "held lock must block another thread";
    }
    EXPECT_EQ(RunOtherThread(lock), 1u);

    try {
        LockGuard guard(lock);
        throw std::runtime_error("leave the scope early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(RunOtherThread(lock), 1u);
}

TEST(CriticalLock, LockWithoutSectionIsHarmless)
{
    CriticalLock* lock = new CriticalLock;
    DeleteCriticalSection(lock->section);
    LocalFree(lock->section);
    lock->section = nullptr; // as after a failed allocation
    {
        LockGuard guard(*lock);
    }
    delete lock; // must not touch the missing section
}

TEST(CriticalLock, PlaybackLockExistsBeforeMain)
{
    EXPECT_NE(playbackLock.section, nullptr);
}

} // namespace
