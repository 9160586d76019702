#pragma once

#include <cstdint>
#include <memory>

#include "core/BoundedArray.h"
#include "view/CharCell.h"
#include "view/DrawLayer.h"

// The text of the whole book as cells, filled once by the layout; afterwards
// only their colours change. Draws the cells of the lines that fit wholly in
// the client area, each text call in the colour of its first cell: a word
// (letters and apostrophes) in one call, one of more than 255 letters in
// pieces of 255; signs side by side on one line and in one colour in runs of
// up to 255 a call, each placed at its own cell.
class TextLayer : public DrawLayer {
public:
    // Room for one text call's characters and a terminator: a call draws at
    // most TokenCapacity - 1 of them, and longer runs go out in pieces.
    static constexpr uint32_t TokenCapacity = 256;
    // How far left of its cell a glyph's ink may reach, far more than any
    // glyph of the book's font does: a token that starts further than this
    // right of the painted area leaves no pixel in it.
    static constexpr int32_t InkReach = 128;

    explicit TextLayer(WindowBase* ownerWindow);
    ~TextLayer() override;

    void ScrolledUp(int pixels) override;
    void ScrolledDown(int pixels) override;
    void Draw(HDC dc) override;

    bool SetCellCount(uint32_t n);
    uint32_t CellCount() const { return cells.count; }
    void SetCell(uint32_t i, const CharCell& cell);
    // Cell i, or the default cell for an index out of range.
    CharCell& CellAt(uint32_t i) { return cells.At(i); }
    const CharCell& CellAt(uint32_t i) const { return cells.At(i); }

    // Lines covered by cells a..b: 1 plus each rise of the top along the way.
    int32_t CountLinesBetween(uint32_t a, uint32_t b) const;
    // Cell i becomes the first visible cell and its top the window's shift;
    // neither the other layers nor the settings file hear of it.
    void ScrollToCell(uint32_t i, uint32_t last);
    // Top of the last cell: the view can scroll until the last line is at
    // the top of the window.
    int32_t DocumentHeight() const;
    void UpdateDocumentHeight();

    // Gives cells a..b the colour and invalidates the part of the range that
    // lies on its last line; the rows of the range are owed to the next
    // paint, so that it redraws the lines before the last as well.
    void Recolor(const ColorRGB& color, uint32_t a, uint32_t b);

    void ComputeVisible(uint32_t start);
    void DrawVisible(HDC dc);
    // Draws the word, sign or nothing that starts at cell a; next is the last
    // cell the token consumed, so the caller goes on at next + 1.
    void DrawToken(uint32_t a, uint32_t& next, HDC dc);

    // The first cell from `from` (below `end`) for which `before` fails,
    // where `before` holds for the cells up to some point and for none
    // after it; `from` itself when it fails there or `from` is not below end.
    template <class Before>
    uint32_t SkipWhile(uint32_t from, uint32_t end, Before before) const;

    // Text calls made by the drawing so far.
    uint32_t TextCalls() const { return textCalls; }

    uint32_t FirstVisible() const { return firstVisible; }
    uint32_t LastVisible() const { return lastVisible; }

    BoundedArray<CharCell> cells;
    uint32_t firstVisible;
    uint32_t lastVisible;

private:
    static bool IsLetter(CellChar c);
    // Neither a letter, a blank nor an unwritten cell: drawn at its own cell.
    static bool IsSign(CellChar c);
    // Signs from cell a on that one call can draw, each at its own cell.
    uint32_t SignRunLength(uint32_t a, HDC dc);
    // Whether the character's ink reaches past its advance in the selected
    // font, where the next cell's own background fill would cover it.
    bool InkPastAdvance(CellChar c, HDC dc);
    uint32_t textCalls = 0;
    // Per character: 0 not looked at yet, 1 ink within its advance, 2 past it.
    static constexpr uint32_t OverhangSlots = 1u << (8 * sizeof(CellChar));
    std::unique_ptr<uint8_t[]> overhang;
    int32_t OwnerShift() const;
};

template <class Before>
uint32_t TextLayer::SkipWhile(uint32_t from, uint32_t end, Before before) const
{
    // Tops never decrease along the cells and every cell of a line has the
    // line's top and height, so each condition asked here holds for a run of
    // cells and then no more: steps that double, then halve, find its end
    // after a number of looks that grows with the logarithm of its length
    // (the whole book when scrolling up, a line of thousands of cells).
    if (from >= end || !before(CellAt(from)))
        return from;
    uint32_t yes = from; // the last cell known to hold
    uint32_t step = 1;
    while (end - yes > step && before(CellAt(yes + step))) {
        yes += step;
        if (step < 0x80000000u)
            step *= 2;
    }
    uint32_t no = end - yes > step ? yes + step : end; // the first known not to, or the end
    while (no - yes > 1) {
        const uint32_t middle = yes + (no - yes) / 2;
        if (before(CellAt(middle)))
            yes = middle;
        else
            no = middle;
    }
    return no;
}
