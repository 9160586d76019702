#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/picturesweep/BitmapGrid.h"
#include "tools/picturesweep/CostPictures.h"
#include "tools/picturesweep/EncodedPictures.h"
#include "view/BitmapFileCheck.h"
#include "view/RunLengthWalk.h"

namespace {

// What Wine's loader did with each picture of the offset sweep, without the
// check.
struct LoaderVerdicts {
    const char* layout;
    // One a picture: L loaded, B loaded but with none of the file's pixels
    // (it read them from elsewhere), R refused, C crashed.
    const char* letters;
};
const LoaderVerdicts Recorded[] = {
#include "LoaderOffsetVerdicts.inc"
};

bool Passes(const std::vector<uint8_t>& bytes, uint64_t fileBytes)
{
    return BitmapFilePasses(bytes.data(), std::min<uint64_t>(bytes.size(), fileBytes), fileBytes);
}

// The names of the pictures the check judges otherwise than their damage.
std::vector<std::string> Misjudged(const std::vector<GridBitmap>& pictures)
{
    std::vector<std::string> wrong;
    for (const GridBitmap& b : pictures) {
        if (Passes(b.bytes, b.bytes.size()) == b.damaged)
            wrong.push_back(b.name);
    }
    return wrong;
}

std::string FirstFew(const std::vector<std::string>& names)
{
    std::string out = std::to_string(names.size()) + " misjudged:";
    for (size_t i = 0; i < names.size() && i < 12; ++i)
        out += " " + names[i];
    return out;
}

TEST(BitmapFileCheck, PassesEveryWellFormedLayoutAndRefusesEveryDamagedOne)
{
    const std::vector<GridBitmap> grid = MakeBitmapGrid();
    ASSERT_GT(grid.size(), 800u);
    const std::vector<std::string> wrong = Misjudged(grid);
    EXPECT_TRUE(wrong.empty()) << FirstFew(wrong);
}

TEST(BitmapFileCheck, EveryPixelOffsetIsCountedFromWhereTheLoaderReadsIt)
{
    std::map<std::string, std::string> recorded;
    for (const LoaderVerdicts& v : Recorded)
        recorded[v.layout] = v.letters;
    // Each picture that crashed the loader is refused, each one it showed
    // passes; what it refused itself, or showed without its pixels, may go
    // either way.
    std::map<std::string, size_t> seen;
    std::vector<std::string> wrong;
    for (const GridBitmap& b : MakeOffsetSweep()) {
        const std::string layout = b.name.substr(0, b.name.find("-offset-"));
        const std::string& letters = recorded[layout];
        const size_t i = seen[layout]++;
        ASSERT_LT(i, letters.size()) << b.name << ": the sweep has changed since its verdicts were recorded";
        const char did = letters[i];
        if ((did == 'L' || did == 'C') && Passes(b.bytes, b.bytes.size()) != (did == 'L'))
            wrong.push_back(b.name + (did == 'L' ? " (shown)" : " (crashed)"));
    }
    EXPECT_EQ(seen.size(), recorded.size());
    EXPECT_TRUE(wrong.empty()) << FirstFew(wrong);
}

TEST(BitmapFileCheck, PicturesJustInsideTheCostBoundsPassAndJustPastThemAreRefused)
{
    const std::vector<uint8_t> end = {0, 1};
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool passes;
    } cases[] = {
        // 8 MB of 32-bit bitmap, also for a 1-bit picture.
        {"2048x1024", PlainPicture(32, false, 2048, 1024), true},
        {"2048x1025", PlainPicture(32, false, 2048, 1025), false},
        {"1-bit 2048x1025", PlainPicture(1, false, 2048, 1025), false},
        {"65535x32", PlainPicture(8, false, 65535, 32), true},
        {"65536x1", PlainPicture(8, false, 65536, 1), false},
        {"1x65536", PlainPicture(8, false, 1, 65536), false},
        {"run-length canvas 2048x1024", RunLengthPicture(8, 2048, 1024, end), true},
        {"run-length canvas 23170x23170", RunLengthPicture(4, 23170, 23170, end), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Passes(c.bytes, c.bytes.size()), c.passes) << c.name;
}

TEST(BitmapFileCheck, RunLengthPixelsTheSystemDecoderPaintsAreNeverLeftToIt)
{
    // Wine's decoder freezes the window for seconds over these 16 x 65,535
    // pixels, rows at alternating places and then rows alike.
    for (uint32_t depth : {8u, 4u}) {
        const std::vector<uint8_t> b = RunLengthPicture(depth, 16, 65535, AlternatingThenAlike(2000, 65535));
        BitmapBytes source(b.data(), b.size(), b.size());
        BitmapFileCheck check;
        EXPECT_TRUE(check.Run(source)) << depth;
        EXPECT_NE(check.Pixels(), nullptr) << depth;
    }
}

// Pixels of a small run-length picture as its decoder shows them, top row
// first: '.' black, a letter the colour of that index ('a' is 0).
std::string Decoded(uint32_t depth, uint32_t width, uint32_t height, const std::vector<uint8_t>& codes)
{
    const std::vector<uint8_t> b = RunLengthPicture(depth, width, height, codes);
    BitmapLayout layout;
    if (!ReadBitmapLayout(b.data(), b.size(), layout))
        return "refused";
    uint32_t colours[256];
    for (uint32_t i = 0; i < 256; ++i)
        colours[i] = 0x100 + i;
    std::vector<uint32_t> pixels(width * height, 0);
    const RunLengthWalk walk(layout);
    if (!walk.Walk(b.data() + layout.pixelStart, walk.StreamBytes(b.size()), colours, pixels.data()))
        return "refused";
    std::string shown;
    for (size_t i = 0; i < pixels.size(); ++i)
        shown += std::string(i % width == 0 && i > 0 ? "|" : "") + (pixels[i] == 0 ? '.' : char('a' + pixels[i] - 0x100));
    return shown;
}

TEST(BitmapFileCheck, RunLengthPixelsAreWhatTheirCodesDescribe)
{
    // Wine's decoder reads the stored bytes of a literal run of 255 8-bit
    // pixels on as codes, and shows "hh..|aach".
    std::vector<uint8_t> literal255 = {0, 255, 0, 0, 2, 7, 0, 1};
    literal255.resize(2 + 256, 9);
    literal255.insert(literal255.end(), {0, 1});
    const struct {
        uint32_t depth, width, height;
        std::vector<uint8_t> codes;
        const char* shown;
    } cases[] = {
        // Rows are stored bottom first; the last run of a row reaches the
        // width and no further.
        {8, 4, 2, {2, 1, 0, 0, 9, 2, 0, 1}, "cccc|bb.."},
        // A jump right by 1 and up by 1, and a stretch that no code closes.
        {8, 4, 2, {1, 1, 0, 2, 1, 1, 2, 3}, "....|b..."},
        {8, 4, 2, {1, 1, 0, 2, 1, 1, 2, 3, 0, 1}, "..dd|b..."},
        // A jump past the row's end stops at it, a literal run is cut at
        // it, and codes past the top row paint nothing.
        {8, 4, 2, {0, 0, 0, 2, 5, 0, 2, 3, 0, 1}, "....|...."},
        {8, 4, 2, {0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 1}, "bcde|...."},
        {8, 2, 1, {0, 2, 0, 1, 1, 1, 0, 1}, ".."},
        {8, 2, 1, {0, 0, 1, 1, 0, 1}, ".."},
        // 4-bit runs alternate their halves from the run's first pixel, also
        // from an odd column; literal runs take them in order.
        {4, 6, 1, {1, 0x12, 3, 0x34, 0, 3, 0x56, 0x70, 0, 1}, "bdedfg"},
        {8, 4, 2, literal255, "....|aach"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decoded(c.depth, c.width, c.height, c.codes), c.shown) << c.shown;
}

TEST(BitmapFileCheck, GeneratedRunLengthPicturesShowThePixelsTheyWereEncodedWith)
{
    uint32_t shown = 0;
    for (uint32_t seed = 0; seed < EncodedSeriesPictures; ++seed) {
        const EncodedPicture p = EncodeRunLengthPicture(seed);
        BitmapBytes source(p.bytes.data(), p.bytes.size(), p.bytes.size());
        BitmapFileCheck check;
        const bool same = check.Run(source) && check.Pixels() != nullptr &&
                          std::equal(p.pixels.begin(), p.pixels.end(), check.Pixels());
        shown += same;
    }
    EXPECT_EQ(shown, EncodedSeriesPictures);
}

TEST(BitmapFileCheck, SidesAndOffsetsAtTheEdgesOfTheirFields)
{
    const auto find = GridBitmapBytes;
    std::vector<uint8_t> b = find("d32-h040-plain-intact");
    ASSERT_FALSE(b.empty());
    // Sides whose product with the bit count overflows 64 bits, in a file of
    // a few hundred bytes.
    b[18] = b[19] = b[20] = 0xFF, b[21] = 0x7F;
    b[22] = b[23] = b[24] = 0xFF, b[25] = 0x7F;
    b[28] = b[29] = 0xFF;
    EXPECT_FALSE(Passes(b, b.size()));
    // A negative width, and the most negative height.
    b = find("d32-h040-plain-intact");
    b[21] = 0x80;
    EXPECT_FALSE(Passes(b, b.size()));
    b = find("d32-h040-plain-intact");
    b[22] = b[23] = b[24] = 0, b[25] = 0x80;
    EXPECT_FALSE(Passes(b, b.size()));
    // The largest header size, and a pixel offset of 0: the pixels follow the
    // colour table.
    b = find("d08-h040-plain-intact");
    b[14] = b[15] = b[16] = b[17] = 0xFF;
    EXPECT_FALSE(Passes(b, b.size()));
    b = find("d08-h040-plain-intact");
    b[10] = b[11] = b[12] = b[13] = 0;
    EXPECT_TRUE(Passes(b, b.size()));
    // A colour count past the 256 the loader reads, and a compression it
    // does not draw.
    b = find("d08-h040-plain-intact");
    b[47] = 0x10;
    EXPECT_TRUE(Passes(b, b.size()));
    b[30] = 4;
    EXPECT_FALSE(Passes(b, b.size()));
    // No pixels to read, but the loader reads the byte after the colour table.
    b = find("d08-h040-plain-intact");
    b[18] = 0;
    EXPECT_TRUE(Passes(b, 54 + 1024 + 1));
    EXPECT_FALSE(Passes(b, 54 + 1024));
    // Shorter than its file header, or no bitmap at all.
    EXPECT_FALSE(Passes(b, 17));
    b[1] = 'A';
    EXPECT_FALSE(Passes(b, b.size()));
}

} // namespace
