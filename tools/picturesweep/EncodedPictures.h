#pragma once

#include <cstdint>
#include <vector>

// Well-formed run-length pictures and the pixels their codes describe,
// known from how they were encoded rather than from any decoder: what a
// decoder must show.
struct EncodedPicture {
    std::vector<uint8_t> bytes;
    // Width x height 0x00RRGGBB values, top row first: black where no code
    // paints. No index's colour is black.
    std::vector<uint32_t> pixels;
};

// How many pictures make up the series: its 8-bit pictures (even seeds)
// and its 4-bit ones (odd seeds) each start a row with every literal run
// from 3 to 255 pixels, at an even and at an odd column, and with every
// encoded run from 1 to 255.
constexpr uint32_t EncodedSeriesPictures = 64;

// Picture `seed` of the series, 4 or 8 bits. Each of its first 16 rows
// starts with an encoded run and a literal run that step through every
// length over the series, then holds random runs, literal runs and jumps
// right, and ends in an end of line before or at the width, or a jump up
// to the next row; above them, rows that a jump leaves untouched, and an
// end of picture in the middle of a row.
EncodedPicture EncodeRunLengthPicture(uint32_t seed);
