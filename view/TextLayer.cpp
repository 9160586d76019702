#include "view/TextLayer.h"

#include <cwctype>
#include <new>
#include <type_traits>

#include "app/WindowBase.h"
#include "core/TraceStream.h"

TextLayer::TextLayer(WindowBase* ownerWindow) : DrawLayer(ownerWindow), firstVisible(0), lastVisible(0) {}

TextLayer::~TextLayer() {}

int32_t TextLayer::OwnerShift() const
{
    return owner != nullptr ? owner->Shift() : 0;
}

bool TextLayer::SetCellCount(uint32_t n)
{
    return cells.SetSize(n);
}

void TextLayer::SetCell(uint32_t i, const CharCell& cell)
{
    CharCell& slot = cells.At(i);
    slot.wordFlag = cell.wordFlag;
    slot.color = cell.color;
    slot.character = cell.character;
    slot.box = cell.box;
}

int32_t TextLayer::CountLinesBetween(uint32_t a, uint32_t b) const
{
    int32_t lines = 1;
    if (a > b)
        return lines;
    int32_t previous = CellAt(a).Top();
    // Past the array every index reads the same default cell, so walking
    // beyond the first such index adds nothing.
    uint32_t end = b < cells.count ? b : cells.count;
    uint32_t begin = a < cells.count ? a : cells.count;
    for (uint32_t i = begin;; ++i) {
        int32_t top = CellAt(i).Top();
        if (top > previous) {
            lines += 1;
            previous = top;
        }
        if (i == end)
            break;
    }
    return lines;
}

void TextLayer::ScrollToCell(uint32_t i, uint32_t last)
{
    firstVisible = i;
    lastVisible = last;
    if (owner != nullptr)
        owner->SetShift(i == 0 ? 0 : CellAt(i).Top());
}

int32_t TextLayer::DocumentHeight() const
{
    // An empty array gives index 0xFFFFFFFF, the default cell.
    return CellAt(cells.count - 1).Top();
}

void TextLayer::UpdateDocumentHeight()
{
    if (owner != nullptr)
        owner->SetMaxShift(DocumentHeight());
}

void TextLayer::Recolor(const ColorRGB& color, uint32_t a, uint32_t b)
{
    if (owner != nullptr)
        owner->SelectFont(0);
    const int32_t shift = OwnerShift();
    RECT r{0, 0, 0, 0};
    if (a <= b) {
        // Every index from cells.count on reaches the same default cell, so
        // one visit stands for all of them and a wild range stays cheap.
        uint32_t begin = a < cells.count ? a : cells.count;
        uint32_t end = b < cells.count ? b : cells.count;
        for (uint32_t i = begin;; ++i) {
            CharCell& cell = cells.At(i);
            cell.SetColor(color);
            if (cell.Bottom() - shift != r.bottom) {
                // The range has reached a new line.
                r.left = cell.Left();
                r.top = cell.Top() - shift;
                r.bottom = cell.Bottom() - shift;
            }
            r.right = cell.Right();
            if (i == end)
                break;
        }
    }
    TraceStream trace;
    trace.AppendString("InvalidateRect ");
    WriteRect(trace, r).EndLine();
    if (owner != nullptr && a <= b && cells.count > 0) {
        // The invalidation covers the last line only; the lines before it
        // changed colour too and are owed to the next paint.
        const uint32_t first = a < cells.count ? a : cells.count - 1;
        const uint32_t last = b < cells.count ? b : cells.count - 1;
        owner->RepaintAtNextPaint(CellAt(first).Top(), CellAt(last).Bottom());
    }
    if (owner != nullptr && owner->Hwnd() != nullptr)
        InvalidateRect(owner->Hwnd(), &r, TRUE);
}

