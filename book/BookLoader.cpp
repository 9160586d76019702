#include "book/BookLoader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr Utf16Unit Blank = 32;
constexpr Utf16Unit CarriageReturn = 13;

// Whether the units [a, e) before a LF end in the CR of a CR LF line end.
bool EndsInCarriageReturn(const Utf16Unit* units, uint32_t a, uint32_t e)
{
    return e > a && units[e - 1] == CarriageReturn;
}

// Stands in for the book when "book.txt" cannot be opened; the two trailing
// blanks are part of it.
const Utf16Unit MissingBookText[] = u"Error - the file book.txt is not found. Please check that all necessary "
                                    u"files are in the same directory with the file Vellumark.exe.  ";

BookLoader bookLoader;

} // namespace

uint32_t ParseDecimal(const Utf16Unit* units, uint32_t length, uint32_t from, uint32_t& end)
{
    uint32_t value = 0;
    uint32_t position = from;
    while (position < length && units[position] >= u'0' && units[position] <= u'9') {
        value = value * 10u + static_cast<uint32_t>(units[position] - u'0');
        position += 1;
    }
    end = position;
    return value;
}

namespace {

// One translation record's lines, found from any point on its header line:
// the text line [textStart, textEnd) without its LF, and where the record
// after it starts.
struct RecordLines {
    uint32_t textStart;
    uint32_t textEnd;
    bool hasLineEnd; // a LF ends the text line, rather than the end of the text
    uint32_t next;
};

// The one way both passes over a translation file step past a record: the
// rest of the header line, then the text line. The first pass steps from the
// end of the paragraph number, the second from the end of the last number it
// read. Both points lie on the header line when it holds at least two numbers
// and ends in CR LF, and then both passes take the same records. Otherwise (a
// paragraph number alone, say) the second pass reads a number from the text
// line, steps one line further than the first, and from there on the two
// read different records.
RecordLines StepRecord(const Utf16Unit* units, uint32_t length, uint32_t headerPoint)
{
    RecordLines record;
    record.textStart = headerPoint;
    BookLoader::SkipLines(units, length, 1, record.textStart);
    record.textEnd = record.textStart;
    // Bounded by the text's length.
    while (record.textEnd < length && units[record.textEnd] != BookLoader::LineBreakChar())
        record.textEnd += 1;
    record.hasLineEnd = record.textEnd < length;
    record.next = record.hasLineEnd ? record.textEnd + 1 : length;
    return record;
}

} // namespace

BookLoader& BookLoader::Instance()
{
    return bookLoader;
}

uint8_t BookLoader::LoadBook()
{
    BookDocument& document = GetBookDocument();
    ParagraphList& paragraphs = document.Paragraphs();
    SyncTable& fragments = document.Fragments();

    uint8_t ok = LoadBookText(paragraphs);
    if (ok == 1) {
        LoadTranslations(paragraphs);
        BuildSyncTable(fragments);
        document.RecountTotals();
    }
    FreeText();
    return ok;
}

uint8_t BookLoader::LoadBookText(ParagraphList& paragraphs)
{
    FreeText();
    uint32_t lines = 0;
    if (!ReadUtf16File(text, "book.txt", textLength, MaxBookBytes) ||
        !LinesWithin(lines, text.get(), textLength, MaxParagraphs, MaxLineUnits)) {
        FreeText();
        const uint32_t n = static_cast<uint32_t>(sizeof MissingBookText / sizeof MissingBookText[0] - 1);
        text.reset(new (std::nothrow) Utf16Unit[n]);
        if (text != nullptr) {
            std::memcpy(text.get(), MissingBookText, n * sizeof(Utf16Unit));
            textLength = n;
        } else {
            textLength = 0;
        }
        CountLines(lines, text.get(), textLength);
    }

    if (!paragraphs.SetSize(lines))
        return 0;
    return SplitParagraphs(paragraphs, text.get(), textLength) ? 1 : 0;
}

bool BookLoader::CountLines(uint32_t& count, const Utf16Unit* units, uint32_t length)
{
    const Utf16Unit lineBreak = LineBreakChar();
    uint32_t n = 1;
    for (uint32_t j = 0; j < length; ++j) {
        if (units[j] == lineBreak)
            n += 1;
    }
    count = n;
    return true;
}

