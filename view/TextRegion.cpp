#include "view/TextRegion.h"

#include "view/TextLayer.h"

bool TextRegion::HitTest(const Point& p) const
{
    for (uint32_t r = 0; r < count; ++r) {
        if (items[r].Contains(p))
            return true;
    }
    return false;
}

bool TextRegionArray::HitTest(const Point& p, uint32_t& index) const
{
    const uint32_t n = count;
    for (index = 0; index < n; ++index) {
        if (items[index].HitTest(p))
            return true;
    }
    return false;
}

void TextRegionArray::SetRegion(const TextLayer& cells, const BoundedArray<uint32_t>& paragraphFirstCell,
                                const CharSpan& span, int32_t line, int32_t index, uint32_t i)
{
    At(i).Set(line, index, span.firstChar, span.lastChar);
    const uint32_t base = paragraphFirstCell.At(static_cast<uint32_t>(line));
    const uint32_t firstCell = base + static_cast<uint32_t>(span.firstChar);
    const uint32_t lastCell = base + static_cast<uint32_t>(span.lastChar);
    const int32_t lines = cells.CountLinesBetween(firstCell, lastCell);
    BuildRects(lines, i, cells, firstCell, lastCell);
}

namespace {

Rect FromCorners(const Point& a, const Point& b)
{
    Rect r;
    r.SetOrigin(a.x, a.y);
    r.SetCorner(b);
    return r;
}

uint32_t RectCount(int32_t lines, const CharCell& first, const CharCell& last)
{
    if (lines >= 3)
        return 3;
    if (lines == 2)
        return first.Left() <= last.Right() ? 3 : 2;
    return 1;
}

} // namespace

void TextRegionArray::BuildRects(int32_t lines, uint32_t i, const TextLayer& cells, uint32_t firstCell,
                                 uint32_t lastCell)
{
    const CharCell& first = cells.CellAt(firstCell);
    const CharCell& last = cells.CellAt(lastCell);

    // First cell of the second line (the last cell when all is on one line).
    uint32_t s = firstCell;
    while (cells.CellAt(s).Top() <= first.Top() && s < lastCell)
        ++s;

    // Last cell of the line before the last line.
    uint32_t t = lastCell;
    if (RectCount(lines, first, last) > 1) {
        while (cells.CellAt(t).Bottom() >= last.Bottom() && t > firstCell)
            --t;
    }
    PlaceRects(lines, i, cells, firstCell, lastCell, s, t);
}

void TextRegionArray::PlaceRects(int32_t lines, uint32_t i, const TextLayer& cells, uint32_t firstCell,
                                 uint32_t lastCell, uint32_t s, uint32_t t)
{
    const CharCell& first = cells.CellAt(firstCell);
    const CharCell& last = cells.CellAt(lastCell);
    const uint32_t n = RectCount(lines, first, last);

    TextRegion& region = At(i);
    region.SetSize(n);

    // Every line ends with the space cell after its last word: s - 1 is that
    // cell and s - 2 the line's last character.
    const uint32_t e = n == 1 ? s : s - 2;
    region.At(0) = FromCorners(first.box.TopLeft(), cells.CellAt(e).box.BottomRight());
    if (n == 1)
        return;

    region.At(n - 1) = FromCorners(cells.CellAt(t + 1).box.TopLeft(), last.box.BottomRight());

    if (n == 3 && lines == 2) {
        region.At(1) = FromCorners(region.At(0).BottomLeft(), region.At(2).TopRight());
    } else if (n == 3) {
        Rect& r0 = region.At(0);
        Rect& r1 = region.At(1);
        Rect& r2 = region.At(2);
        r1 = FromCorners(cells.CellAt(s).box.TopLeft(), cells.CellAt(t - 1).box.BottomRight());
        const int32_t gap = r2.Top() - r1.Bottom();
        r0.SetCorner(r1.TopRight());
        r2.ExtendUp(gap);
    }
}

bool CellLineIndex::Build(const TextLayer& cells)
{
    const uint32_t n = cells.CellCount();
    if (!nextLower.SetSize(n) || !previousHigher.SetSize(n)) {
        nextLower.SetSize(0);
        return false;
    }
    // The cells between i and its answer are no lower than i, so a walk from
    // i + 1 may skip from each cell straight to that cell's own answer; every
    // cell is skipped over at most once in all, as with a stack.
    for (uint32_t i = n; i-- > 0;) {
        const int32_t top = cells.CellAt(i).Top();
        uint32_t j = i + 1;
        while (j < n && cells.CellAt(j).Top() <= top)
            j = nextLower.At(j);
        nextLower.At(i) = j;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t bottom = cells.CellAt(i).Bottom();
        uint32_t j = i; // the candidate is cell j - 1
        while (j > 0 && cells.CellAt(j - 1).Bottom() >= bottom)
            j = previousHigher.At(j - 1);
        previousHigher.At(i) = j;
    }
    return true;
}

