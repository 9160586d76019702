#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "core/CriticalLock.h"
#include "core/WinHandles.h"

// Finished buffers handed from the wave-out device's callback, where the
// driver forbids wave-out and window calls, to a thread of their own, which
// hands them to the handler one by one, oldest first.
class CompletionQueue {
public:
    // Runs on the queue's thread with each slot index queued.
    using Handler = void (*)(void* context, uint32_t slotIndex);

    CompletionQueue(Handler handler, void* context);
    CompletionQueue(const CompletionQueue&) = delete;
    CompletionQueue& operator=(const CompletionQueue&) = delete;

    // Starts the thread unless it runs already; false when it could not.
    bool EnsureThread();
    // The device's callback: queues a finished buffer's slot and wakes the
    // thread.
    void Push(uint32_t slotIndex);
    // Lets the thread hand on what is queued and end. True once it has ended
    // (or never ran); false when it did not end within the time, and then it
    // may still call the handler.
    bool Stop(DWORD milliseconds);

private:
    static DWORD WINAPI ThreadMain(LPVOID queue);
    void Run();

    Handler handler;
    void* context;
    CriticalLock lock;
    uint32_t queued[16];
    uint32_t head;
    uint32_t count;
    KernelHandle wake;
    KernelHandle thread;
    std::atomic<bool> quit;
};
