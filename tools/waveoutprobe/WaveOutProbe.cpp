// Lists the wave-out devices of a Wine prefix once and opens each of them.
//
// Wine names each sound device the first time a process of a prefix lists
// the devices, and keeps the name in the prefix's registry. Two processes
// that list them at the same moment in a fresh prefix each name the device,
// the later write replaces the earlier, and the process whose name was
// replaced opens no wave-out device for as long as it runs. The test harness
// runs this program once after it made the prefix and before any test
// starts, so that every test finds the devices already named.
//
// Prints one line, "wave-out: N device(s), M opened", and ends with 0 only
// when there is at least one device and every device (and the mapper) opens.
#include <windows.h>
#include <mmsystem.h>

#include "audio/AudioHandles.h"

#include <cstdio>

namespace {

bool Opens(UINT device)
{
    // A short format every driver takes: 8 kHz, mono, 16 bits.
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    WaveOutDevice handle;
    return waveOutOpen(handle.Receive(), device, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
}

} // namespace

int main()
{
    const UINT devices = waveOutGetNumDevs();
    UINT opened = 0;
    for (UINT device = 0; device < devices; ++device) {
        WAVEOUTCAPSA caps = {};
        const bool named = waveOutGetDevCapsA(device, &caps, sizeof(caps)) == MMSYSERR_NOERROR;
        const bool opens = Opens(device);
        opened += opens ? 1 : 0;
        std::printf("wave-out device %u: %s%s\n", device, named ? caps.szPname : "(no name)",
                    opens ? "" : " (does not open)");
    }
    const bool mapperOpens = devices > 0 && Opens(WAVE_MAPPER);
    std::printf("wave-out: %u device(s), %u opened%s\n", devices, opened,
                devices > 0 && !mapperOpens ? ", the mapper does not open" : "");
    return devices > 0 && opened == devices && mapperOpens ? 0 : 1;
}
