/*
 * Builds bitmap files, plain and run-length, whose decoding can cost a loader much time or memory,
 * for a sweep that measures that cost. Headers writes the file and info headers and a full colour
 * table around any pixel bytes. PlainPicture fills padded rows. The run-length builders compose
 * codes from Pair, EndOfLine, Jump and Ended and hand them to RunLengthPicture.
 * RandomRunLengthShape draws a seeded mix of such rows kept under the program's file and bitmap
 * bounds. MakeCostSweep returns generators rather than pictures, so each picture is built only
 * when its entry is called.
 */
#include "tools/picturesweep/CostPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include "tests/harness/BitmapFile.h"
#include "view/BitmapLayout.h"

namespace {

enum Compression : uint32_t { Plain = 0, RunLength8 = 1, RunLength4 = 2, BitFields = 3 };

// Pixels of depth 8 or less index a table of all 2^depth entries: 0 black, 1 red, the rest grey.
// Deeper pixels get no table, and only bit-field compression gets masks. imageBytes is written as
// given, so a caller may state a size other than that of the pixels.
std::vector<uint8_t> Headers(uint32_t depth, uint32_t compression, uint32_t width, uint32_t height,
                             uint32_t imageBytes, const std::vector<uint8_t>& pixels)
{
    BitmapFile f;
    f.width = static_cast<int32_t>(width);
    f.height = static_cast<int32_t>(height);
    f.bitCount = depth;
    f.compression = compression;
    f.imageBytes = imageBytes;
    if (compression == BitFields)
        f.masks = ColourMasks(depth);
    for (uint32_t i = 0; depth <= 8 && i < 1u << depth; ++i)
        f.colours.push_back(i == 1 ? 0xFF0000u : i == 0 ? 0u : 0x808080u);
    return f.Bytes(pixels);
}

void Pair(std::vector<uint8_t>& codes, uint8_t a, uint8_t b)
{
    codes.push_back(a);
    codes.push_back(b);
}

void EndOfLine(std::vector<uint8_t>& codes)
{
    Pair(codes, 0, 0);
}

// The delta escape 0,2 followed by the columns to move right and the rows to move on; Jump(codes,
// 0, 0) moves nowhere but still costs four bytes.
void Jump(std::vector<uint8_t>& codes, uint8_t right, uint8_t up)
{
    Pair(codes, 0, 2);
    Pair(codes, right, up);
}

// Takes the codes by value and appends the end-of-picture escape 0,1 to that copy.
std::vector<uint8_t> Ended(std::vector<uint8_t> codes)
{
    Pair(codes, 0, 1);
    return codes;
}

// The format takes exactly three numbers. fileBytes gives the size a file claims when the bytes
// hold only its start; when it is smaller, the bytes' own size is reported.
CostPicture Named(const char* format, uint32_t a, uint32_t b, uint32_t c, std::vector<uint8_t> bytes,
                  uint64_t fileBytes = 0)
{
    char name[96];
    std::snprintf(name, sizeof name, format, a, b, c);
    const uint64_t size = bytes.size();
    return {name, std::move(bytes), fileBytes > size ? fileBytes : size};
}

} // namespace

// Every pixel is colour 1 of the table, or red in the depth's own format. Rows are padded to four
// bytes: 640 pixels at 24 bits take (15360 + 31) / 32 * 4 = 1920 bytes. One row is built and then
// copied height times.
std::vector<uint8_t> PlainPicture(uint32_t depth, bool bitFields, uint32_t width, uint32_t height)
{
    const uint64_t row = (uint64_t{width} * depth + 31) / 32 * 4;
    std::vector<uint8_t> line(row, 0);
    for (uint32_t x = 0; x < width; ++x) {
        switch (depth) {
        case 1: line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); break;
        case 4: line[x / 2] |= static_cast<uint8_t>(x % 2 ? 0x01 : 0x10); break;
        case 8: line[x] = 1; break;
        case 16: Put16(line, x * 2, bitFields ? 0xF800 : 0x7C00); break;
        case 24: line[x * 3 + 2] = 0xFF; break;
        default: Put32(line, x * 4, 0xFF0000); break;
        }
    }
    std::vector<uint8_t> pixels;
    pixels.reserve(row * height);
    for (uint32_t y = 0; y < height; ++y)
        pixels.insert(pixels.end(), line.begin(), line.end());
    return Headers(depth, bitFields ? BitFields : Plain, width, height, static_cast<uint32_t>(row * height), pixels);
}

