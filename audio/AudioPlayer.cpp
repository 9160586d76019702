#include "audio/AudioPlayer.h"

#include "core/TraceStream.h"

TrackTime lastTrackDuration;

TrackTime GetLastTrackDuration()
{
    return lastTrackDuration;
}

namespace {

// What is left of a time limit that started at `began`.
DWORD Remaining(DWORD began, DWORD milliseconds)
{
    if (milliseconds == INFINITE)
        return INFINITE;
    DWORD spent = GetTickCount() - began;
    return spent >= milliseconds ? 0 : milliseconds - spent;
}

BOOL CALLBACK PostCancel(HWND window, LPARAM)
{
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

} // namespace

BufferSlot::BufferSlot() : device(nullptr), busy(0), lastOfSegment(0), segmentSerial(0), start(0)
{
    ResetHeader();
}

BufferSlot::~BufferSlot() = default;

void BufferSlot::ResetHeader()
{
    ZeroMemory(&header, sizeof(header));
    header.dwLoops = 1;
    header.dwUser = static_cast<DWORD_PTR>(-1);
}

void BufferSlot::FreeData()
{
    prepared.Reset();
    data.reset();
    header.lpData = nullptr;
}

AudioPlayer::AudioPlayer()
    : testHook(nullptr), segmentStart(0), readPosition(0), segmentEnd(0), threadSuspended(0), threadId(0),
      waitingForDrain(0), stopRequested(0), currentSlot(0), dataSize(0), dataOffset(0), startGeneration(0),
      threadRunning(false), startPending(false), shuttingDown(false), deviceRetired(false), reports(*this),
      readAhead(0), completions(HandleCompletion, this)
{
    ZeroMemory(&waveFormat, sizeof(waveFormat));
    ZeroMemory(&deviceFormat, sizeof(deviceFormat));
    InitializeConditionVariable(&wakeUp);
    TraceStream trace;
    trace.AppendString("Start Sound Player").EndLine();
    TraceStream::Flush(trace);
}

AudioPlayer::~AudioPlayer()
{
    {
        // A derived part that did not shut down is gone: no more reports.
        LockGuard guard(playbackLock);
        reports.Detach();
    }
    ShutDown();
}

bool AudioPlayer::StartPlaybackThread()
{
    LockGuard guard(startLock);
    if (shuttingDown)
        return false;
    // The new generation first: a thread of an earlier start must never see
    // the stop cleared while its own generation still looks current.
    ++startGeneration;
    stopRequested = 0;
    if (threadRunning) {
        // The running thread sees the new generation, stops, and hands over
        // to a fresh thread when it ends. Woken under the lock it tests and
        // sleeps under, so that the wake cannot fall between the two.
        startPending = true;
        LockGuard wakeGuard(playbackLock);
        WakeAllConditionVariable(&wakeUp);
        return true;
    }
    if (!completions.EnsureThread())
        return false;
    return CreatePlaybackThread();
}

bool AudioPlayer::CreatePlaybackThread()
{
    DWORD id = 0;
    // 1000 bytes is the initial commitment only; without
    // STACK_SIZE_PARAM_IS_A_RESERVATION the reserve stays the program's
    // default, which the modal purchase dialog on this thread needs.
    HANDLE h = CreateThread(nullptr, 1000, PlaybackThreadMain, this, 0, &id);
    if (h == nullptr)
        return false;
    threadHandle.Reset(h);
    threadId = id;
    threadRunning = true;
    ++counters.threadsCreated;
    return true;
}

void AudioPlayer::RequestStop()
{
    stopRequested = 1;
    waitingForDrain = 0;
}

void AudioPlayer::SetCurrentSegment(const AudioSegment& segment)
{
    CurrentSlot().segment.Assign(segment);
    CurrentSlot().segmentSerial = reports.NextSerial();
}

bool AudioPlayer::IsIdle()
{
    {
        LockGuard guard(startLock);
        if (threadRunning)
            return false;
    }
    LockGuard guard(playbackLock);
    return !AnySlotBusy() && !device.IsOpen();
}

DWORD AudioPlayer::PlaybackThreadId()
{
    LockGuard guard(startLock);
    return threadId;
}

void AudioPlayer::CancelDialogs()
{
    EnumThreadWindows(PlaybackThreadId(), PostCancel, 0);
}

bool AudioPlayer::AnySlotBusy() const
{
    for (const BufferSlot& s : slots) {
        if (s.busy != 0)
            return true;
    }
    return false;
}

void AudioPlayer::MarkSlotQueued()
{
    CurrentSlot().busy = 1;
    currentSlot = (currentSlot + 1) % 4;
}

void AudioPlayer::ReleaseBuffer(uint32_t i)
{
    BufferSlot& s = slots[i];
    s.FreeData();
    s.busy = 0;
}

void AudioPlayer::InheritPreviousSlot()
{
    BufferSlot& prev = PreviousSlot();
    CurrentSlot().segment.Assign(prev.segment);
    CurrentSlot().segmentSerial = prev.segmentSerial;
    CurrentSlot().device = prev.device;
}

bool AudioPlayer::ShouldStop(uint32_t generation) const
{
    return stopRequested != 0 || startGeneration != generation;
}

void AudioPlayer::FreeSlotSegments()
{
    for (BufferSlot& s : slots)
        s.segment.FreeName();
}

void AudioPlayer::CloseDeviceLocked()
{
    if (device.Close())
        --counters.devicesOpen;
    for (BufferSlot& s : slots)
        s.device = nullptr;
}

bool AudioPlayer::ShutDown(DWORD milliseconds)
{
    const DWORD began = GetTickCount();
    {
        LockGuard guard(startLock);
        shuttingDown = true;
        startPending = false;
        stopRequested = 1;
        ++startGeneration;
    }
    // A thread waiting for a slot or a drain wakes, sees the stop and ends.
    bool returned = ReturnQueuedBuffers(began, milliseconds);
    bool threadEnded = WaitForPlaybackThread(began, milliseconds);
    if (!threadEnded)
        return false;
    // Also a chunk queued while the stop was on its way.
    returned = ReturnQueuedBuffers(began, milliseconds);
    {
        LockGuard guard(playbackLock);
        if (returned)
            CloseDeviceLocked();
        if (device.IsOpen())
            return false;
    }
    // No device is left to call back, so the completion thread has nothing
    // more to come.
    if (!completions.Stop(Remaining(began, milliseconds)))
        return false;
    trackFile.Close();
    return true;
}

bool AudioPlayer::ReturnQueuedBuffers(DWORD began, DWORD milliseconds)
{
    for (;;) {
        {
            LockGuard guard(playbackLock);
            WakeAllConditionVariable(&wakeUp);
            if (device.IsOpen())
                waveOutReset(device.Get());
            // The reset marks every queued buffer done. They are released
            // here, not by the completion thread, which may be held up: the
            // device must not wait for it before it closes.
            for (uint32_t i = 0; i < 4; ++i) {
                if (slots[i].busy != 0 && (slots[i].header.dwFlags & WHDR_DONE) != 0)
                    ReleaseBuffer(i);
            }
            if (!AnySlotBusy())
                return true;
        }
        if (Remaining(began, milliseconds) == 0)
            return false;
        Sleep(1);
    }
}

bool AudioPlayer::WaitForPlaybackThread(DWORD began, DWORD milliseconds)
{
    for (;;) {
        KernelHandle thread;
        {
            LockGuard guard(startLock);
            if (!threadRunning)
                return true;
            DuplicateHandle(GetCurrentProcess(), threadHandle.Get(), GetCurrentProcess(), thread.Receive(),
                            SYNCHRONIZE, FALSE, 0);
        }
        DWORD wait = Remaining(began, milliseconds);
        if (wait == 0)
            return false;
        if (thread.Get() == nullptr)
            Sleep(1);
        else
            WaitForSingleObject(thread.Get(), wait);
    }
}
