/*
 * Turns character ranges of paragraphs into screen rectangles over the laid-out cells, and finds
 * which of those regions a point falls in. A range's ends are unit offsets within its paragraph;
 * adding the paragraph's first cell from paragraphFirstCell gives cell indices, and the lines the
 * range spans decide between one, two or three rectangles. Fragment rows go through SetRegion,
 * which finds the line ends by walking cells one at a time, while translation pieces go through
 * SetPieceRegion, which first clips the range to its paragraph and then finds the same ends by
 * halving. Both paths end in PlaceRects, and both need the layout to have filled the cells and
 * paragraphFirstCell beforehand.
 */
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
    // For example, a paragraph whose first cell is 1000 with a span of 5 to 20 gives cells 1005 to
    // 1020.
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

// On two lines, three rectangles are used when the first line's part and the last line's part
// overlap across the page, so a middle strip can join them; with first.Left() at 300 and
// last.Right() at 120 they do not, and two separate rectangles are used.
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
    // Stops at lastCell, so a range on one line leaves s equal to lastCell, which PlaceRects uses
    // as the one rectangle's end.
    while (cells.CellAt(s).Top() <= first.Top() && s < lastCell)
        ++s;

    // Last cell of the line before the last line.
    uint32_t t = lastCell;
    if (RectCount(lines, first, last) > 1) {
        // Steps back over the cells of the last line, whose bottoms equal last's, to the cell
        // before them.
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

    // Every line of a paragraph but its last ends with the space cell after
    // its last word, and a region of more lines than one starts above its
    // paragraph's last line: s - 1 is that cell and s - 2 the line's last
    // character.
    const uint32_t e = n == 1 ? s : s - 2;
    region.At(0) = FromCorners(first.box.TopLeft(), cells.CellAt(e).box.BottomRight());
    if (n == 1)
        return;

    // t + 1 is the first cell of the last line.
    region.At(n - 1) = FromCorners(cells.CellAt(t + 1).box.TopLeft(), last.box.BottomRight());

    if (n == 3 && lines == 2) {
        // Its height is the space between the two lines, and its width is the overlap of the two
        // parts, so the region has no hole between them.
        region.At(1) = FromCorners(region.At(0).BottomLeft(), region.At(2).TopRight());
    } else if (n == 3) {
        Rect& r0 = region.At(0);
        Rect& r1 = region.At(1);
        Rect& r2 = region.At(2);
        // t is the space cell that ends the line before the last, so t - 1 is that line's last
        // character.
        r1 = FromCorners(cells.CellAt(s).box.TopLeft(), cells.CellAt(t - 1).box.BottomRight());
        const int32_t gap = r2.Top() - r1.Bottom();
        // Widens the first part to the middle block's right edge and lowers it to the block's top,
        // and raises the last part by the line gap, so the three rectangles meet.
        r0.SetCorner(r1.TopRight());
        r2.ExtendUp(gap);
    }
}

bool PieceCells(const TextLayer& cells, const BoundedArray<uint32_t>& paragraphFirstCell, const CharSpan& span,
                int32_t line, uint32_t& firstCell, uint32_t& lastCell)
{
    const uint32_t p = static_cast<uint32_t>(line);
    if (p >= paragraphFirstCell.count)
        return false;
    const uint32_t begin = paragraphFirstCell.At(p);
    // The paragraph ends where the next one begins, or at the last cell for the book's last
    // paragraph.
    uint32_t end = p + 1 < paragraphFirstCell.count ? paragraphFirstCell.At(p + 1) : cells.CellCount();
    if (end > cells.CellCount())
        end = cells.CellCount();
    if (begin >= end)
        return false;
    const uint32_t size = end - begin;
    const uint32_t first = static_cast<uint32_t>(span.firstChar);
    uint32_t last = static_cast<uint32_t>(span.lastChar);
    // For example, with a paragraph of 50 cells, a span of 60 to 70 is refused here, and a span of
    // 10 to 80 is cut to 10 to 49.
    if (first > last || first >= size)
        return false;
    if (last >= size)
        last = size - 1;
    firstCell = begin + first;
    lastCell = begin + last;
    return true;
}

void TextRegionArray::SetPieceRegion(const TextLayer& cells, const BoundedArray<uint32_t>& paragraphFirstCell,
                                     const CharSpan& span, int32_t line, int32_t index, uint32_t i)
{
    TextRegion& region = At(i);
    region.Set(line, index, span.firstChar, span.lastChar);
    uint32_t firstCell = 0;
    uint32_t lastCell = 0;
    if (!PieceCells(cells, paragraphFirstCell, span, line, firstCell, lastCell)) {
        region.SetSize(0);
        return;
    }
    // The same ends as the walks, found by halving: inside the laid-out
    // cells tops and bottoms never decrease. The top rises first at the
    // second line's first cell and again at the third's; the bottom last
    // lies below the last cell's before the last line.
    const int32_t firstTop = cells.CellAt(firstCell).Top();
    const uint32_t second =
        cells.SkipWhile(firstCell, lastCell + 1, [firstTop](const CharCell& c) { return c.Top() <= firstTop; });
    uint32_t third = second;
    if (second <= lastCell) {
        const int32_t secondTop = cells.CellAt(second).Top();
        third = cells.SkipWhile(second, lastCell + 1, [secondTop](const CharCell& c) { return c.Top() <= secondTop; });
    }
    // Counts no further than three lines, since PlaceRects treats every count of three or more the
    // same way.
    const int32_t lines = 1 + (second <= lastCell ? 1 : 0) + (third <= lastCell ? 1 : 0);
    // When the range lies on one line, second is lastCell + 1; clamping it gives the s that the
    // walk in BuildRects would find.
    const uint32_t s = second < lastCell ? second : lastCell;
    const int32_t lastBottom = cells.CellAt(lastCell).Bottom();
    const uint32_t below =
        cells.SkipWhile(firstCell, lastCell, [lastBottom](const CharCell& c) { return c.Bottom() < lastBottom; });
    // below is the first cell of the last line, so t is the cell just before that line, or
    // firstCell when the range lies on one line.
    const uint32_t t = below > firstCell ? below - 1 : firstCell;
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
        // For rows of paragraphs 3, 3, 4, 3, index runs 0, 1, 0, 0, because a paragraph that comes
        // back after another starts again from 0.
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
    uint32_t i = 0;
    for (uint32_t j = 0; j < paragraphs.count; ++j) {
        const TranslationList& pieces = paragraphs.At(j).TranslationAt(0);
        for (uint32_t k = 0; k < pieces.count; ++k) {
            // i keeps counting across paragraphs, so it stays below the size set above, which sums
            // the same piece counts.
            regions.SetPieceRegion(cells, paragraphFirstCell, pieces.At(k).span,
                                   static_cast<int32_t>(j), static_cast<int32_t>(k), i);
            ++i;
        }
    }
}
