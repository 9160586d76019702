/*
 * Builds bitmap files byte by byte for the tests. Put16 and Put32 write little-endian fields at
 * fixed offsets into a buffer already long enough, and Append32 grows the buffer first. Bytes
 * zero-fills the file header and the info header, then writes either the core header's 16-bit
 * fields or the longer header's 32-bit fields. It then adds the masks and the colour table. Only
 * after that does it patch the pixel offset and the file size, because both depend on what came
 * before.
 */
#include "tests/harness/BitmapFile.h"

namespace {

constexpr uint32_t FileHeaderBytes = 14;
constexpr uint32_t CoreHeaderBytes = 12;
constexpr uint32_t InfoHeaderBytes = 40;

// Grows the buffer by four bytes and writes the value into them, so masks and colours can follow a
// header of any length.
void Append32(std::vector<uint8_t>& b, uint32_t v)
{
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}

} // namespace

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    // The low half goes first, so 0x11223344 is stored as 44 33 22 11.
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

std::vector<uint32_t> ColourMasks(uint32_t depth)
{
    if (depth == 16)
        return {0xF800u, 0x07E0u, 0x001Fu};
    return {0xFF0000u, 0xFF00u, 0xFFu};
}

std::vector<uint8_t> BitmapFile::Bytes(const std::vector<uint8_t>& pixels) const
{
    // Every field not set below stays 0; a 40-byte header gives 54 bytes here.
    std::vector<uint8_t> b(FileHeaderBytes + headerBytes, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 14, headerBytes);
    // The core header holds width and height in 16 bits each, so the plane count and bit count sit
    // at 22 and 24 instead of 26 and 28.
    if (headerBytes == CoreHeaderBytes) {
        Put16(b, 18, static_cast<uint32_t>(width));
        Put16(b, 20, static_cast<uint32_t>(height));
        Put16(b, 22, 1);
        Put16(b, 24, bitCount);
    } else {
        Put32(b, 18, static_cast<uint32_t>(width));
        Put32(b, 22, static_cast<uint32_t>(height));
        Put16(b, 26, 1);
        Put16(b, 28, bitCount);
        Put32(b, 30, compression);
        Put32(b, 34, imageBytes);
        Put32(b, 38, pixelsPerMetre);
        Put32(b, 42, pixelsPerMetre);
        Put32(b, 46, coloursUsed);
    }
    // With a 52-byte header, three masks land at 54, 58 and 62, which fills the header to byte 66.
    // After a 40-byte header they are appended.
    for (size_t i = 0; i < masks.size(); ++i) {
        if (headerBytes > InfoHeaderBytes)
            Put32(b, FileHeaderBytes + InfoHeaderBytes + i * 4, masks[i]);
        else
            Append32(b, masks[i]);
    }
    // Byte 56 of the 108- and 124-byte headers.
    if (headerBytes >= 108)
        Put32(b, FileHeaderBytes + 56, colourSpace);
    for (uint32_t colour : colours) {
        // A core-header entry is three bytes, low byte first: 0x00RRGGBB is stored as BB GG RR.
        if (headerBytes == CoreHeaderBytes)
            b.insert(b.end(), {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                               static_cast<uint8_t>(colour >> 16)});
        else
            Append32(b, colour);
    }
    // Written before the pixels are appended, so it points just past the colour table.
    Put32(b, 10, static_cast<uint32_t>(b.size()));
    b.insert(b.end(), pixels.begin(), pixels.end());
    // Written last, so it counts the pixels as well.
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}