void TextLayer::ComputeVisible(uint32_t start)
{
    const int32_t s = OwnerShift();
    const int32_t h = owner != nullptr ? owner->ClientRect().Height() : 0;
    const uint32_t i = SkipWhile(start, cells.count, [s](const CharCell& c) { return c.Top() < s; });
    firstVisible = i;
    const int32_t t = CellAt(i).Top();
    const uint32_t j = SkipWhile(i, cells.count, [t, h](const CharCell& c) { return c.Bottom() <= t + h; });
    // When not even the first line fits this is firstVisible - 1, which
    // DrawVisible reads as an empty range.
    lastVisible = j - 1;
}

void TextLayer::ScrolledUp(int)
{
    ComputeVisible(0);
}

void TextLayer::ScrolledDown(int)
{
    ComputeVisible(firstVisible);
}

void TextLayer::Draw(HDC dc)
{
    ComputeVisible(firstVisible);
    DrawVisible(dc);
}

void TextLayer::DrawVisible(HDC dc)
{
    if (owner != nullptr)
        owner->SelectFont(0);
    if (firstVisible >= cells.count)
        return;
    // When no line fits below cell 0 (a client area lower than one line)
    // lastVisible is 0 - 1: an empty range, not the whole book.
    const int64_t last = lastVisible == 0xFFFFFFFFu ? -1 : static_cast<int64_t>(lastVisible);
    uint32_t i = firstVisible;
    // A paint limited to part of the window draws only the lines that reach
    // into it. A token never runs from one line into the next, so drawing
    // may start at any line's first cell.
    RECT area = {};
    const int kind = GetClipBox(dc, &area);
    if (kind == NULLREGION)
        return;
    const int32_t shift = OwnerShift();
    const uint32_t end = last + 1 < cells.count ? static_cast<uint32_t>(last + 1) : cells.count;
    if (kind != ERROR)
        i = SkipWhile(i, end, [shift, &area](const CharCell& c) { return c.Bottom() - shift <= area.top; });
    while (i < end) {
        const CharCell& cell = CellAt(i);
        if (kind != ERROR && cell.Top() - shift >= area.bottom)
            break;
        if (kind != ERROR && cell.Left() >= area.right + InkReach) {
            // Tokens are drawn from their first cell rightwards, so nothing
            // from here to the line's end reaches into the paint: a line of
            // one unbroken word thousands of cells long costs no more than
            // what shows of it.
            const int32_t top = cell.Top();
            i = SkipWhile(i, end, [top](const CharCell& c) { return c.Top() == top; });
            continue;
        }
        uint32_t next = i;
        DrawToken(i, next, dc);
        i = next + 1;
    }
}

bool TextLayer::IsLetter(CellChar c)
{
#ifdef UNICODE
    return std::iswalpha(static_cast<std::wint_t>(c)) != 0;
#else
    // The 8-bit build counts only the ASCII letters: bytes from 0x80 on end a
    // word and are drawn alone.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
#endif
}

namespace {

bool SameColor(const ColorRGB& a, const ColorRGB& b)
{
    return a.ToColorRef() == b.ToColorRef();
}

// Whether two neighbouring signs, drawn by one call, are each drawn as on
// their own. The text call joins a high and a low surrogate into the one
// character they encode, which a font may have where it has neither half.
bool DrawnAlike(CellChar previous, CellChar next)
{
#ifdef UNICODE
    return !(previous >= 0xD800 && previous <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF);
#else
    // The 8-bit build's cells hold bytes of one code page: no pairs.
    (void)previous;
    (void)next;
    return true;
#endif
}

} // namespace

bool TextLayer::IsSign(CellChar c)
{
    return c != ' ' && c != 0 && !IsLetter(c);
}