bool PieceCells(const TextLayer& cells, const BoundedArray<uint32_t>& paragraphFirstCell, const CharSpan& span,
                int32_t line, uint32_t& firstCell, uint32_t& lastCell)
{
    const uint32_t p = static_cast<uint32_t>(line);
    if (p >= paragraphFirstCell.count)
        return false;
    const uint32_t begin = paragraphFirstCell.At(p);
    uint32_t end = p + 1 < paragraphFirstCell.count ? paragraphFirstCell.At(p + 1) : cells.CellCount();
    if (end > cells.CellCount())
        end = cells.CellCount();
    if (begin >= end)
        return false;
    const uint32_t size = end - begin;
    const uint32_t first = static_cast<uint32_t>(span.firstChar);
    uint32_t last = static_cast<uint32_t>(span.lastChar);
    if (first > last || first >= size)
        return false;
    if (last >= size)
        last = size - 1;
    firstCell = begin + first;
    lastCell = begin + last;
    return true;
}

void TextRegionArray::SetPieceRegion(const TextLayer& cells, const CellLineIndex& lineIndex,
                                     const BoundedArray<uint32_t>& paragraphFirstCell, const CharSpan& span,
                                     int32_t line, int32_t index, uint32_t i)
{
    TextRegion& region = At(i);
    region.Set(line, index, span.firstChar, span.lastChar);
    uint32_t firstCell = 0;
    uint32_t lastCell = 0;
    if (!PieceCells(cells, paragraphFirstCell, span, line, firstCell, lastCell)) {
        region.SetSize(0);
        return;
    }
    if (!lineIndex.Built()) {
        // Without the index the walks cost the range's length, which the
        // paragraph bounds.
        BuildRects(cells.CountLinesBetween(firstCell, lastCell), i, cells, firstCell, lastCell);
        return;
    }
    // The same ends as the walks: the top rises first at the second line's
    // first cell and again at the third's; the bottom last drops below the
    // last cell's before the last line.
    const uint32_t second = lineIndex.NextLower(firstCell);
    const uint32_t third = second <= lastCell ? lineIndex.NextLower(second) : second;
    const int32_t lines = 1 + (second <= lastCell ? 1 : 0) + (third <= lastCell ? 1 : 0);
    const uint32_t s = second < lastCell ? second : lastCell;
    const uint32_t before = lineIndex.PreviousHigherEnd(lastCell);
    const uint32_t t = before > firstCell ? before - 1 : firstCell;
    PlaceRects(lines, i, cells, firstCell, lastCell, s, t);
}

void BuildFragmentRegions(TextRegionArray& regions, const SyncTable& fragments, const TextLayer& cells,
                          const BoundedArray<uint32_t>& paragraphFirstCell)
{
    regions.SetSize(fragments.count);
    int32_t k = 0;
    int32_t previousParagraph = 0;
    for (uint32_t j = 0; j < fragments.count; ++j) {
        const SyncFragment& row = fragments.At(j);
        const int32_t p = row.ParagraphIndex();
        k = (j == 0 || p != previousParagraph) ? 0 : k + 1;
        previousParagraph = p;
        CharSpan span;
        span.Set(row.FirstChar(), row.LastChar());
        regions.SetRegion(cells, paragraphFirstCell, span, p, k, j);
    }
}

uint32_t CountTranslationPieces(const ParagraphList& paragraphs)
{
    uint32_t total = 0;
    for (uint32_t j = 0; j < paragraphs.count; ++j)
        total += paragraphs.At(j).TranslationAt(0).count;
    return total;
}

void BuildTranslationRegions(TextRegionArray& regions, const ParagraphList& paragraphs, const TextLayer& cells,
                             const BoundedArray<uint32_t>& paragraphFirstCell)
{
    regions.SetSize(CountTranslationPieces(paragraphs));
    CellLineIndex lineIndex;
    lineIndex.Build(cells);
    uint32_t i = 0;
    for (uint32_t j = 0; j < paragraphs.count; ++j) {
        const TranslationList& pieces = paragraphs.At(j).TranslationAt(0);
        for (uint32_t k = 0; k < pieces.count; ++k) {
            regions.SetPieceRegion(cells, lineIndex, paragraphFirstCell, pieces.At(k).span,
                                   static_cast<int32_t>(j), static_cast<int32_t>(k), i);
            ++i;
        }
    }
}