bool BookLoader::LinesWithin(uint32_t& lines, const Utf16Unit* units, uint32_t length, uint32_t maxLines,
                             uint32_t maxLineUnits)
{
    const Utf16Unit lineBreak = LineBreakChar();
    lines = 1;
    uint32_t start = 0;
    for (uint32_t j = 0; j < length; ++j) {
        if (units[j] != lineBreak)
            continue;
        if (j - start > maxLineUnits || ++lines > maxLines)
            return false;
        start = j + 1;
    }
    return length - start <= maxLineUnits;
}

bool BookLoader::SplitParagraphs(ParagraphList& paragraphs, const Utf16Unit* units, uint32_t length)
{
    const Utf16Unit lineBreak = LineBreakChar();
    uint32_t p = 0;
    uint32_t a = 0;
    uint32_t blanks = 0;

    auto close = [&](uint32_t e, bool hasEndUnit) {
        Paragraph& paragraph = paragraphs.At(p);
        const uint32_t n = e - a;
        paragraph.text.SetSize(n);
        paragraph.wordSpans.SetSize(blanks + 1);
        CopyUnits(paragraph.text, units + a, n);
        SplitWords(paragraph.wordSpans, units + a, n, hasEndUnit);
    };

    for (uint32_t j = 0; j < length; ++j) {
        const Utf16Unit u = units[j];
        if (u == Blank)
            blanks += 1;
        if (u == lineBreak) {
            // Only a CR is an end unit: a line that an editor ended with a LF
            // alone keeps its last unit in its last word, as the book's last
            // line does.
            close(j, EndsInCarriageReturn(units, a, j));
            p += 1;
            a = j + 1;
            blanks = 0;
        } else if (j == length - 1) {
            close(length, false);
        }
    }
    return true;
}

bool BookLoader::SplitWords(WordSpanArray& spans, const Utf16Unit* units, uint32_t n, bool hasEndUnit)
{
    uint32_t word = 0;
    uint32_t a = 0;
    auto store = [&](uint32_t start, uint32_t len) {
        if (word < spans.count)
            spans.At(word).Set(static_cast<int32_t>(start), static_cast<int32_t>(len));
        word += 1;
    };

    for (uint32_t j = 0; j < n; ++j) {
        if (units[j] == Blank || (hasEndUnit && j == n - 1)) {
            store(a, j - a);
            a = j + 1;
        }
    }
    if (!hasEndUnit)
        store(a, n - a);
    return true;
}

bool BookLoader::CopyUnits(WideString& target, const Utf16Unit* units, uint32_t n)
{
    const uint32_t fit = n < target.count ? n : target.count;
    if (fit > 0)
        std::memcpy(target.items, units, fit * sizeof(Utf16Unit));
    return true;
}

void BookLoader::TranslationFileName(char (&name)[32], uint32_t number)
{
    std::snprintf(name, sizeof name, "book_t%u.txt", static_cast<unsigned>(number));
}

uint8_t BookLoader::LoadTranslations(ParagraphList& paragraphs)
{
    char name[32];
    uint32_t n = 0;
    for (; n < MaxTranslationFiles; ++n) {
        TranslationFileName(name, n + 1);
        if (!FileExists(name))
            break;
    }

    paragraphs.SetTranslationCount(n);
    SizeTranslationLists(paragraphs, n);

    uint8_t result = 1;
    uint32_t recordsLeft = MaxRecordsInAllFiles;
    for (uint32_t t = 0; t < n; ++t) {
        TranslationFileName(name, t + 1);
        std::unique_ptr<Utf16Unit[]> units;
        uint32_t length = 0;
        result = ReadUtf16File(units, name, length) ? 1 : 0;
        if (result == 1) {
            // A record is two lines, so the lines bound what the pieces of
            // one file, and of all files together, can cost; a text line is
            // what a balloon wraps and draws, so its length is bounded too.
            const uint32_t records = recordsLeft < MaxRecordsPerFile ? recordsLeft : MaxRecordsPerFile;
            uint32_t lines = 0;
            if (LinesWithin(lines, units.get(), length, 2 * records + 1, MaxLineUnits)) {
                recordsLeft -= lines / 2;
                ParseTranslationFile(paragraphs, t, units.get(), length);
            } else {
                result = 0;
            }
        }
    }
    return result;
}

