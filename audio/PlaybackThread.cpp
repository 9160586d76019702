// What a playback thread of AudioPlayer runs: one start, from its first
// segment to the last, opening each track and streaming it chunk by chunk.

#include "audio/AudioPlayer.h"

#include <new>

#include "audio/StreamMath.h"
#include "core/TraceStream.h"

namespace {

void RaisePeak(std::atomic<int32_t>& peak, int32_t value)
{
    int32_t seen = peak.load();
    while (value > seen && !peak.compare_exchange_weak(seen, value)) {
    }
}

} // namespace

DWORD WINAPI AudioPlayer::PlaybackThreadMain(LPVOID player)
{
    static_cast<AudioPlayer*>(player)->RunPlayback();
    return 0;
}

void AudioPlayer::RunPlayback()
{
    RaisePeak(counters.peakThreadsRunning, ++counters.threadsRunning);
    if (testHook != nullptr)
        testHook(*this, HookPoint::BeforeTakingStart);
    uint32_t generation;
    {
        // Taking the latest start answers every start made so far, also one
        // that came before this thread ran: none of them is still pending.
        LockGuard guard(startLock);
        generation = startGeneration;
        startPending = false;
    }
    PlayOneStart(generation);

    LockGuard guard(startLock);
    --counters.threadsRunning;
    threadRunning = false;
    if (startPending && !shuttingDown) {
        // A start came while this thread ran: it begins on its own thread now
        // that this one no longer touches the player.
        startPending = false;
        CreatePlaybackThread();
    }
}

void AudioPlayer::PlayOneStart(uint32_t generation)
{
    {
        // Buffers of an earlier start play out before this start reuses the
        // slots; their device is closed once they are back.
        LockGuard guard(playbackLock);
        WaitLocked([this] { return AnySlotBusy(); }, generation, true);
        if (!AnySlotBusy())
            CloseDeviceLocked();
        reports.BeginStart(generation);
    }
    if (!ShouldStop(generation)) {
        currentSlot = 0;
        openTrack.FreeName();
        trackFile.Close();
        bool first = true;
        bool ok = true;
        uint8_t r = LoadFirstSegment();
        while (r == 1 && !ShouldStop(generation) && ok) {
            TrackOpen opened = OpenSegmentTrack(generation);
            if (opened == TrackOpen::Stopped)
                break;
            ok = opened == TrackOpen::Opened;
            if (ok) {
                if (first) {
                    LockGuard guard(playbackLock);
                    reports.FirstSegmentStarts(generation);
                    first = false;
                }
                StreamSegment(generation);
            } else {
                {
                    LockGuard guard(playbackLock);
                    reports.TrackMissing(generation);
                }
                OnTrackMissing(); // its result is not used
            }
            if (ok) {
                // The completion handler may still read the id of the
                // segment in this slot.
                LockGuard guard(playbackLock);
                WaitLocked([this] { return IsCurrentSlotBusy(); }, generation, true);
            }
            if (ok && !ShouldStop(generation))
                r = LoadNextSegment();
        }
    }
    LockGuard guard(playbackLock);
    FreeSlotSegments();
    deviceRetired = true;
    if (!AnySlotBusy())
        CloseDeviceLocked();
}

