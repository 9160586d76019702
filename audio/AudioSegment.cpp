/*
 * Handles zero-terminated track names and the name buffer each segment owns: measuring, exact
 * comparison, allocation, copying between segments, and building a segment from a synchronisation
 * row. Assign builds the new buffer before it frees the old one.
 */
#include "audio/AudioSegment.h"

#include <new>
#include <utility>

#include "book/SyncFragment.h"

uint32_t TrackNameLength(const TrackNameUnit* name)
{
    uint32_t n = 0;
    while (name[n] != 0)
        ++n;
    return n;
}

bool SameTrackName(const TrackNameUnit* a, const TrackNameUnit* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    // Stops at the first differing unit or at a shared terminator; "ab" against "abc" differs at
    // k=2, where 0 meets 'c', so it is false.
    for (uint32_t k = 0;; ++k) {
        if (a[k] != b[k])
            return false;
        if (a[k] == 0)
            return true;
    }
}

TrackNameUnit* AudioSegment::AllocateName(uint32_t n)
{
    // The old name goes first, so a failed allocation leaves the segment with no name.
    FreeName();
    trackName.reset(new (std::nothrow) TrackNameUnit[static_cast<size_t>(n) + 1]);
    return trackName.get();
}

void AudioSegment::FreeName()
{
    trackName.reset();
}

void AudioSegment::Assign(const AudioSegment& other)
{
    if (&other == this)
        return;
    std::unique_ptr<TrackNameUnit[]> copy;
    bool copied = true;
    if (other.trackName) {
        uint32_t n = TrackNameLength(other.trackName.get());
        copy.reset(new (std::nothrow) TrackNameUnit[static_cast<size_t>(n) + 1]);
        if (copy) {
            // k runs to n inclusive, so the terminator is copied too.
            for (uint32_t k = 0; k <= n; ++k)
                copy[k] = other.trackName[k];
        } else {
            copied = false;
        }
    }
    // When other has no name, copy stays null and this segment's name is cleared.
    if (copied) {
        FreeName();
        trackName = std::move(copy);
    }
    SetStart(other.start);
    SetEnd(other.end);
    fragmentId = other.fragmentId;
}

FragmentSegment::FragmentSegment(const SyncFragment& fragment, int32_t index)
{
    SetStart(fragment.Start());
    SetEnd(fragment.End());
    const WideString& file = fragment.TrackFile();
    uint32_t n = file.count;
    // On a failed allocation the segment keeps its times but has no name.
    if (AllocateName(n) != nullptr) {
        for (uint32_t k = 0; k < n; ++k) {
            // The 8-bit build keeps the low byte of each unit: track names are
            // plain ASCII.
            trackName[k] = static_cast<TrackNameUnit>(file.At(k));
        }
        trackName[n] = 0;
    }
    // A row with IsSet() of 1 at index 5 gets id 5.
    fragmentId = fragment.IsSet() == 1 ? index : -1;
}
