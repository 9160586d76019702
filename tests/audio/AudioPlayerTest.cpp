/*
 * Plays one WAV file at a time through a PlaybackController and checks the owner's trace. In the
 * trace, "H0 U0 " means fragment 0 was highlighted and then ended, and "P " means the track
 * counted as missing and the purchase dialog showed. PlayOne builds a one-row table, delays the
 * device thread's first report, plays from fragment 0 and waits until the player is idle. It can
 * also copy out the device counters. The tests cover the PCM layouts, damaged format records,
 * files that are not tracks, chunk lists that cannot be walked, and files larger than the size
 * bound.
 */
#include "audio/AudioPlayer.h"

#include <gtest/gtest.h>

#include <atomic>

#include "AudioFixture.h"
#include "audio/PlaybackController.h"
#include "audio/TrackChunks.h"

namespace {

class PlayerTest : public TrackFolderTest {
protected:
    // Plays fragment 0 (0 to endMs of track) through a fresh controller and
    // returns what the owner heard.
    std::string PlayOne(const char* track, uint32_t endMs, PlaybackCounters* counts = nullptr)
    {
        // A fresh owner gets a single row, so fragment 0 is the only one that can be reported, and
        // every call starts with an empty trace.
        RecordingOwner owner;
        owner.AddRow(track, 0, endMs);
        owner.BuildTable();
        PlaybackController player(&owner);
        // The device's thread held up at its first report, as on a busy machine.
        static std::atomic<bool> held;
        held = false;
        player.testHook = [](AudioPlayer&, AudioPlayer::HookPoint at) {
            // exchange returns the old value, so only the first InDeviceCallback waits 60 ms and
            // every later report passes straight through.
            if (at == AudioPlayer::HookPoint::InDeviceCallback && !held.exchange(true))
                Sleep(60);
        };
        player.PlayFrom(0);
        // This uses EXPECT rather than ASSERT because gtest's fatal assertions need a void
        // function. A player that never goes idle still returns its trace for the message.
        bool idle = WaitIdle(player);
        EXPECT_TRUE(idle) << track;
        if (counts != nullptr) {
            // The counters are read after the player went idle. So devicesOpen of 0 means every
            // device that was opened has been closed again.
            counts->devicesOpened = player.counters.devicesOpened.load();
            counts->devicesOpen = player.counters.devicesOpen.load();
        }
        return owner.Trace();
    }
};

TEST_F(PlayerTest, PlaysEveryPcmLayout)
{
    struct {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
    } layouts[] = {
        {1, 8000, 8}, {2, 8000, 8}, {1, 11025, 16}, {2, 22050, 8}, {1, 44100, 16}, {2, 44100, 16},
    };
    // Each layout is written as a 700 ms file, and the fragment ends at 650 ms, inside the sound.
    // Every layout must open exactly one device and leave none open.
    for (const auto& l : layouts) {
        WavLayout w;
        w.channels = l.channels;
        w.samplesPerSec = l.rate;
        w.bitsPerSample = l.bits;
        w.milliseconds = 700;
        WriteWav("t.wav", w);
        PlaybackCounters counts;
        EXPECT_EQ(PlayOne("t.wav", 650, &counts), "H0 U0 ") << l.channels << "x" << l.rate << "x" << l.bits;
        EXPECT_EQ(counts.devicesOpened, 1);
        EXPECT_EQ(counts.devicesOpen, 0);
    }
}

struct BadTrack {
    const char* what;
    WavLayout layout;
    const char* expected; // what the owner hears
};

// Starts from the default layout at 400 ms and applies one change. A lambda with no captures
// converts to the function pointer this takes.
WavLayout Layout(void (*change)(WavLayout&))
{
    WavLayout w;
    w.milliseconds = 400;
    change(w);
    return w;
}

TEST_F(PlayerTest, NonsenseTracksAreSkippedOrPlayedAsFarAsTheyAreValid)
{
    // The default layout is 16-bit mono at 22050 Hz. For example, 400 Hz at 8 bits mono gives 400
    // bytes per second, which is below 1000, so the track is refused with "P ". At 1000 Hz the
    // rate is exactly 1000 bytes per second and the track plays.
    const BadTrack cases[] = {
        {"byte rate below 1000", Layout([](WavLayout& w) { w.samplesPerSec = 400; w.bitsPerSample = 8; }), "P "},
        {"byte rate below 1000 with a frame", Layout([](WavLayout& w) { w.avgBytesOverride = 999; }), "P "},
        {"byte rate of exactly 1000", Layout([](WavLayout& w) { w.samplesPerSec = 1000; w.bitsPerSample = 8; }),
         "H0 U0 "},
        {"byte rate a little off the frame", Layout([](WavLayout& w) { w.avgBytesOverride = 44000; }), "H0 U0 "},
        {"24-bit stereo", Layout([](WavLayout& w) { w.channels = 2; w.bitsPerSample = 24; }), "H0 U0 "},
        {"IEEE float", Layout([](WavLayout& w) { w.formatTag = 3; w.bitsPerSample = 32; }), "H0 U0 "},
        {"extensible", Layout([](WavLayout& w) { w.extensible = true; w.channels = 2; w.bitsPerSample = 24; }),
         "H0 U0 "},
        {"no channels", Layout([](WavLayout& w) { w.channels = 0; w.avgBytesOverride = 44100; }), "P "},
        {"a format no device opens", Layout([](WavLayout& w) { w.formatTag = 0x1234; }), "P "},
        {"no data chunk", Layout([](WavLayout& w) { w.writeData = false; }), "P "},
        {"format record with extra bytes", Layout([](WavLayout& w) { w.fmtExtraBytes = 22; }), "H0 U0 "},
        {"format record with a zero size field", Layout([](WavLayout& w) { w.fmtExtraBytes = 2; }), "H0 U0 "},
        {"data size past the end of the file", Layout([](WavLayout& w) { w.dataSizeFieldDelta = 1000000; }),
         "H0 U0 "},
        {"data size far past the end of the file",
         Layout([](WavLayout& w) { w.dataSizeFieldDelta = 0x7FFFFFFF; }), "H0 U0 "},
        {"odd data size, 16 bits", Layout([](WavLayout& w) { w.dataBytesOverride = 17641; }), "H0 U0 "},
        {"odd data size, 8 bits",
         Layout([](WavLayout& w) { w.bitsPerSample = 8; w.dataBytesOverride = 8821; }), "H0 U0 "},
    };
    for (const BadTrack& c : cases) {
        WriteWav("bad.wav", c.layout);
        PlaybackCounters counts;
        EXPECT_EQ(PlayOne("bad.wav", 400, &counts), c.expected) << c.what;
        // Whether a case plays or is skipped, no device may stay open afterwards.
        EXPECT_EQ(counts.devicesOpen, 0) << c.what;
    }
}

TEST_F(PlayerTest, FilesThatAreNoTracksAreMissing)
{
    WriteFileBytes("empty.wav", "");
    WriteFileBytes("text.wav", "this is not a RIFF file at all, only some text");
    std::string shortFmt = WavBytes(WavLayout());
    // Byte 16 is the low byte of the "fmt " chunk's size field, after the 12-byte RIFF header and
    // the 4-byte chunk id.
    shortFmt[16] = 8; // "fmt " chunk of 8 bytes
    WriteFileBytes("shortfmt.wav", shortFmt);
    // Thirty bytes cut the file off inside the format record.
    std::string truncated = WavBytes(WavLayout()).substr(0, 30);
    WriteFileBytes("cut.wav", truncated);
    CreateDirectoryA("folder.wav", nullptr);
    for (const char* name : {"empty.wav", "text.wav", "shortfmt.wav", "cut.wav", "folder.wav", "absent.wav"})
        EXPECT_EQ(PlayOne(name, 400), "P ") << name;
}

// mmio walks to the sound by each chunk's size, added in 32 bits: a size
// past the file lands on an earlier header and the walk never ends.
TEST_F(PlayerTest, ChunkListsThatMmioCannotWalkInsideTheFileAreMissing)
{
    std::string backOntoFormat = "JUNK";
    // The JUNK header sits at 36 (12 for RIFF, 8 for the "fmt " header and 16 for its body). The
    // next header is found at 36 + 8 + size, so a size of 12 - 44, wrapped to 32 bits, leads back
    // to 12.
    Put32(backOntoFormat, 12u - 44u); // from its header at 36 to the "fmt " header at 12
    // 1022 JUNK headers, plus the RIFF, "fmt " and "data" headers, make 1025 headers.
    std::string oneMoreThanWalked; // 1,025 headers with RIFF, "fmt " and "data"
    for (uint32_t k = 0; k < 1022; ++k)
        oneMoreThanWalked.append("JUNK\0\0\0\0", 8);
    for (const std::string& chunks : {oneMoreThanWalked, backOntoFormat}) {
        WavLayout w;
        w.milliseconds = 400;
        w.beforeData = chunks;
        WriteWav("chunks.wav", w);
        EXPECT_EQ(PlayOne("chunks.wav", 400), "P ") << chunks.size() << " bytes of chunks";
    }
}

// The track's file size sets its length, read in 64 bits: a file past the
// bound (a track grown sparse past 4 GB included) is refused, and the
// purchase dialog shows.
TEST_F(PlayerTest, TracksPastTheBoundOrNoDiskFilesAreMissing)
{
    WavLayout w;
    w.milliseconds = 400;
    // The data size field points far past the end of the file, so only the file's own size can set
    // the length.
    w.dataSizeFieldDelta = 0x7FFFFFFF;
    const std::string bytes = WavBytes(w);
    const struct {
        const char* name;
        uint64_t size;
        const char* expected;
    } cases[] = {
        {"bound.wav", MaxTrackBytes, "H0 U0 "},
        {"past.wav", MaxTrackBytes + 1, "P "},
        {"sparse.wav", (uint64_t{1} << 32) + 60, "P "},
    };
    for (const auto& c : cases) {
        WriteFileBytes(c.name, bytes);
        // The file is opened with a share mode of 0, so it must be closed again (Reset) before
        // PlayOne, or the player could not open it. SetEndOfFile grows or cuts the file to c.size.
        KernelHandle file(CreateFileA(c.name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(c.size);
        ASSERT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get())) << c.name;
        file.Reset();
        EXPECT_EQ(PlayOne(c.name, 400), c.expected) << c.name;
    }
    // The whole file after the header is the track's data.
    EXPECT_EQ(GetLastTrackDuration().ToMilliseconds(), (MaxTrackBytes - 44) / (w.AvgBytes() / 1000));
}

} // namespace