std::vector<uint8_t> RunLengthPicture(uint32_t depth, uint32_t width, uint32_t height,
                                      const std::vector<uint8_t>& codes)
{
    return Headers(depth, depth == 4 ? RunLength4 : RunLength8, width, height, static_cast<uint32_t>(codes.size()),
                   codes);
}

// Each row is one run of runPixels pixels of byte 0x11, which a 4-bit decoder reads as index 1
// twice. With staggered, odd rows start one pixel further right after a jump.
std::vector<uint8_t> OneRunARow(uint32_t rows, uint32_t runPixels, bool staggered)
{
    std::vector<uint8_t> codes;
    for (uint32_t y = 0; y < rows; ++y) {
        if (staggered && y % 2 == 1)
            Jump(codes, 1, 0);
        Pair(codes, static_cast<uint8_t>(runPixels), 0x11);
        EndOfLine(codes);
    }
    return Ended(std::move(codes));
}

// Single-pixel runs, each followed by a jump of one, so spans land on every other column and a row
// of n spans needs about 2n pixels of width.
std::vector<uint8_t> SpansInRows(uint32_t rows, uint32_t spansPerRow)
{
    std::vector<uint8_t> codes;
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t i = 0; i < spansPerRow; ++i) {
            Pair(codes, 1, 0x11);
            Jump(codes, 1, 0);
        }
        EndOfLine(codes);
    }
    return Ended(std::move(codes));
}

// Runs follow each other without gaps, alternating the bytes 0x22 and 0x11.
std::vector<uint8_t> RunsBackToBack(uint32_t rows, uint32_t runsPerRow, uint32_t runPixels)
{
    std::vector<uint8_t> codes;
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t i = 0; i < runsPerRow; ++i)
            Pair(codes, static_cast<uint8_t>(runPixels), static_cast<uint8_t>(i % 2 ? 0x11 : 0x22));
        EndOfLine(codes);
    }
    return Ended(std::move(codes));
}

// Only jumps of one column and no pixels at all, four bytes each.
std::vector<uint8_t> JumpsOnly(uint32_t jumps)
{
    std::vector<uint8_t> codes;
    for (uint32_t i = 0; i < jumps; ++i)
        Jump(codes, 1, 0);
    return Ended(std::move(codes));
}

std::vector<uint8_t> EmptyRows(uint32_t rows)
{
    std::vector<uint8_t> codes;
    for (uint32_t y = 0; y < rows; ++y)
        EndOfLine(codes);
    return Ended(std::move(codes));
}

// Each row is one literal: the escape 0,n, then n pixel bytes rounded up to even, so 254 pixels
// take 254 bytes and 5 would take 6. Counts under 3 would read as other escapes instead.
std::vector<uint8_t> LiteralRows(uint32_t rows, uint32_t literalPixels)
{
    std::vector<uint8_t> codes;
    for (uint32_t y = 0; y < rows; ++y) {
        Pair(codes, 0, static_cast<uint8_t>(literalPixels));
        for (uint32_t i = 0; i < (literalPixels + 1) / 2 * 2; ++i)
            codes.push_back(1);
        EndOfLine(codes);
    }
    return Ended(std::move(codes));
}

// The 0,255 escape announces a literal of 256 bytes (255 rounded up to even), and what follows is
// exactly that long: 42 runs with jumps at 6 bytes each, one more run and an end-of-line, 252 + 2
// + 2 bytes. Taken as literal pixels, they lead to the second end-of-line. Read as codes, they are
// runs and jumps that the first end-of-line ends.
std::vector<uint8_t> LiteralsOf255(uint32_t rows)
{
    std::vector<uint8_t> codes;
    for (uint32_t y = 0; y < rows; ++y) {
        Pair(codes, 0, 255);
        for (int i = 0; i < 42; ++i) {
            Pair(codes, 1, 1);
            Jump(codes, 1, 0);
        }
        Pair(codes, 1, 1);
        EndOfLine(codes);
        EndOfLine(codes);
    }
    return Ended(std::move(codes));
}

