#include "audio/SegmentReports.h"

#include "audio/AudioPlayer.h"

SegmentReports::SegmentReports(AudioPlayer& p)
    : player(p), playingStart(0), reportingStart(0), serialCounter(0), streamSerial(0), segmentChunksQueued(0),
      lastQueuedSlot(0), lastStartedSerial(0), lastFinishedSerial(0), announcedSerial(0), startOwed(false),
      detached(false)
{
}

void SegmentReports::Detach()
{
    detached = true;
}

void SegmentReports::BeginStart(uint32_t start)
{
    playingStart = start;
    startOwed = false;
    announcedSerial = 0;
    segmentChunksQueued = 0;
}

void SegmentReports::FirstSegmentStarts(uint32_t start)
{
    lastStartedSerial = Current().segmentSerial;
    Tell(true, Current(), start);
}

void SegmentReports::TrackMissing(uint32_t start)
{
    // No buffer is out now, so no other report overlaps this one.
    reportingStart = start;
}

void SegmentReports::AnnounceAfterDrain(uint32_t serial)
{
    announcedSerial = serial;
}

void SegmentReports::DrainEnded()
{
    announcedSerial = 0;
}

void SegmentReports::StoppedInDrain(uint32_t start)
{
    const uint32_t serial = Current().segmentSerial;
    if (Unfinished(serial)) {
        lastFinishedSerial = serial;
        Tell(false, Current(), start);
    }
}

void SegmentReports::BeginSegment(uint32_t serial)
{
    segmentChunksQueued = 0;
    streamSerial = serial;
}

void SegmentReports::ChunkQueued(uint32_t slotIndex)
{
    BufferSlot& slot = player.slots[slotIndex];
    slot.start = playingStart;
    ++segmentChunksQueued;
    lastQueuedSlot = slotIndex;
    if (startOwed) {
        // The segment before ended while nothing of this one was queued yet.
        startOwed = false;
        lastStartedSerial = slot.segmentSerial;
        Tell(true, slot, playingStart);
    }
}

void SegmentReports::SegmentStreamed()
{
    BufferSlot& last = player.slots[lastQueuedSlot];
    if (segmentChunksQueued > 0 && last.lastOfSegment != 0)
        return; // its last buffer reports when it comes back
    if (segmentChunksQueued > 0 && last.busy != 0) {
        // Cut short by a stop or a failed chunk: the newest buffer queued
        // ends the segment.
        last.lastOfSegment = 1;
        return;
    }
    // Nothing of the segment is still queued. If it was told started, it
    // ends here, and the next segment to queue a buffer is the one that
    // starts.
    if (Unfinished(streamSerial)) {
        lastFinishedSerial = streamSerial;
        startOwed = true;
        Tell(false, Current(), playingStart);
    }
}

void SegmentReports::BufferReturned(uint32_t slotIndex)
{
    const BufferSlot& slot = player.slots[slotIndex];
    if (slot.lastOfSegment == 0)
        return;
    lastFinishedSerial = slot.segmentSerial;
    Tell(false, slot, slot.start);
    // The segment that starts is the one whose buffer follows in the ring;
    // at a track change, the one waiting for the drain. When the playback
    // thread has queued nothing after this buffer yet, the next buffer it
    // queues tells the start.
    const BufferSlot& next = player.slots[(slotIndex + 1) % 4];
    if (next.busy != 0) {
        lastStartedSerial = next.segmentSerial;
        Tell(true, next, next.start);
    } else if (announcedSerial != 0 && Current().segmentSerial == announcedSerial) {
        // Announced by the playback thread that waits for this drain.
        lastStartedSerial = announcedSerial;
        announcedSerial = 0;
        Tell(true, Current(), playingStart);
    } else {
        startOwed = true;
    }
}

bool SegmentReports::Unfinished(uint32_t serial) const
{
    return lastStartedSerial == serial && lastFinishedSerial != serial;
}

const BufferSlot& SegmentReports::Current() const
{
    return player.slots[player.currentSlot];
}

void SegmentReports::Tell(bool started, const BufferSlot& slot, uint32_t start)
{
    if (detached)
        return;
    reportingStart = start;
    if (started)
        player.OnSegmentStarted(slot.segment.FragmentId());
    else
        player.OnSegmentFinished(slot.segment.FragmentId());
}
