#include "view/BitmapLayout.h"

namespace {

uint32_t ReadU16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

uint32_t ReadU32(const uint8_t* p)
{
    return ReadU16(p) | (ReadU16(p + 2) << 16);
}

int64_t ReadI32(const uint8_t* p)
{
    return static_cast<int32_t>(ReadU32(p));
}

constexpr uint64_t FileHeaderBytes = 14;
constexpr uint64_t CoreHeaderBytes = 12;
constexpr uint64_t InfoHeaderBytes = 40;
constexpr uint32_t MostColours = 256; // the loader reads no larger table

enum Compression : uint32_t { Plain = 0, RunLength8 = 1, RunLength4 = 2, BitFields = 3 };

} // namespace

bool BitmapLayout::RunLength() const
{
    return compression == RunLength8 || compression == RunLength4;
}

bool BitmapLayout::PaintsRunLength() const
{
    return RunLength() && bitCount == (compression == RunLength8 ? 8u : 4u) && width > 0 && height > 0 &&
           imageBytes > 0;
}

bool ReadBitmapLayout(const uint8_t* head, uint64_t fileBytes, BitmapLayout& layout)
{
    layout = BitmapLayout();
    if (fileBytes < FileHeaderBytes + 4 || head[0] != 'B' || head[1] != 'M')
        return false;
    const uint64_t headerBytes = ReadU32(head + 14);
    if (FileHeaderBytes + headerBytes > fileBytes)
        return false;

    int64_t width = 0;
    int64_t height = 0;
    uint32_t bitCount = 0;
    uint32_t compression = Plain;
    uint64_t imageBytes = 0;
    uint64_t infoBytes = 0; // the header with its masks and colour table
    if (headerBytes == CoreHeaderBytes) {
        width = ReadU16(head + 18);
        height = ReadU16(head + 20);
        bitCount = ReadU16(head + 24);
        infoBytes = CoreHeaderBytes + (bitCount <= 8 ? (1u << bitCount) * 3u : 0u);
    } else if (headerBytes >= InfoHeaderBytes) {
        width = ReadI32(head + 18);
        height = ReadI32(head + 22);
        bitCount = ReadU16(head + 28);
        compression = ReadU32(head + 30);
        imageBytes = ReadU32(head + 34);
        const uint32_t coloursUsed = ReadU32(head + 46);
        const uint64_t colours = coloursUsed != 0 ? (coloursUsed < MostColours ? coloursUsed : MostColours)
                                 : bitCount <= 8 ? (1u << bitCount)
                                                 : 0u;
        // The pixels index no more entries than their bits can name.
        if (bitCount <= 8) {
            const uint32_t named = 1u << bitCount;
            layout.colours = coloursUsed != 0 && coloursUsed < named ? coloursUsed : named;
        }
        // Three colour masks follow a 40-byte header; later headers hold them.
        const uint64_t masked = InfoHeaderBytes + (compression == BitFields ? 12 : 0);
        infoBytes = (headerBytes > masked ? headerBytes : masked) + colours * 4;
    } else {
        return false; // no header the loader reads
    }
    if (width < 0 || compression > BitFields)
        return false; // nothing the loader draws
    // The loader also reads the byte that follows the colour table.
    if (FileHeaderBytes + infoBytes >= fileBytes)
        return false;

    // The loader counts the pixel offset from the end of the file header,
    // unsigned, and takes what is left as 0, "the pixels follow the colour
    // table": so do offsets 0 and 14. An offset inside the file header sends
    // it 4 GB on.
    const uint64_t pixelOffset = ReadU32(head + 10);
    const uint64_t pixelStart =
        pixelOffset != 0 && pixelOffset != FileHeaderBytes ? pixelOffset : FileHeaderBytes + infoBytes;
    if (pixelStart < FileHeaderBytes || pixelStart > fileBytes)
        return false;
    const uint64_t room = fileBytes - pixelStart;
    layout.width = width;
    layout.height = height;
    layout.bitCount = bitCount;
    layout.compression = compression;
    layout.pixelStart = pixelStart;
    layout.imageBytes = imageBytes;
    layout.coloursStart = FileHeaderBytes + headerBytes;
    if (layout.RunLength()) {
        // How far the decoder reads is for RunLengthWalk to find. It takes
        // no pixels stored top-down.
        return height > 0;
    }
    // Rows are padded to whole 32-bit words, but the loader reads no padding
    // after the last row. width < 2^31 and bitCount < 2^16, so the row fits
    // in 64 bits; the product with the height may not.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    const uint64_t lastRowBytes = (static_cast<uint64_t>(width) * bitCount + 7) / 8;
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
    return rows == 0 || rowBytes == 0 || (lastRowBytes <= room && rows - 1 <= (room - lastRowBytes) / rowBytes);
}

bool ReadBoundedBitmapLayout(const uint8_t* head, uint64_t fileBytes, BitmapLayout& layout)
{
    return fileBytes <= PictureMostFileBytes && ReadBitmapLayout(head, fileBytes, layout) &&
           BitmapSizeWithinBounds(layout);
}

bool BitmapSizeWithinBounds(const BitmapLayout& layout)
{
    const uint64_t width = static_cast<uint64_t>(layout.width < 0 ? -layout.width : layout.width);
    const uint64_t rows = static_cast<uint64_t>(layout.height < 0 ? -layout.height : layout.height);
    if (width > PictureMostSide || rows > PictureMostSide)
        return false;
    // Rows of 32-bit pixels need no padding.
    return width * 4 * rows <= PictureMostBitmapBytes;
}

void ReadRunLengthColours(const BitmapLayout& layout, const uint8_t* file, uint64_t count, uint32_t colourTable[256])
{
    for (uint32_t i = 0; i < 256; ++i) {
        const uint64_t at = layout.coloursStart + uint64_t{i} * 4;
        // Stored blue, green, red, unused.
        colourTable[i] = i < layout.colours && at + 3 < count ? ReadU32(file + at) & 0xFFFFFF : 0;
    }
}