// The first alternatingRows rows hold one pixel, with odd ones shifted right by a jump. Every
// later row is one run of 16 alike pixels.
std::vector<uint8_t> AlternatingThenAlike(uint32_t alternatingRows, uint32_t rows)
{
    std::vector<uint8_t> codes;
    for (uint32_t y = 0; y < rows; ++y) {
        if (y < alternatingRows && y % 2 == 1)
            Jump(codes, 1, 0);
        Pair(codes, y < alternatingRows ? 1 : 16, 0x11);
        EndOfLine(codes);
    }
    return Ended(std::move(codes));
}

// The generator is seeded, so a seed always gives the same picture and name.
CostPicture RandomRunLengthShape(uint32_t seed)
{
    std::mt19937 random(seed);
    auto below = [&random](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
    // Sides spread over every scale, then cut to the bitmap bound.
    auto side = [&] { return std::max(1u, static_cast<uint32_t>(std::exp2(below(1601) / 100.0))); };
    // Depth 4 or 8 at even odds. Each side is 2 raised to a power from 0 to 16 in hundredths, and
    // at least 1.
    const uint32_t depth = below(2) == 0 ? 4 : 8;
    uint32_t width = side();
    uint32_t height = side();
    const uint64_t most = PictureMostBitmapBytes / 4;
    // Cuts the longer side so that the pixels fit the bitmap bound at four bytes a pixel.
    while (uint64_t{width} * height > most) {
        if (width > height)
            width = static_cast<uint32_t>(most / height);
        else
            height = static_cast<uint32_t>(most / width);
    }
    // The codes may fill the file bound less a 54-byte header and a full table of 4 bytes per
    // entry.
    const size_t mostCodes = PictureMostFileBytes - 54 - 4 * (1u << depth);
    std::vector<uint8_t> codes;
    std::string shape;
    uint32_t row = 0;
    const uint32_t blocks = 1 + below(4);
    // One to four blocks of rows, each of one kind. The last block takes every row left, and
    // earlier ones take a random share.
    for (uint32_t b = 0; b < blocks && row < height; ++b) {
        const uint32_t kind = below(8);
        const uint32_t rows = b + 1 == blocks ? height - row : 1 + below(height - row);
        const uint32_t spans = 1 + below(std::min(width / 2 + 1, 1u + below(4096)));
        const uint32_t run = 1 + below(std::min(width, 255u));
        shape += "-" + std::to_string(kind) + "x" + std::to_string(rows);
        // Stops adding rows once the codes reach mostCodes; the excess is cut after the loop.
        for (uint32_t y = 0; y < rows && codes.size() < mostCodes; ++y, ++row) {
            switch (kind) {
            case 0: // one run at alternating places
                if (y % 2 == 1)
                    Jump(codes, static_cast<uint8_t>(1 + below(3)), 0);
                Pair(codes, static_cast<uint8_t>(run), 0x12);
                break;
            case 1: // rows alike
                Pair(codes, static_cast<uint8_t>(run), 0x34);
                break;
            case 2: // many stretches a row
                for (uint32_t i = 0; i < spans; ++i) {
                    Pair(codes, 1, static_cast<uint8_t>(i));
                    Jump(codes, static_cast<uint8_t>(1 + below(2)), 0);
                }
                break;
            case 3: // nothing but the end of the row
                break;
            case 4: { // literal runs, 255 pixels among them
                const uint32_t n = below(2) == 0 ? 255 : 3 + below(253);
                Pair(codes, 0, static_cast<uint8_t>(n));
                // Literal bytes are the pixels times the depth rounded up to whole bytes, then up
                // to even: 255 pixels take 128 bytes at 4 bits and 256 at 8 bits. About one byte
                // in eight is zero.
                for (uint32_t i = 0; i < ((n * depth + 7) / 8 + 1) / 2 * 2; ++i)
                    codes.push_back(static_cast<uint8_t>(below(8) == 0 ? 0 : random()));
                break;
            }
            case 5: // a run, then a jump up that ends the row
                Pair(codes, static_cast<uint8_t>(run), 0x56);
                Jump(codes, static_cast<uint8_t>(below(4)), static_cast<uint8_t>(1 + below(2)));
                // Case 5 counts two rows: it bumps row and y here, and the loop bumps them again.
                // It skips the end-of-line because the upward jump already leaves the row.
                row += 1;
                y += 1;
                continue;
            case 6: // runs back to back across the row
                for (uint32_t x = 0; x < width; x += run)
                    Pair(codes, static_cast<uint8_t>(run), static_cast<uint8_t>(x));
                break;
            default: // random bytes
                for (uint32_t i = below(64); i > 0; --i)
                    codes.push_back(static_cast<uint8_t>(random()));
                // Keeps the code stream at an even length so that later pairs stay aligned.
                if (codes.size() % 2 == 1)
                    codes.push_back(0);
                break;
            }
            EndOfLine(codes);
        }
    }
    if (codes.size() > mostCodes)
        codes.resize(mostCodes & ~size_t{1});
    // About one picture in four lacks the end-of-picture code, which its name marks with -unended.
    const bool ended = below(4) != 0;
    if (ended)
        Pair(codes, 0, 1);
    char name[64];
    std::snprintf(name, sizeof name, "random-%u-rle%u-%ux%u", seed, depth, width, height);
    CostPicture p{name + shape + (ended ? "" : "-unended"), RunLengthPicture(depth, width, height, codes), 0};
    p.fileBytes = p.bytes.size();
    return p;
}

// Each entry is a generator; nothing is built until it is called, so one picture exists at a time
// per call.
std::vector<std::function<CostPicture()>> MakeCostSweep()
{
    std::vector<std::function<CostPicture()>> sweep;
    // Plain pixels: the demo edition's sides, 2048 x 2048 (16 MB at 32 bits,
    // twice the bitmap bound) at every depth, the bound's shapes, and past it.
    sweep.push_back([] { return Named("plain-d%02u-%ux%u", 24, 640, 565, PlainPicture(24, false, 640, 565)); });
    for (uint32_t depth : {1u, 4u, 8u, 16u, 24u, 32u})
        sweep.push_back([depth] {
            return Named("plain-d%02u-%ux%u", depth, 2048, 2048, PlainPicture(depth, false, 2048, 2048));
        });
    for (uint32_t depth : {16u, 32u})
        sweep.push_back([depth] {
            return Named("bitfields-d%02u-%ux%u", depth, 2048, 2048, PlainPicture(depth, true, 2048, 2048));
        });
    for (uint32_t width : {65535u, 64u})
        sweep.push_back([width] {
            // The rows that fit the bitmap bound at 4 bytes a pixel for this width, capped at
            // 65535.
            const uint32_t fit = static_cast<uint32_t>(PictureMostBitmapBytes / 4 / width);
            const uint32_t height = fit < 65535 ? fit : 65535;
            return Named("plain-d%02u-%ux%u", 24, width, height, PlainPicture(24, false, width, height));
        });
    sweep.push_back([] { return Named("plain-d%02u-%ux%u", 32, 2048, 1024, PlainPicture(32, false, 2048, 1024)); });
    sweep.push_back([] { return Named("plain-d%02u-%ux%u", 24, 2048, 1025, PlainPicture(24, false, 2048, 1025)); });
    sweep.push_back([] { return Named("plain-d%02u-%ux%u", 24, 4096, 4096, PlainPicture(24, false, 4096, 4096)); });
    // The sides of a 2 GB bitmap in a file of headers and a hole.
    sweep.push_back([] {
        // Only the 54 bytes of headers are kept, and then the sides, image size and file size are
        // rewritten. Rows of 23170 pixels at 24 bits take 69512 bytes, so the file claims 54 +
        // 69512 * 23170 = 1,610,593,094 bytes.
        std::vector<uint8_t> b = PlainPicture(24, false, 1, 1);
        const uint32_t row = (23170 * 24 + 31) / 32 * 4;
        const uint64_t file = 54 + uint64_t{row} * 23170;
        b.resize(54);
        Put32(b, 18, 23170);
        Put32(b, 22, 23170);
        Put32(b, 34, row * 23170);
        Put32(b, 2, static_cast<uint32_t>(file));
        return Named("plain-d%02u-%ux%u-sparse", 24, 23170, 23170, std::move(b), file);
    });

    // Run-length pixels: spans a row over many rows, and many in one row.
    auto add = [&sweep](const char* format, uint32_t depth, uint32_t width, uint32_t height, uint32_t label,
                        std::function<std::vector<uint8_t>()> codes) {
        // The code generator runs when the entry is called, not when it is added.
        sweep.push_back([=] {
            return Named(format, width, height, label, RunLengthPicture(depth, width, height, codes()));
        });
    };
    for (uint32_t rows : {1000u, 2000u, 4096u, 5000u, 8192u, 20000u, 65535u})
        add("rle8-one-run-a-row-staggered-%ux%u-run%u", 8, 16, rows, 1, [rows] { return OneRunARow(rows, 1, true); });
    for (uint32_t rows : {4096u, 20000u, 65535u})
        add("rle8-one-run-a-row-%ux%u-run%u", 8, 16, rows, 16, [rows] { return OneRunARow(rows, 16, false); });
    for (uint32_t rows : {4096u, 20000u})
        add("rle4-one-run-a-row-staggered-%ux%u-run%u", 4, 16, rows, 1, [rows] { return OneRunARow(rows, 1, true); });
    // Rows that merge below many stretches are not free for the system's
    // decoder: 2,000 rows at alternating places, then rows alike.
    for (uint32_t depth : {8u, 4u})
        add(depth == 8 ? "rle8-alternating-then-alike-%ux%u-%u" : "rle4-alternating-then-alike-%ux%u-%u", depth, 16,
            65535, 2000, [] { return AlternatingThenAlike(2000, 65535); });
    // A width of 2 * spans + 2 leaves room for every span and its jump.
    for (uint32_t spans : {1000u, 4096u, 8192u, 32000u})
        add("rle8-spans-in-one-row-%ux%u-%u", 8, 2 * spans + 2, 1, spans, [spans] { return SpansInRows(1, spans); });
    add("rle8-spans-in-rows-%ux%u-%u-a-row", 8, 64002, 16, 32000, [] { return SpansInRows(4, 32000); });
    add("rle4-spans-in-one-row-%ux%u-%u", 4, 8194, 1, 4096, [] { return SpansInRows(1, 4096); });
    // What costs little: runs back to back (as other programs write them),
    // jumps and ends of lines alone, literal runs; at the bitmap bound and
    // the file bound.
    add("rle8-back-to-back-%ux%u-%u-runs-a-row", 8, 640, 565, 247, [] { return RunsBackToBack(565, 247, 3); });
    add("rle8-back-to-back-%ux%u-%u-runs-a-row", 8, 2048, 2048, 2048, [] { return RunsBackToBack(2048, 2048, 1); });
    add("rle4-back-to-back-%ux%u-%u-runs-a-row", 4, 2048, 2048, 2048, [] { return RunsBackToBack(2048, 2048, 1); });
    add("rle8-back-to-back-%ux%u-%u-runs-a-row", 8, 65535, 64, 262100, [] { return RunsBackToBack(64, 262100, 255); });
    add("rle8-jumps-only-%ux%u-%u", 8, 65535, 64, 8000000, [] { return JumpsOnly(8000000); });
    // The most the program's own decoder walks and paints: 2048 x 1024 in
    // 16 MB, every pixel a run after a jump of none, more jumps to fill the
    // file.
    add("rle8-runs-and-jumps-%ux%u-%u", 8, 2048, 1024, 1023, [] {
        std::vector<uint8_t> codes;
        // Each row is 2048 runs with jumps (12288 bytes), 1023 more jumps (4092 bytes) and an
        // end-of-line, 16382 bytes in all. The 1024 rows and the end code come to 16,775,170
        // bytes, just under 16 MB.
        for (uint32_t y = 0; y < 1024; ++y) {
            for (uint32_t x = 0; x < 2048; ++x) {
                Pair(codes, 1, 5);
                Jump(codes, 0, 0);
            }
            for (uint32_t i = 0; i < 1023; ++i)
                Jump(codes, 0, 0);
            EndOfLine(codes);
        }
        return Ended(std::move(codes));
    });
    add("rle8-empty-rows-%ux%u-%u", 8, 64, 65535, 65535, [] { return EmptyRows(65535); });
    add("rle8-literal-rows-%ux%u-%u", 8, 2048, 2048, 254, [] { return LiteralRows(2048, 254); });
    for (uint32_t rows : {50u, 95u, 200u})
        add("rle8-literals-of-255-%ux%u-%u-rows", 8, 400, 2 * rows, rows, [rows] { return LiteralsOf255(rows); });
    // The sides of a 2 GB bitmap in 1,080 bytes: the canvas is all it costs.
    add("rle8-canvas-%ux%u-%u", 8, 23170, 23170, 0, [] { return Ended({}); });
    add("rle8-canvas-%ux%u-%u", 8, 2048, 2048, 0, [] { return Ended({}); });
    return sweep;
}