void BookLoader::SizeTranslationLists(ParagraphList& paragraphs, uint32_t n)
{
    for (uint32_t i = 0; i < paragraphs.count; ++i)
        paragraphs.At(i).translations.SetSize(n);
}

void BookLoader::ParseTranslationFile(ParagraphList& paragraphs, uint32_t t, const Utf16Unit* units,
                                      uint32_t length)
{
    CountPieces(paragraphs, t, units, length);
    ParsePieces(paragraphs, t, units, length);
}

void BookLoader::CountPieces(ParagraphList& paragraphs, uint32_t t, const Utf16Unit* units, uint32_t length)
{
    // The first unit of the body is never read: records start at the second.
    uint32_t p = 1;
    // The number that heads the record at p, read once: a header that does
    // not match stays where it is for every later paragraph, and reading its
    // digits again for each would cost paragraphs times digits.
    uint32_t headerAt = 0; // p is never 0, so the first header is read
    uint32_t header = 0;
    for (uint32_t i = 0; i < paragraphs.count; ++i) {
        if (p >= length)
            break;
        if (headerAt != p) {
            uint32_t end = p;
            header = ParseDecimal(units, length, p, end);
            headerAt = p;
        }
        if (header != i)
            continue;
        uint32_t next = p;
        const uint32_t n = CountRecordsForParagraph(units, length, i, p, next);
        p = next;
        if (n > 0)
            paragraphs.At(i).TranslationAt(t).SetSize(n);
    }
}

void BookLoader::ParsePieces(ParagraphList& paragraphs, uint32_t t, const Utf16Unit* units, uint32_t length)
{
    uint32_t p = 1;
    for (uint32_t i = 0; i < paragraphs.count; ++i) {
        TranslationList& list = paragraphs.At(i).TranslationAt(t);
        // Bounded by the records the first pass counted in the same text.
        for (uint32_t k = 0; k < list.count; ++k) {
            TranslationPiece& piece = list.At(k);
            uint32_t end = p;
            uint32_t paragraph = 0;
            uint32_t first = 0;
            uint32_t last = 0;
            ReadRecordHeader(units, length, p, end, paragraph, first, last);
            const RecordLines record = StepRecord(units, length, end);
            // An empty text line (a lone LF, or none at the end of the text)
            // leaves the piece empty.
            if (record.textEnd > record.textStart) {
                // The line without its CR and LF; one that runs to the end of
                // the text has neither, and one ended by a LF alone no CR.
                const bool cr = record.hasLineEnd && EndsInCarriageReturn(units, record.textStart, record.textEnd);
                const uint32_t n = record.textEnd - record.textStart - (cr ? 1 : 0);
                piece.text.SetSize(n);
                piece.span.Set(static_cast<int32_t>(first), static_cast<int32_t>(last));
                CopyUnits(piece.text, units + record.textStart, n);
            }
            p = record.next;
        }
    }
}

uint32_t BookLoader::CountRecordsForParagraph(const Utf16Unit* units, uint32_t length, uint32_t paragraph,
                                              uint32_t position, uint32_t& next)
{
    uint32_t count = 0;
    uint32_t p = position;
    while (p < length) {
        uint32_t e = p;
        if (ParseDecimal(units, length, p, e) != paragraph)
            break;
        count += 1;
        p = StepRecord(units, length, e).next;
    }
    next = p;
    return count;
}

bool BookLoader::ReadRecordHeader(const Utf16Unit* units, uint32_t length, uint32_t position, uint32_t& end,
                                  uint32_t& paragraph, uint32_t& first, uint32_t& last)
{
    uint32_t e = position;
    paragraph = ParseDecimal(units, length, position, e);
    first = ParseDecimal(units, length, e + 1, e);
    last = ParseDecimal(units, length, e + 1, e);
    end = e;
    return true;
}

void BookLoader::SkipLines(const Utf16Unit* units, uint32_t length, uint32_t n, uint32_t& position)
{
    const Utf16Unit lineBreak = LineBreakChar();
    uint32_t p = position;
    for (uint32_t i = 0; i < n; ++i) {
        while (p < length && units[p] != lineBreak)
            p += 1;
        if (p >= length) {
            p = length;
            break;
        }
        p += 1;
    }
    position = p;
}
