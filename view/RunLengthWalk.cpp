#include "view/RunLengthWalk.h"

uint64_t RunLengthWalk::StreamBytes(uint64_t fileBytes) const
{
    const uint64_t room = fileBytes > layout.pixelStart ? fileBytes - layout.pixelStart : 0;
    return room < layout.imageBytes ? room : layout.imageBytes;
}

bool RunLengthWalk::Walk(const uint8_t* stream, uint64_t count, const uint32_t* colourTable, uint32_t* pixels) const
{
    const uint64_t size = layout.imageBytes;
    // The layout holds no negative width (ReadBitmapLayout refuses it).
    const uint64_t width = static_cast<uint64_t>(layout.width);
    const uint32_t bitCount = layout.bitCount;
    const bool paints = pixels != nullptr && colourTable != nullptr && layout.PaintsRunLength();
    const bool eightBits = bitCount == 8;
    // The row painted, counted from the top, and the stretch painted in it
    // since the last code that closed one. Every code keeps x within the
    // row (0 to width): runs and literal runs are cut at its end, and so
    // are jumps, since the room left in the row is width - x.
    int64_t y = layout.height - 1;
    uint64_t x = 0;
    uint64_t left = 0;
    uint64_t right = 0;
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
            const uint64_t n = first < width - x ? first : width - x;
            if (paints) {
                uint32_t* row = pixels + y * layout.width + x;
                for (uint64_t k = 0; k < n; ++k)
                    row[k] = colourTable[eightBits ? second : (k % 2 == 0 ? second >> 4 : second & 0xF)];
            }
            x += n;
            right = x;
            closed = false;
            continue;
        }
        if (second >= 3) {
            // A literal run: second pixels stored as they are, in bytes
            // padded to an even count (256 for 255 8-bit pixels).
            const uint64_t bytesOfPixels = (uint64_t{second} * bitCount + 7) / 8;
            if (bytesOfPixels > size - i)
                break;
            if (i + bytesOfPixels > count)
                return false;
            const uint64_t n = second < width - x ? second : width - x;
            if (paints) {
                uint32_t* row = pixels + y * layout.width + x;
                const uint8_t* from = stream + i;
                for (uint64_t k = 0; k < n; ++k)
                    row[k] = colourTable[eightBits ? from[k] : (k % 2 == 0 ? from[k / 2] >> 4 : from[k / 2] & 0xF)];
            }
            x += n;
            right = x;
            closed = false;
            i += bytesOfPixels + (bytesOfPixels & 1);
            continue;
        }
        // An end of line, of picture or a jump closes the stretch, which
        // is then shown.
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
            x = stream[i] < width - x ? x + stream[i] : width;
            left = right = x;
            y -= stream[i + 1];
            if (y < 0)
                break;
            i += 2;
        }
    }
    // A stretch that no code closed is not shown.
    if (paints && !closed) {
        for (uint64_t k = left; k < right; ++k)
            pixels[y * layout.width + k] = 0;
    }
    return true;
}
