#pragma once

#include <cstdint>

class AudioPlayer;
class BufferSlot;

// Decides when each segment of a player is told started and finished, so that
// every segment is told once each way and in order, whichever thread sees its
// moment: the playback thread for the first segment of a start, for a segment
// whose first buffer is queued after the one before has ended, for one that
// ends with nothing of it queued and for one announced before a drain that a
// stop ends; the completion thread as buffers come
// back. Every operation but NextSerial runs with playbackLock held; the
// reports it decides on go to the player's derived class at once.
class SegmentReports {
public:
    explicit SegmentReports(AudioPlayer& player);
    SegmentReports(const SegmentReports&) = delete;
    SegmentReports& operator=(const SegmentReports&) = delete;

    // Playback thread: the serial of a segment put into the current slot.
    uint32_t NextSerial() { return ++serialCounter; }
    // Inside a report: the start it belongs to.
    uint32_t ReportingStart() const { return reportingStart; }

    // The derived part of the player is gone: nothing more is told.
    void Detach();
    // A playback thread takes up this start; nothing of it is queued yet.
    void BeginStart(uint32_t start);
    // The first segment of the start, in the current slot, streams now.
    void FirstSegmentStarts(uint32_t start);
    // OnTrackMissing follows, outside the lock, for this start.
    void TrackMissing(uint32_t start);
    // The segment in the current slot waits for the old track's buffers to
    // drain; the last of them tells it started.
    void AnnounceAfterDrain(uint32_t serial);
    void DrainEnded();
    // A stop came during the drain: the segment announced never plays.
    void StoppedInDrain(uint32_t start);
    // The segment in the current slot begins to stream.
    void BeginSegment(uint32_t serial);
    // The current segment's chunk in this slot went to the device.
    void ChunkQueued(uint32_t slotIndex);
    // The current segment has streamed all it will.
    void SegmentStreamed();
    // The buffer of this slot came back and was released.
    void BufferReturned(uint32_t slotIndex);

private:
    // Told started and not yet finished.
    bool Unfinished(uint32_t serial) const;
    const BufferSlot& Current() const;
    void Tell(bool started, const BufferSlot& slot, uint32_t start);

    AudioPlayer& player;
    // The start of the running playback thread.
    uint32_t playingStart;
    uint32_t reportingStart;
    uint32_t serialCounter;
    // The segment streaming now, and how many of its chunks were queued.
    uint32_t streamSerial;
    uint32_t segmentChunksQueued;
    uint32_t lastQueuedSlot;
    uint32_t lastStartedSerial;
    uint32_t lastFinishedSerial;
    uint32_t announcedSerial;
    // A segment ended with nothing after it queued: the next buffer queued
    // tells its segment started.
    bool startOwed;
    bool detached;
};
