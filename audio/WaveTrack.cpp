#include "audio/WaveTrack.h"

#include "audio/StreamMath.h"
#include "audio/TrackChunks.h"

namespace {

// Whether the byte arithmetic can stream a track of this format: it needs
// channels, a frame that fits in a chunk and a byte rate with a millisecond
// divisor. Everything else (sample format, sizes, a byte rate a little off
// the frame rate) is for the device to take or refuse when it is opened.
bool CanStream(const WAVEFORMATEX& f)
{
    return f.nChannels != 0 && f.nBlockAlign != 0 && f.nBlockAlign <= ChunkBytes &&
           f.nAvgBytesPerSec >= MinimumBytesPerSecond;
}

// Reads from the checked file at an offset; nothing else reads through its
// handle, so the handle's own position does not matter.
bool ReadAt(HANDLE file, uint64_t offset, void* buffer, uint32_t count)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return ReadFile(file, buffer, count, &got, &at) && got == count;
}

} // namespace

bool OpenWaveTrack(TrackNameUnit* name, TrackFile& track, WAVEFORMATEX& waveFormat,
                   WAVEFORMATEXTENSIBLE& deviceFormat, uint32_t& dataSize, uint32_t& dataOffset)
{
    if (name == nullptr || name[0] == 0)
        return false;
    // A pipe or a device is never handed to mmio, which would wait on it or
    // read it without end; nor a file whose offsets leave 32 bits.
    if (track.checked.Open(name, MaxTrackBytes) != DiskFileState::Open)
        return false;
    HANDLE checked = track.checked.Handle();
    if (!TrackChunksLieInFile(track.checked.Size(), [checked](uint64_t offset, void* buffer, uint32_t count) {
            return ReadAt(checked, offset, buffer, count);
        }))
        return false;
#ifdef UNICODE
    HMMIO file = mmioOpenW(name, nullptr, MMIO_READ | MMIO_ALLOCBUF);
#else
    HMMIO file = mmioOpenA(name, nullptr, MMIO_READ | MMIO_ALLOCBUF);
#endif
    if (file == nullptr)
        return false;
    track.mmio.Reset(file);

    MMCKINFO riff;
    ZeroMemory(&riff, sizeof(riff));
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return false;

    MMCKINFO fmt;
    ZeroMemory(&fmt, sizeof(fmt));
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (mmioDescend(file, &fmt, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return false;
    // A PCM record has 16 bytes; anything shorter is no format at all.
    if (fmt.cksize < 16)
        return false;
    WAVEFORMATEXTENSIBLE format;
    ZeroMemory(&format, sizeof(format));
    LONG want = fmt.cksize < sizeof(format) ? static_cast<LONG>(fmt.cksize) : static_cast<LONG>(sizeof(format));
    if (mmioRead(file, reinterpret_cast<HPSTR>(&format), want) != want)
        return false;
    mmioAscend(file, &fmt, 0);
    if (!CanStream(format.Format))
        return false;
    // The device reads cbSize bytes after the record: the extensible part
    // when the chunk holds it whole, otherwise nothing, so that it never
    // reads past what was read.
    const uint16_t extension = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    const bool extensible = format.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
                            format.Format.cbSize >= extension && want == static_cast<LONG>(sizeof(format));
    format.Format.cbSize = extensible ? extension : 0;
    waveFormat = format.Format;
    deviceFormat = format;

    MMCKINFO data;
    ZeroMemory(&data, sizeof(data));
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(file, &data, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return false;
    dataSize = data.cksize;
    dataOffset = data.dwDataOffset;
    // A "data" size that runs past the end of the file plays what is there.
    // The size is the one the check saw, which the bound keeps in 32 bits.
    const uint32_t fileEnd = static_cast<uint32_t>(track.checked.Size());
    if (fileEnd < dataOffset)
        return false;
    if (fileEnd - dataOffset < dataSize)
        dataSize = fileEnd - dataOffset;
    return true;
}
