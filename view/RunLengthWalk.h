#pragma once

#include <cstdint>

#include "view/BitmapLayout.h"

// Walks run-length codes as the format describes them, from the pixel
// offset on: as far as the image size, the last row or the end-of-picture
// code, clamping each row at the width. A literal run skips its stored
// bytes with their pad to an even count, 256 for 255 8-bit pixels (Wine's
// decoder keeps that count in a byte and reads on from the pixels as codes;
// a picture shows what its codes describe, so the walk does not).
//
// Given pixels (width x height 0x00RRGGBB values, top row first, all 0), it
// paints each pixel a run or a literal run sets, through colours (the
// colour table, black past its end), once an end of line, a jump or the end
// of the picture closes the stretch it lies in; the stretch that no code
// closes (a stream cut short), and every pixel no code sets, stay black, as
// the system's loader shows them. Its cost is linear in the bytes walked and
// the pixels painted.
class RunLengthWalk {
public:
    explicit RunLengthWalk(const BitmapLayout& layout) : layout(layout) {}

    // The bytes from the pixel offset on that the codes may take up, the
    // image size: the stream handed to Walk is this long, or shorter when
    // the file ends first.
    uint64_t StreamBytes(uint64_t fileBytes) const;
    // Walks stream (count bytes, see StreamBytes); false when the codes
    // run on past them. Paints into pixels when it is not null and
    // the layout PaintsRunLength.
    bool Walk(const uint8_t* stream, uint64_t count, const uint32_t* colourTable, uint32_t* pixels) const;

private:
    const BitmapLayout& layout;
};