bool TextLayer::InkPastAdvance(CellChar c, HDC dc)
{
    // Drawn alone, each sign fills its own box with the background first
    // (the device context's mode is opaque unless someone set it otherwise),
    // which wipes out whatever ink the sign before it left there; one call
    // fills the boxes of its whole run first. A run is cut after a sign
    // whose ink reaches past its advance, so that the next call's fill wipes
    // that ink as the next sign's own call would.
    if (GetBkMode(dc) == TRANSPARENT)
        return false;
    const uint32_t index = static_cast<uint32_t>(static_cast<std::make_unsigned_t<CellChar>>(c));
    if (!overhang)
        overhang.reset(new (std::nothrow) uint8_t[OverhangSlots]());
    if (!overhang)
        return true;
    uint8_t& known = overhang[index];
    if (known == 0) {
        ABC abc = {};
#ifdef UNICODE
        const BOOL measured = GetCharABCWidthsW(dc, index, index, &abc);
#else
        const BOOL measured = GetCharABCWidthsA(dc, index, index, &abc);
#endif
        known = !measured || abc.abcC < 0 ? 2 : 1;
    }
    return known == 2;
}

uint32_t TextLayer::SignRunLength(uint32_t a, HDC dc)
{
    // Signs are each drawn at their own cell. Neighbours on one line, in one
    // colour, go out in one call that places every sign at its cell, which
    // draws the same pixels as a call per sign.
    const CharCell& first = CellAt(a);
    uint32_t k = a + 1;
    while (k < cells.count && k - a < TokenCapacity - 1) {
        const CharCell& previous = CellAt(k - 1);
        const CharCell& cell = CellAt(k);
        if (!IsSign(cell.character) || cell.Top() != first.Top() || cell.Left() != previous.Right() ||
            !SameColor(cell.Color(), first.Color()) || !DrawnAlike(previous.character, cell.character) ||
            InkPastAdvance(previous.character, dc))
            break;
        ++k;
    }
    return k - a;
}

void TextLayer::DrawToken(uint32_t a, uint32_t& next, HDC dc)
{
    next = a;
    const CharCell& first = CellAt(a);
    const CellChar c = first.character;
    uint32_t length = 0;
    bool placed = false;
    if (IsLetter(c)) {
        // A run of TokenCapacity letters is cut anyway, so the walk need not
        // go further: a word of thousands of letters costs one piece a call.
        const uint32_t limit = cells.count - a > TokenCapacity ? a + TokenCapacity : cells.count;
        // A paragraph whose line ends in a LF alone has no space cell after
        // its last word: the next paragraph's first letters follow on the
        // next line and are no part of the word.
        const int32_t top = first.Top();
        uint32_t k = a + 1;
        for (; k < limit; ++k) {
            const CharCell& cell = CellAt(k);
            if (!(IsLetter(cell.character) || cell.character == '\'') || cell.Top() != top)
                break;
        }
        length = k - a;
        next = k;
        // A blank after the word is consumed; any other sign starts the next
        // token.
        if (CellAt(k).character != ' ')
            next = k - 1;
        if (length > TokenCapacity - 1) {
            // Cut an overlong run; the rest is drawn from its own cells.
            length = TokenCapacity - 1;
            next = a + length - 1;
        }
    } else if (c == ' ' || c == 0) {
        // A gap, or a cell the layout never wrote: nothing to draw.
        return;
    } else {
        length = SignRunLength(a, dc);
        next = a + length - 1;
        placed = true;
    }

    CellChar buffer[TokenCapacity];
    INT advances[TokenCapacity];
    for (uint32_t k = 0; k < length; ++k) {
        const CharCell& cell = CellAt(a + k);
        buffer[k] = cell.character;
        advances[k] = cell.box.width;
    }
    buffer[length] = 0;

    SetTextColor(dc, static_cast<COLORREF>(first.Color().ToColorRef()));
    const int y = first.Top() - OwnerShift();
    textCalls += 1;
#ifdef UNICODE
    if (placed)
        ExtTextOutW(dc, first.Left(), y, 0, nullptr, buffer, length, advances);
    else
        TextOutW(dc, first.Left(), y, buffer, static_cast<int>(length));
#else
    if (placed)
        ExtTextOutA(dc, first.Left(), y, 0, nullptr, buffer, length, advances);
    else
        TextOutA(dc, first.Left(), y, buffer, static_cast<int>(length));
#endif
}
