/*
 * A worker thread drains a fixed ring of 16 slot indices that Push fills, passing each index to
 * the handler, oldest first. EnsureThread starts the thread, and Stop sets quit and wakes it.
 */
#include "audio/CompletionQueue.h"

CompletionQueue::CompletionQueue(Handler h, void* c) : handler(h), context(c), head(0), count(0), quit(false) {}

bool CompletionQueue::EnsureThread()
{
    if (thread.Get() != nullptr)
        return true;
    // An auto-reset event, kept across restarts; one wake may stand for several Pushes.
    if (wake.Get() == nullptr)
        wake.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (wake.Get() == nullptr)
        return false;
    thread.Reset(CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr));
    return thread.Get() != nullptr;
}

void CompletionQueue::Push(uint32_t slotIndex)
{
    {
        LockGuard guard(lock);
        // At most four buffers are out at once, so the queue never fills.
        if (count < 16) {
            // With head 14 and count 3, the index lands in place 1.
            queued[(head + count) % 16] = slotIndex;
            ++count;
        }
    }
    SetEvent(wake.Get());
}

bool CompletionQueue::Stop(DWORD milliseconds)
{
    if (thread.Get() == nullptr)
        return true;
    // quit is read only after the ring is empty, so indices pushed before Stop are still handled.
    quit = true;
    SetEvent(wake.Get());
    if (WaitForSingleObject(thread.Get(), milliseconds) != WAIT_OBJECT_0)
        return false;
    // On a timeout the handle stays set, so a later EnsureThread treats the thread as still
    // running.
    thread.Reset();
    return true;
}

DWORD WINAPI CompletionQueue::ThreadMain(LPVOID queue)
{
    static_cast<CompletionQueue*>(queue)->Run();
    return 0;
}

void CompletionQueue::Run()
{
    for (;;) {
        WaitForSingleObject(wake.Get(), INFINITE);
        for (;;) {
            uint32_t index;
            {
                LockGuard guard(lock);
                if (count == 0)
                    break;
                index = queued[head];
                head = (head + 1) % 16;
                --count;
            }
            // The handler runs outside the lock, so Push never waits for the handler's work.
            handler(context, index);
        }
        if (quit)
            return;
    }
}
