#pragma once

#include <cstddef>
#include <cstdint>

// How much of the start of a bitmap file the check reads before anything
// else: the file header and the fields of the info header up to its colour
// count.
constexpr size_t BitmapCheckHeadBytes = 54;

// What one picture may cost to read, decode and keep. Past any of these the picture
// is refused and shows as a missing one does. Nine pictures at the bounds,
// beside a book at the loader's own bounds, keep start-up within a second of
// the edition's and the program's memory under 400 MB (README, "Chapter
// pictures").
//
// The file itself: well above what a picture at the bitmap bound stores.
constexpr uint64_t PictureMostFileBytes = 16u << 20;
// Either side, in pixels: the most the loader itself takes.
constexpr uint32_t PictureMostSide = 65535;
// The bitmap the loader makes is of the screen's depth; counted at 32 bits a
// pixel, the deepest screen there is. It is kept for the program's life, and
// the loader needs as much again while it converts the pixels.
constexpr uint64_t PictureMostBitmapBytes = 8u << 20;
// Run-length pixels need no bound of their own: the program decodes them
// itself (RunLengthWalk), in one pass over the codes and the bitmap, both
// bounded above. The system's decoder adds each stretch it paints to a clip
// region, at a cost that grows with the stretches already in it, which no
// count of the file's codes bounds well.

// What the headers of a bitmap file say, read as the system loader reads
// them.
struct BitmapLayout {
    int64_t width = 0;
    int64_t height = 0; // negative: rows stored top-down
    uint32_t bitCount = 0;
    uint32_t compression = 0;
    uint64_t pixelStart = 0; // offset in the file
    uint64_t imageBytes = 0; // of run-length pixels: the most their codes take up
    uint64_t coloursStart = 0; // offset of the colour table in the file
    uint32_t colours = 0; // entries of the table that the pixels index

    bool RunLength() const;
    // Whether the system's decoder paints these run-length pixels at all:
    // it draws nothing of a picture whose bit count is not that of its
    // compression, or whose width, height or image size is not above 0,
    // and leaves its bitmap black.
    bool PaintsRunLength() const;
};

// Reads the layout from head (the file's first BitmapCheckHeadBytes bytes,
// zeros past the end of a shorter file) and says whether the header, colour
// table and plain pixel data that it describes all lie inside the file, as
// far as the system loader reads them (how far run-length codes reach,
// RunLengthWalk finds). False also for a file that is no bitmap at all, or
// one the loader cannot read: it would show nothing either way.
//
// The loader trusts the headers: it reads the colour table, and the pixels
// from the pixel offset on, as far as the headers say, without a look at the
// file's size; damage that sends it past the end of its view of the file
// ends the program.
bool ReadBitmapLayout(const uint8_t* head, uint64_t fileBytes, BitmapLayout& layout);

// Whether the sides and the bitmap the loader makes stay within their bounds.
bool BitmapSizeWithinBounds(const BitmapLayout& layout);

// ReadBitmapLayout of a file within PictureMostFileBytes whose sides and
// bitmap are within their bounds: all of the check but the run-length codes.
bool ReadBoundedBitmapLayout(const uint8_t* head, uint64_t fileBytes, BitmapLayout& layout);

// The colours a picture's run-length pixels index, as 0x00RRGGBB: the
// layout's colours entries of the table in file (whose first count bytes are
// at hand), black past them.
void ReadRunLengthColours(const BitmapLayout& layout, const uint8_t* file, uint64_t count, uint32_t colourTable[256]);