AudioPlayer::TrackOpen AudioPlayer::OpenSegmentTrack(uint32_t generation)
{
    const TrackNameUnit* cur = CurrentSlot().segment.TrackName();
    if (trackFile.IsOpen() && device.IsOpen() && SameTrackName(cur, openTrack.TrackName())) {
        CurrentSlot().device = device.Get();
        return TrackOpen::Opened;
    }
    // The old track's queued buffers hold their data already, so its file
    // can go now. The new file is opened and its first chunk read while the
    // old track still sounds; only the device waits for the drain.
    trackFile.Close();
    openTrack.FreeName();
    const bool fileOpened = OpenTrackFile();
    if (fileOpened)
        ReadAheadFirstChunk();
    {
        // The old track's buffers all play before its device is given up;
        // the segment waiting in the current slot is reported as started
        // when the last of them comes back.
        LockGuard guard(playbackLock);
        if (AnySlotBusy()) {
            waitingForDrain = 1;
            reports.AnnounceAfterDrain(CurrentSlot().segmentSerial);
            WaitLocked([this] { return AnySlotBusy(); }, generation, true);
            waitingForDrain = 0;
            reports.DrainEnded();
        }
        if (!AnySlotBusy())
            CloseDeviceLocked();
    }
    if (ShouldStop(generation)) {
        // A stop during the drain: the segment reported as started with the
        // old track's last buffer never plays, so it ends here too.
        LockGuard guard(playbackLock);
        reports.StoppedInDrain(generation);
        DropReadAhead();
        trackFile.Close();
        return TrackOpen::Stopped;
    }
    // A missing track is told only now, after the old one has played out.
    if (fileOpened && OpenTrackDevice())
        return TrackOpen::Opened;
    DropReadAhead();
    return TrackOpen::Missing;
}

void AudioPlayer::ReadAheadFirstChunk()
{
    {
        // A buffer of an earlier start may still be out in this slot.
        LockGuard guard(playbackLock);
        if (IsCurrentSlotBusy())
            return;
    }
    ComputeByteRange();
    mmioSeek(trackFile.Get(), static_cast<LONG>(dataOffset + segmentStart), SEEK_SET);
    if (IsSegmentRead())
        return;
    uint32_t size = AllocateChunk();
    if (size == 0)
        return;
    LockGuard guard(playbackLock);
    if (mmioRead(trackFile.Get(), CurrentSlot().header.lpData, static_cast<LONG>(size)) == static_cast<LONG>(size))
        readAhead = size;
    else
        CurrentSlot().FreeData(); // streaming starts over and meets the short read itself
}

void AudioPlayer::DropReadAhead()
{
    if (readAhead == 0)
        return;
    readAhead = 0;
    CurrentSlot().FreeData();
}

bool AudioPlayer::OpenTrackFile()
{
    TrackNameUnit* name = CurrentSlot().segment.trackName.get();
    if (!OpenWaveTrack(name, trackFile, waveFormat, deviceFormat, dataSize, dataOffset))
        return false;
    ComputeTrackDuration(dataSize, waveFormat);
    return true;
}

