#include "audio/TrackChunks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Chunk(const char* id, const std::string& body)
{
    std::string c(id, 4);
    for (int i = 0; i < 4; ++i)
        c += static_cast<char>(body.size() >> (8 * i));
    return c + body + std::string(body.size() % 2, '\0');
}

// A 16-bit stereo track at 44.1 kHz with these chunks between its format
// and its sound.
std::string Track(const std::string& between)
{
    const std::string format("\1\0\2\0\x44\xAC\0\0\x10\xB1\2\0\4\0\x10\0", 16);
    return Chunk("RIFF", "WAVE" + Chunk("fmt ", format) + between + Chunk("data", std::string(400, '\0')));
}

std::string Junk(int chunks)
{
    std::string junk;
    for (int k = 0; k < chunks; ++k)
        junk += Chunk("JUNK", "");
    return junk;
}

bool Passes(const std::string& bytes)
{
    return TrackChunksLieInFile(bytes.size(), [&bytes](uint64_t at, void* to, uint32_t count) {
        if (at + count > bytes.size())
            return false;
        std::memcpy(to, bytes.data() + at, count);
        return true;
    });
}

TEST(TrackChunks, WalksTheChunksOtherWritersPutBeforeTheSoundAndNoMore)
{
    // Tags of an odd size, padded to an even one; the sample count of a
    // float or compressed track.
    const std::string tags = Chunk("LIST", std::string("INFOISFT\x0D\0\0\0Lavf60.16.100", 25));
    std::string formatPastTheEnd = Track("");
    formatPastTheEnd[16] = '\xF8', formatPastTheEnd[17] = formatPastTheEnd[18] = formatPastTheEnd[19] = '\xFF';
    const struct {
        const char* what;
        std::string bytes;
        bool passes;
    } cases[] = {
        {"tags of an odd size", Track(tags), true},
        {"a fact chunk", Track(Chunk("fact", std::string("\x64\0\0\0", 4))), true},
        {"a format whose size wraps back onto its own header", formatPastTheEnd, false},
        // The RIFF, format and data headers, and the junk between.
        {"1,024 headers", Track(Junk(1021)), true},
        {"1,025 headers", Track(Junk(1022)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Passes(c.bytes), c.passes) << c.what;
}

} // namespace
