#pragma once

#include <cstdint>

#include "view/BitmapLayout.h"

// Walks run-length codes as the system's decoder does, from the pixel
// offset on: as far as the image size, the last row or the end-of-picture
// code, clamping each row at the width. The decoder keeps the padded byte
// count of a literal run in a byte, so after the 256 bytes of a literal run
// of 255 8-bit pixels it reads on from the pixels themselves, as codes; the
// walk does too.
//
// Given pixels (width x height 0x00RRGGBB values, top row first, all 0), it
// paints what the system's loader shows: each pixel a run or a literal sets,
// through colours (the colour table, black past its end), once an end of
// line, a jump or the end of the picture closes the stretch it lies in; the
// stretch that no code closes, and every pixel no code sets, stay black.
// Its cost is linear in the bytes walked and the pixels painted.
class RunLengthWalk {
public:
    explicit RunLengthWalk(const BitmapLayout& layout) : layout(layout) {}

    // The bytes from the pixel offset on that the decoder may read: the
    // stream handed to Walk is this long, or shorter when the file ends
    // first.
    uint64_t StreamBytes(uint64_t fileBytes) const;
    // Walks stream (count bytes, see StreamBytes); false when the decoder
    // would read past them. Paints into pixels when it is not null and
    // the layout PaintsRunLength.
    bool Walk(const uint8_t* stream, uint64_t count, const uint32_t* colourTable, uint32_t* pixels) const;

private:
    const BitmapLayout& layout;
};