bool AudioPlayer::OpenTrackDevice()
{
    BufferSlot& slot = CurrentSlot();
    HWAVEOUT h = nullptr;
    if (waveOutOpen(&h, WAVE_MAPPER, &deviceFormat.Format, reinterpret_cast<DWORD_PTR>(&WaveOutCallback),
                    reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
        return false;
    {
        LockGuard guard(playbackLock);
        device.Reset(h);
        deviceRetired = false;
        ++counters.devicesOpened;
        RaisePeak(counters.peakDevicesOpen, ++counters.devicesOpen);
    }
    slot.device = h;
    openTrack.Assign(slot.segment);
    return true;
}

void AudioPlayer::ComputeTrackDuration(uint32_t size, const WAVEFORMATEX& format)
{
    lastTrackDuration.FromMilliseconds(TrackDurationMs(size, format.nAvgBytesPerSec));
    TraceStream trace;
    trace.AppendString("File duration ");
    WriteTrackTime(trace, lastTrackDuration).EndLine();
    TraceStream::Flush(trace);
}

void AudioPlayer::ComputeByteRange()
{
    const AudioSegment& s = CurrentSlot().segment;
    ByteRange r = ::ComputeByteRange(waveFormat.nAvgBytesPerSec, waveFormat.nBlockAlign, s.StartMilliseconds(),
                                   s.EndMilliseconds(), dataSize);
    segmentStart = r.start;
    segmentEnd = r.end;
    readPosition = segmentStart;
}

uint32_t AudioPlayer::AllocateChunk()
{
    uint32_t size = ChunkSize(segmentEnd - readPosition, waveFormat.nBlockAlign);
    BufferSlot& slot = CurrentSlot();
    slot.FreeData();
    slot.data.reset(new (std::nothrow) char[size]);
    slot.header.lpData = slot.data.get();
    if (slot.header.lpData == nullptr)
        return 0;
    readPosition += size;
    return size;
}

int AudioPlayer::ReadChunk()
{
    uint32_t size = readAhead;
    const bool alreadyRead = size != 0;
    readAhead = 0;
    if (!alreadyRead)
        size = AllocateChunk();
    if (size == 0)
        return -1;
    BufferSlot& slot = CurrentSlot();
    LockGuard guard(playbackLock);
    slot.device = device.Get();
    bool queuedOk = false;
    if (alreadyRead ||
        mmioRead(trackFile.Get(), slot.header.lpData, static_cast<LONG>(size)) == static_cast<LONG>(size)) {
        slot.ResetHeader();
        slot.header.lpData = slot.data.get();
        slot.header.dwBufferLength = size;
        slot.header.dwBytesRecorded = 0;
        slot.header.dwLoops = 1;
        slot.header.dwUser = currentSlot;
        // No loop flags: a loop played once sounds as a plain buffer does, but
        // Wine's wave-out plays silence after a looped buffer written to an
        // idle device, then reports later buffers done before playing them and,
        // when its thread falls behind, drops the ones queued after them.
        slot.header.dwFlags = 0;
        if (PrepareHeader(slot.prepared, slot.device, &slot.header)) {
            slot.lastOfSegment = IsSegmentRead() ? 1 : 0;
            // Marked busy before the device sees it, so that its completion
            // never finds the slot unmarked.
            slot.busy = 1;
            if (waveOutWrite(slot.device, &slot.header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
                queuedOk = true;
            else
                slot.busy = 0;
        }
    }
    if (!queuedOk) {
        // A header that was prepared is unprepared before its chunk is freed.
        slot.FreeData();
        slot.lastOfSegment = 0;
        return -1;
    }
    reports.ChunkQueued(currentSlot);
    int last = slot.lastOfSegment;
    // Still busy: its completion cannot release it before playbackLock is
    // let go.
    MarkSlotQueued();
    return last;
}

void AudioPlayer::StreamSegment(uint32_t generation)
{
    if (readAhead == 0) {
        ComputeByteRange();
        mmioSeek(trackFile.Get(), static_cast<LONG>(dataOffset + segmentStart), SEEK_SET);
    }
    {
        LockGuard guard(playbackLock);
        reports.BeginSegment(CurrentSlot().segmentSerial);
    }
    bool first = true;
    // A chunk read ahead may have been the whole segment.
    while (!ShouldStop(generation) && (!IsSegmentRead() || readAhead != 0)) {
        if (testHook != nullptr)
            testHook(*this, HookPoint::BeforeSlotTest);
        {
            LockGuard guard(playbackLock);
            if (IsCurrentSlotBusy()) {
                WaitLocked([this] { return IsCurrentSlotBusy(); }, generation, true);
                continue;
            }
        }
        if (!first)
            InheritPreviousSlot();
        first = false;
        int last = ReadChunk();
        if (last < 0) {
            // A short read means the track ends early, and a failed buffer
            // would fail again: the rest of this segment is dropped.
            readPosition = segmentEnd;
            break;
        }
        if (last == 1)
            break;
    }
    DropReadAhead();
    LockGuard guard(playbackLock);
    reports.SegmentStreamed();
}

template <typename Condition>
void AudioPlayer::WaitLocked(Condition stillWaiting, uint32_t generation, bool stopEndsWait)
{
    while (stillWaiting() && !(stopEndsWait && ShouldStop(generation))) {
        if (testHook != nullptr)
            testHook(*this, HookPoint::BeforeSleep);
        threadSuspended = 1;
        if (playbackLock.section != nullptr) {
            SleepConditionVariableCS(&wakeUp, playbackLock.section, INFINITE);
        } else {
            // Without a working lock there is nothing to sleep on.
            Sleep(5);
        }
        threadSuspended = 0;
    }
}
