#include "tools/picturesweep/EncodedPictures.h"

#include <algorithm>
#include <random>

#include "tests/harness/BitmapFile.h"

namespace {

// Rows whose first codes step through the lengths, and the rows above them.
constexpr uint32_t SteppedRows = 16;
constexpr uint32_t RowsAbove = 3;

uint32_t Colour(uint32_t index)
{
    return 0x008000u | index << 16 | (255 - index);
}

// Writes the codes of one picture and paints what they describe.
class Encoder {
public:
    Encoder(uint32_t depth, uint32_t width, uint32_t height, uint32_t seed)
        : depth(depth), width(width), height(height), random(seed), pixels(size_t{width} * height, 0)
    {
    }

    uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(random() % n); }
    uint32_t Index() { return Below(1u << depth); }
    uint32_t Room() const { return width - x; }

    void Run(uint32_t n)
    {
        const uint32_t a = Index();
        const uint32_t b = depth == 8 ? a : Index();
        codes.insert(codes.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(depth == 8 ? a : a << 4 | b)});
        for (uint32_t k = 0; k < n; ++k)
            Paint(k % 2 == 0 ? a : b);
    }

    void Literal(uint32_t n)
    {
        codes.insert(codes.end(), {0, static_cast<uint8_t>(n)});
        const uint32_t bytes = (n * depth + 7) / 8;
        for (uint32_t k = 0; k < bytes; ++k) {
            const uint32_t a = Index();
            const uint32_t b = Index(); // past the last pixel: any nibble
            codes.push_back(static_cast<uint8_t>(depth == 8 ? a : a << 4 | b));
            Paint(a);
            if (depth == 4 && 2 * k + 1 < n)
                Paint(b);
        }
        if (bytes % 2 == 1)
            codes.push_back(static_cast<uint8_t>(random())); // the pad, never a pixel
    }

    void Jump(uint32_t right, uint32_t up)
    {
        codes.insert(codes.end(), {0, 2, static_cast<uint8_t>(right), static_cast<uint8_t>(up)});
        x += right;
        row += up;
    }

    void EndOfLine()
    {
        codes.insert(codes.end(), {0, 0});
        x = 0;
        ++row;
    }

    std::vector<uint8_t> Ended(std::vector<uint32_t>& shown)
    {
        codes.insert(codes.end(), {0, 1});
        shown = std::move(pixels);
        return std::move(codes);
    }

    const uint32_t depth;
    const uint32_t width;
    const uint32_t height;
    std::mt19937 random;
    uint32_t x = 0;
    uint32_t row = 0; // counted from the bottom, as the codes go

private:
    void Paint(uint32_t index)
    {
        pixels[size_t{height - 1 - row} * width + x++] = Colour(index);
    }

    std::vector<uint8_t> codes;
    std::vector<uint32_t> pixels;
};

} // namespace

EncodedPicture EncodeRunLengthPicture(uint32_t seed)
{
    const uint32_t depth = seed % 2 == 0 ? 8 : 4;
    // A jump up, an encoded run, a run of one to turn the column's parity
    // and a literal run fit in 766 pixels.
    Encoder e(depth, 1024 + seed % 64, SteppedRows + RowsAbove, seed);
    for (uint32_t r = 0; r < SteppedRows; ++r) {
        const uint32_t step = seed / 2 * SteppedRows + r;
        e.Run(1 + step % 255);
        if (e.x % 2 != step % 2)
            e.Run(1);
        e.Literal(3 + step / 2 % 253);
        while (e.Room() > 0 && e.Below(4) != 0) {
            const uint32_t kind = e.Below(3);
            const uint32_t most = std::min(e.Room(), 255u);
            if (kind == 0)
                e.Run(1 + e.Below(most));
            else if (kind == 1 && most >= 3)
                e.Literal(3 + e.Below(most - 2));
            else
                e.Jump(e.Below(most + 1), 0);
        }
        // The next row's first codes need 766 pixels.
        if (r + 1 < SteppedRows && e.x + 766 <= e.width && e.Below(3) == 0)
            e.Jump(e.Below(std::min(e.width - 766 - e.x, 255u) + 1), 1);
        else
            e.EndOfLine();
    }
    // A row that a jump up leaves untouched, then a row that the end of the
    // picture cuts short.
    e.Jump(e.Below(256), 2);
    e.Run(1 + e.Below(255));
    e.Literal(3 + e.Below(253));
    EncodedPicture p;
    const std::vector<uint8_t> codes = e.Ended(p.pixels);
    BitmapFile f;
    f.width = static_cast<int32_t>(e.width);
    f.height = static_cast<int32_t>(e.height);
    f.bitCount = depth;
    f.compression = depth == 8 ? 1 : 2;
    f.imageBytes = static_cast<uint32_t>(codes.size());
    for (uint32_t i = 0; i < 1u << depth; ++i)
        f.colours.push_back(Colour(i));
    p.bytes = f.Bytes(codes);
    return p;
}
