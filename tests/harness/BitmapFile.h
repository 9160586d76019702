#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian 16- and 32-bit fields, as bitmap headers store them.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v);
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v);

// The colour masks of the pictures written here: 5-6-5 at 16 bits, 8-8-8 at
// 24 and 32.
std::vector<uint32_t> ColourMasks(uint32_t depth);

// The fields of a bitmap file that the tests and the picture sweep write:
// the file header, an info header of headerBytes, its colour masks and its
// colour table, then the pixels as given.
struct BitmapFile {
    uint32_t headerBytes = 40; // 12 (the core header), 40, 52, 56, 108 or 124
    int32_t width = 0;
    int32_t height = 0; // negative: rows stored top-down
    uint32_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t imageBytes = 0;
    uint32_t pixelsPerMetre = 0; // across and down alike
    uint32_t coloursUsed = 0;
    uint32_t colourSpace = 0; // of the 108- and 124-byte headers
    // Red, green and blue: inside a header longer than 40 bytes, after one
    // of 40.
    std::vector<uint32_t> masks;
    // 0x00RRGGBB; three bytes each after the core header, four after any
    // other.
    std::vector<uint32_t> colours;

    // The whole file, its pixel offset pointing right after the colour
    // table and its size field its length.
    std::vector<uint8_t> Bytes(const std::vector<uint8_t>& pixels = {}) const;
};
