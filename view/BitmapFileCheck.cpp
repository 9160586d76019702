#include "view/BitmapFileCheck.h"

#include <memory>
#include <new>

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

bool BitmapFilePasses(const uint8_t* bytes, size_t count, uint64_t fileBytes)
{
    uint8_t head[BitmapCheckHeadBytes] = {};
    for (size_t i = 0; i < count && i < sizeof head; ++i)
        head[i] = bytes[i];
    BitmapLayout layout;
    if (!ReadBoundedBitmapLayout(head, fileBytes, layout))
        return false;
    if (!layout.RunLength())
        return true;
    const RunLengthWalk walk(layout);
    const uint64_t n = walk.StreamBytes(fileBytes);
    if (layout.pixelStart + n <= count)
        return walk.Walk(bytes + layout.pixelStart, n, nullptr, nullptr);
    // Bytes past those at hand are the zeros of a hole.
    std::unique_ptr<uint8_t[]> stream(new (std::nothrow) uint8_t[n + 1]());
    if (!stream)
        return false;
    for (uint64_t i = 0; i < n && layout.pixelStart + i < count; ++i)
        stream[i] = bytes[layout.pixelStart + i];
    return walk.Walk(stream.get(), n, nullptr, nullptr);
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

uint64_t RunLengthWalk::StreamBytes(uint64_t fileBytes) const
{
    const uint64_t room = fileBytes > layout.pixelStart ? fileBytes - layout.pixelStart : 0;
    return room < layout.imageBytes ? room : layout.imageBytes;
}

void ReadRunLengthColours(const BitmapLayout& layout, const uint8_t* file, uint64_t count, uint32_t colourTable[256])
{
    for (uint32_t i = 0; i < 256; ++i) {
        const uint64_t at = layout.coloursStart + uint64_t{i} * 4;
        // Stored blue, green, red, unused.
        colourTable[i] = i < layout.colours && at + 3 < count ? ReadU32(file + at) & 0xFFFFFF : 0;
    }
}

bool RunLengthWalk::Walk(const uint8_t* stream, uint64_t count, const uint32_t* colourTable, uint32_t* pixels) const
{
    const uint64_t size = layout.imageBytes;
    const int64_t width = layout.width;
    const uint32_t bitCount = layout.bitCount;
    const bool paints = pixels != nullptr && colourTable != nullptr && layout.PaintsRunLength();
    const bool eightBits = bitCount == 8;
    // The row painted, counted from the top, and the stretch painted in it
    // since the last code that closed one.
    int64_t y = layout.height - 1;
    int64_t x = 0;
    int64_t left = 0;
    int64_t right = 0;
    bool closed = true;
    uint64_t i = 0;
    // Every step reads at least two bytes or ends the walk, and paints at
    // most the pixels left in its row, so both bound the loop.
    while (i + 1 < size) {
        if (i + 1 >= count)
            return false;
        const uint8_t first = stream[i];
        const uint8_t second = stream[i + 1];
        i += 2;
        if (first != 0) {
            // A run of one value; 4-bit runs alternate its two halves.
            const int64_t n = first < width - x ? first : width - x;
            if (paints) {
                uint32_t* row = pixels + y * width + x;
                for (int64_t k = 0; k < n; ++k)
                    row[k] = colourTable[eightBits ? second : (k % 2 == 0 ? second >> 4 : second & 0xF)];
            }
            x += n;
            right = x;
            closed = false;
            continue;
        }
        if (second >= 3) {
            // A literal run: second pixels stored as they are, in bytes
            // padded to an even count, which the decoder keeps in a byte.
            const uint64_t bytesOfPixels = (uint64_t{second} * bitCount + 7) / 8;
            if (bytesOfPixels > size - i)
                break;
            if (i + bytesOfPixels > count)
                return false;
            const int64_t n = second < width - x ? second : width - x;
            if (paints) {
                uint32_t* row = pixels + y * width + x;
                const uint8_t* from = stream + i;
                for (int64_t k = 0; k < n; ++k)
                    row[k] = colourTable[eightBits ? from[k] : (k % 2 == 0 ? from[k / 2] >> 4 : from[k / 2] & 0xF)];
            }
            x += n;
            right = x;
            closed = false;
            i += ((bytesOfPixels + 1) & ~uint64_t{1}) & 0xFF;
            continue;
        }
        // An end of line, of picture or a jump closes the stretch: the
        // decoder shows what it painted.
        closed = true;
        if (second == 0) {
            x = left = right = 0;
            if (--y < 0)
                break;
        } else if (second == 1) {
            break;
        } else {
            if (i + 1 >= size)
                break;
            if (i + 1 >= count)
                return false;
            x = x + stream[i] < width ? x + stream[i] : width;
            left = right = x;
            y -= stream[i + 1];
            if (y < 0)
                break;
            i += 2;
        }
    }
    // A stretch that no code closed is not shown.
    if (paints && !closed) {
        for (int64_t k = left; k < right; ++k)
            pixels[y * width + k] = 0;
    }
    return true;
}
