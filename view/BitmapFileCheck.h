#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "view/BitmapLayout.h"
#include "view/BitmapSource.h"

// The check a picture file passes before the system loader sees it. The
// program runs it over the file it holds open for the loader
// (CheckedPicture); the tests and the picture sweep run the same check over
// bytes in memory (BitmapFilePasses).
//
// It reads the headers and refuses a file whose headers describe colours or
// pixels outside it, or a cost past the bounds of view/BitmapLayout.h.
// Run-length pixels it reads and walks as far as their codes reach
// (RunLengthWalk), and decodes them in the same walk into the pixels the
// codes describe when the system's decoder would paint them at all, so that
// the system is handed a bitmap instead of the codes.
class BitmapFileCheck {
public:
    // Reads source from its start; true when the picture may be loaded.
    bool Run(BitmapSource& source);

    const BitmapLayout& Layout() const { return layout; }
    // The decoded run-length pixels, width x height 0x00RRGGBB values, top
    // row first; null when the system loader is to read the file itself.
    const uint32_t* Pixels() const { return pixels.get(); }

private:
    // Reads the colour table and the codes, which follow the head in
    // source, and walks them.
    bool WalkRunLength(BitmapSource& source, const uint8_t* head, size_t headBytes);

    BitmapLayout layout;
    std::unique_ptr<uint32_t[]> pixels;
};

// BitmapFileCheck over a file of fileBytes whose first count bytes are at
// hand (the rest zeros).
bool BitmapFilePasses(const uint8_t* bytes, size_t count, uint64_t fileBytes);
