#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// A copy of a window's client area as it was last painted, for finding
// text and colours on it.
class ClientCapture {
public:
    // maxHeight, when above 0, keeps only that many rows from the top: a
    // smaller copy is quicker, for watching a part of the window closely.
    explicit ClientCapture(HWND window, int maxHeight = 0);
    int Width() const { return width; }
    int Height() const { return height; }
    const std::vector<uint32_t>& Pixels() const { return pixels; }
    // CLR_INVALID outside the copy.
    COLORREF At(int x, int y) const;
    bool operator==(const ClientCapture& other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels;
    }

    // Pixels of the colour in the rectangle (clipped to the copy), or in all of it.
    int Count(const RECT& area, COLORREF color) const;
    int CountColor(COLORREF color) const;
    // The first dark pixel, reading row by row from the top; false on a page
    // without text.
    bool FirstDark(POINT& at, int fromY = 0) const;
    // Pixels of a clear hue other than except: the text and the page are
    // black, grey and white, so these belong to a picture (or a highlight).
    int CountColourful(COLORREF except) const;
    // The smallest rectangle holding every pixel of the colour; false when
    // there is none.
    bool ColorBounds(COLORREF color, RECT& bounds) const;

private:
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // top-down rows of 0x00RRGGBB
};
