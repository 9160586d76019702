#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>

#include <cstdint>

#include "audio/AudioHandles.h"
#include "audio/AudioSegment.h"

// The largest track played: 32 times the edition's largest (8 MB). It keeps
// every offset into the track within the signed 32 bits of an mmio seek, and
// what one segment streams to 54,000 chunks (of 5,000 bytes at least, see
// ChunkSize), each a wait for the device. A larger track, or one that is no
// file on a disk, is refused like an unreadable one, and so is one whose
// chunk list mmio could not walk quickly inside the file (TrackChunks.h).
constexpr uint64_t MaxTrackBytes = 256u * 1024u * 1024u;

// Opens the named track into `track` and walks mmio to its sound: the RIFF
// "WAVE" form, its "fmt " record, which becomes waveFormat and deviceFormat,
// and the "data" chunk after it, whose size (cut to what the file holds) and
// file position become dataSize and dataOffset. False when the track cannot
// be played; what was found before the failure is written all the same.
bool OpenWaveTrack(TrackNameUnit* name, TrackFile& track, WAVEFORMATEX& waveFormat,
                   WAVEFORMATEXTENSIBLE& deviceFormat, uint32_t& dataSize, uint32_t& dataOffset);
