#pragma once

#include <cstdint>

// The chunk walk mmio makes through a track, checked on the file's own bytes
// before mmio makes it. Kept free of Windows types, like the byte arithmetic.
//
// mmio finds a chunk by reading headers from where it stands and jumping
// over each chunk that is not the one sought, by its size and pad byte,
// added in 32 bits and never compared with the file's end. A size that runs
// past the end wraps the jump back to an earlier header (0xFFFFFFF8 lands on
// the chunk's own header), and the walk reads the same headers for ever;
// many small chunks make it long. Checked here, every jump lands inside the
// file and the walk reads at most MaxTrackChunks headers, so mmio's walk over
// the same bytes is as short.

// Far more than any writer puts before the sound: a format, a fact, a list
// of tags, a few private chunks and some padding.
constexpr uint32_t MaxTrackChunks = 1024;

namespace track_chunks {

inline uint32_t Le32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint32_t Id(char a, char b, char c, char d)
{
    return static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8) | (static_cast<uint8_t>(c) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Where a chunk's header stands, and where the walk goes on after it.
struct Chunk {
    uint64_t at;
    uint64_t next;
};

// Walks headers from `at` to the first chunk with this id (and, when form is
// not 0, this form type in the four bytes after its header), as mmio's
// descent searches. False when the file ends first, a jump would leave the
// file, or the walk would read more than `budget` headers.
template <typename ReadAt>
bool Find(ReadAt& readAt, uint64_t fileSize, uint64_t at, uint32_t id, uint32_t form, uint32_t& budget,
          Chunk& found)
{
    const uint32_t want = form != 0 ? 12 : 8;
    for (;;) {
        if (budget == 0)
            return false;
        --budget;
        uint8_t header[12];
        if (fileSize < at + want || !readAt(at, header, want))
            return false;
        const uint64_t size = Le32(header + 4);
        found.at = at;
        found.next = at + 8 + size + (size & 1);
        if (Le32(header) == id && (form == 0 || Le32(header + 8) == form))
            return true;
        if (found.next > fileSize)
            return false;
        at = found.next;
    }
}

} // namespace track_chunks

// Whether mmio's search for the RIFF "WAVE" form, then its "fmt " chunk,
// then the "data" chunk after that, stays inside a file of fileSize bytes
// and within MaxTrackChunks headers; readAt (offset, buffer, count) reads
// exactly count bytes or fails. The "fmt " chunk must end inside the file,
// as mmio steps over it: the search for "data" starts at its end and finds
// no header there otherwise. The "data" chunk need only begin inside the
// file (the player plays as much of it as the file holds), and nothing
// after it is walked.
template <typename ReadAt>
bool TrackChunksLieInFile(uint64_t fileSize, ReadAt readAt)
{
    using namespace track_chunks;
    uint32_t budget = MaxTrackChunks;
    Chunk riff, fmt, data;
    return Find(readAt, fileSize, 0, Id('R', 'I', 'F', 'F'), Id('W', 'A', 'V', 'E'), budget, riff) &&
           Find(readAt, fileSize, riff.at + 12, Id('f', 'm', 't', ' '), 0, budget, fmt) &&
           Find(readAt, fileSize, fmt.next, Id('d', 'a', 't', 'a'), 0, budget, data);
}
