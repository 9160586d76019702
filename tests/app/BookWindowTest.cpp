// The book window inside the test process: the program's own application
// object starts on a book written here, and the tests read the layout, the
// menus, the scroll bar and the translation state directly.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AppDriver.h"
#include "app/Application.h"
#include "app/BookWindow.h"
#include "app/Dialogs.h"
#include "app/Edition.h"
#include "app/ResourceIds.h"
#include "view/TextLayout.h"

namespace {

// These paragraph indexes are overwritten in SetUpTestSuite with cases the layout must handle at
// its edges.
constexpr uint32_t LongWordParagraph = 5;
constexpr uint32_t OneWordParagraph = 6;
constexpr uint32_t EmptyParagraph = 7;
constexpr uint32_t DoubleBlankParagraph = 8;

// Four translation files; paragraph 2 has two pieces, the second one empty
// in the Spanish file.
void WriteTranslations(const TempFolder& folder)
{
    // The rows are [file][piece], and the files are numbered from 1. The third file's second piece
    // is empty.
    const char16_t* const languages[4][2] = {{u"\x0420\x0443\x0441\x0441\x043A\x0438\x0439 \x0442\x0435\x043A\x0441\x0442", u"\x0432\x0442\x043E\x0440\x043E\x0439"},
                                             {u"texte fran\x00E7" u"ais", u"second"},
                                             {u"texto espa\x00F1ol", u""},
                                             {u"\x05D8\x05E7\x05E1\x05D8 \x05E2\x05D1\x05E8\x05D9", u"\x05E9\x05E0\x05D9"}};
    for (int t = 0; t < 4; t++) {
        // The four files differ only in their text; the header lines before each piece are the
        // same in all of them.
        std::u16string text = u"02 0 9\r\n" + std::u16string(languages[t][0]) + u"\r\n2 20 30\r\n" +
                              std::u16string(languages[t][1]) + u"\r\n";
        WriteUtf16File(folder.File(L"book_t" + std::to_wstring(t + 1) + L".txt"), text);
    }
}

class BookWindowTest : public ::testing::Test {
protected:
    // The suite sets up once and every test shares one window and layout. Tests that move the
    // shift or switch translations therefore move them back before they end.
    static void SetUpTestSuite()
    {
        folder = new TempFolder();
        // Seed 11 makes the book identical on every run; a few paragraphs are then replaced by
        // edge cases.
        paragraphs = FillerParagraphs(900, 11);
        paragraphs[0] = u"Harrowdene";
        paragraphs[LongWordParagraph] = u"before " + std::u16string(400, u'm') + u" after and more words";
        paragraphs[OneWordParagraph] = u"Alone";
        paragraphs[EmptyParagraph] = u"";
        paragraphs[DoubleBlankParagraph] = u"two  blanks here";
        // After the CR LF paragraphs comes a tail that ends its lines in other ways: a lone LF, an
        // empty line, a trailing blank, CR CR LF, and finally no line end at all.
        WriteUtf16File(folder->File(L"book.txt"), JoinParagraphs(paragraphs) + u"LF alone\n\nblank last \nCR CR\r\r\nend");
        WriteTranslations(*folder);
        // Old settings are removed so that no shift saved by an earlier run carries over.
        DeleteSettings();
        // Start runs with the folder as the working directory, where the book and the translation
        // files were just written.
        folder->MakeCurrent();
        GetApplication()->Start(GetModuleHandleW(nullptr), SW_SHOW);
        Pump();
    }

    static void TearDownTestSuite()
    {
        delete folder;
    }

    // Unlike a plain dispatch loop, this pump translates messages, so key presses also produce
    // their character messages.
    static void Pump()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    static BookWindow& Window() { return *GetApplication()->window; }

    static TempFolder* folder;
    static std::vector<std::u16string> paragraphs;
};

TempFolder* BookWindowTest::folder = nullptr;
std::vector<std::u16string> BookWindowTest::paragraphs;

TEST_F(BookWindowTest, LayersArePaintedPicturesFirstBalloonsLast)
{
    BookWindow& w = Window();
    // The layers are painted in index order, so pictures lie under the text and balloons over
    // everything else.
    ASSERT_EQ(w.LayerCount(), 6u);
    EXPECT_EQ(w.LayerAt(0), &w.illustrationLayer);
    EXPECT_EQ(w.LayerAt(1), &w.textLayer);
    EXPECT_EQ(w.LayerAt(2), &w.mapLayer);
    EXPECT_EQ(w.LayerAt(3), &w.highlightLayer);
    EXPECT_EQ(w.LayerAt(4), &w.polylineLayer);
    EXPECT_EQ(w.LayerAt(5), &w.balloonLayer);
}

TEST_F(BookWindowTest, MenuBarHoldsItsItemsInOrder)
{
    HMENU bar = GetMenu(Window().Hwnd());
    ASSERT_NE(bar, nullptr);
    auto text = [](HMENU menu, UINT position) {
        wchar_t buffer[128] = {};
        GetMenuStringW(menu, position, buffer, 128, MF_BYPOSITION);
        return std::wstring(buffer);
    };
    const std::vector<std::wstring> popups = {L"File", L"Go to...", L"Translations", L"Dictionaries", L"Help"};
    ASSERT_EQ(GetMenuItemCount(bar), 5);
    for (UINT i = 0; i < 5; i++) {
        EXPECT_EQ(text(bar, i), popups[i]);
    }
    // Only a sample of items is checked by text and id; the counts below cover the rest. Chapters
    // use ids from 7000 and translations ids from 8000, and all translations start checked.
    const struct {
        UINT popup;
        UINT position;
        const wchar_t* text;
        UINT id;
        bool checked;
    } items[] = {
        {0, 0, L"Exit", 2000, false},          {1, 0, L"Chapter 1", 7000, false},
        {1, 1, L"Chapter 2", 7001, false},     {1, 8, L"Chapter 9", 7008, false},
        {2, 0, L"Russian", 8000, true},        {2, 1, L"French", 8001, true},
        {2, 2, L"Spanish", 8002, true},        {2, 3, L"Hebrew", 8003, true},
        {3, 0, L"Wordhoard", 4100, false},     {4, 0, L"How to Use...", 3000, false},
        {4, 1, L"About...", 4000, false},      {4, 2, L"About the audio book", 4001, false},
    };
    // These are the item counts of each popup, in the bar's order: File, Go to..., Translations,
    // Dictionaries, Help.
    const int counts[] = {1, 9, 4, 1, 3};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(GetMenuItemCount(GetSubMenu(bar, i)), counts[i]);
    }
    for (const auto& item : items) {
        HMENU popup = GetSubMenu(bar, static_cast<int>(item.popup));
        EXPECT_EQ(text(popup, item.position), item.text);
        EXPECT_EQ(GetMenuItemID(popup, static_cast<int>(item.position)), item.id);
        EXPECT_EQ((GetMenuState(popup, item.position, MF_BYPOSITION) & MF_CHECKED) != 0, item.checked) << item.id;
    }
}

TEST_F(BookWindowTest, TranslationItemsSwitchTranslationsButNeverTheFirst)
{
    BookWindow& w = Window();
    ParagraphList& list = GetBookDocument().Paragraphs();
    ASSERT_EQ(list.TranslationCount(), 4u);
    const struct {
        UINT id;
        bool checked;
    } steps[] = {{8000, true}, {8001, false}, {8001, true}, {8003, false}, {8000, true}, {8003, true}};
    for (const auto& step : steps) {
        SendMessageW(w.Hwnd(), WM_COMMAND, step.id, 0);
        const UINT state = GetMenuState(w.TranslationsMenu(), step.id, MF_BYCOMMAND);
        EXPECT_EQ((state & MF_CHECKED) != 0, step.checked) << step.id;
        // The translation index is the command id minus 8000.
        EXPECT_EQ(list.IsTranslationEnabled(step.id - 8000), step.checked ? 1 : 0) << step.id;
    }
}

// Walks the cells line by line and checks what the layout promises of them.
TEST_F(BookWindowTest, LayoutJustifiesIndentsAndSpacesTheLines)
{
    BookWindow& w = Window();
    TextLayer& cells = w.Cells();
    // The pitch is the distance between the tops of successive lines.
    const int32_t pitch = LinePitch(w.lineHeight);
    const int32_t indent = w.margin + FirstLineIndentGaps * w.wordGap;
    ASSERT_EQ(w.margin, w.screenWidth / 16);
    ASSERT_EQ(w.textWidth, w.screenWidth - 2 * w.margin);
    ASSERT_EQ(cells.CellAt(0).Top(), 2 * w.lineHeight);

    // A picture placed after a paragraph adds its advance to the space before the next paragraph.
    std::map<uint32_t, int32_t> pictureAdvance;
    for (const IllustrationPlacement& place : IllustrationTable)
        pictureAdvance[place.paragraph] = place.advance;

    int justifiedLines = 0;
    int32_t previousLastTop = 0;
    // Every filler paragraph but the last is walked, each one checked against where the next one
    // starts.
    for (uint32_t p = 0; p + 1 < paragraphs.size(); p++) {
        const std::u16string& text = paragraphs[p];
        const uint32_t first = w.ParagraphFirstCell(p);
        const uint32_t length = static_cast<uint32_t>(text.size()) + 1; // with the CR
        // Cells are contiguous: if "Alone" starts at cell n, the next paragraph starts at n + 6.
        ASSERT_EQ(w.ParagraphFirstCell(p + 1), first + length) << p;

        // Every unit has its cell; blanks and the end unit are space cells.
        for (uint32_t c = 0; c < text.size(); c++) {
            const CharCell& cell = cells.CellAt(first + c);
            // Only low bytes are compared, on both sides of the check.
            ASSERT_EQ(static_cast<char16_t>(cell.character & 0xFF), text[c] & 0xFF) << p << ":" << c;
            ASSERT_EQ(cell.wordFlag, text[c] == u' ' ? 0 : 1) << p << ":" << c;
        }
        // The CR cell that closes the paragraph is a space cell.
        EXPECT_EQ(cells.CellAt(first + length - 1).wordFlag, 0);

        // The first line starts indented, one pitch (plus a picture's room)
        // below the paragraph before.
        EXPECT_EQ(cells.CellAt(first).Left(), indent) << p;
        if (p > 0) {
            const int32_t extra = pictureAdvance.count(p - 1) ? pictureAdvance[p - 1] : 0;
            EXPECT_EQ(cells.CellAt(first).Top(), previousLastTop + pitch + extra) << p;
        }

        // Lines of the paragraph, each as its run of cells.
        std::vector<std::pair<uint32_t, uint32_t>> lines;
        // A change of Top starts a new line, and each new line must lie exactly one pitch below
        // the one before. Lines are kept as pairs of first and last cell.
        for (uint32_t c = first; c < first + length; c++) {
            if (lines.empty() || cells.CellAt(c).Top() != cells.CellAt(lines.back().first).Top()) {
                if (!lines.empty()) {
                    ASSERT_EQ(cells.CellAt(c).Top(), cells.CellAt(lines.back().first).Top() + pitch) << p;
                }
                lines.push_back({c, c});
            }
            lines.back().second = c;
        }
        // This is kept for the next paragraph's spacing check.
        previousLastTop = cells.CellAt(lines.back().first).Top();

        // The paragraph's last line is left out here; it is checked below for unstretched gaps.
        for (size_t l = 0; l + 1 < lines.size(); l++) {
            // Later lines start at the margin.
            if (l > 0) {
                EXPECT_EQ(cells.CellAt(lines[l].first).Left(), w.margin) << p;
            }
            // The line's last cell is the space after its last word.
            const uint32_t lastChar = lines[l].second - 1;
            std::vector<int32_t> gaps;
            // A gap runs from a space cell's left edge to the next cell's left edge, so it is the
            // space's width after justification.
            for (uint32_t c = lines[l].first; c < lines[l].second; c++) {
                if (cells.CellAt(c).wordFlag == 0) {
                    gaps.push_back(cells.CellAt(c + 1).Left() - cells.CellAt(c).Left());
                }
            }
            // A line holding the word that is wider than the column runs past it and cannot be
            // justified.
            if (p == LongWordParagraph && cells.CellAt(lastChar).Right() > w.textWidth)
                continue;
            // A line of one word has no inner gap to stretch.
            if (gaps.empty())
                continue;
            justifiedLines++;
            // A justified line ends exactly at textWidth. Each gap must equal the one before it or
            // be one pixel smaller, so 7 spare pixels spread over 3 gaps as 3, 2, 2 pass.
            EXPECT_EQ(cells.CellAt(lastChar).Right(), w.textWidth) << p << " line " << l;
            for (size_t g = 1; g < gaps.size(); g++) {
                EXPECT_TRUE(gaps[g] == gaps[g - 1] || gaps[g] == gaps[g - 1] - 1) << p << " line " << l;
            }
        }
        // The last line keeps the normal gap.
        for (uint32_t c = lines.back().first; c < lines.back().second; c++) {
            if (cells.CellAt(c).wordFlag == 0) {
                // The box width of a space cell is its gap, here the unstretched word gap.
                EXPECT_EQ(cells.CellAt(c).box.width, w.wordGap) << p;
            }
        }
    }
    // This keeps the test from passing on a loop that skipped every line.
    EXPECT_GT(justifiedLines, 500);
}

TEST_F(BookWindowTest, EdgeParagraphsMakeProgress)
{
    BookWindow& w = Window();
    TextLayer& cells = w.Cells();
    const int32_t pitch = LinePitch(w.lineHeight);

    // The word wider than the column stands alone on its own line, starting
    // at the margin, and the words after it follow on the next line.
    const uint32_t p = w.ParagraphFirstCell(LongWordParagraph);
    // "before " is 7 units long, so the long word fills cells p + 7 to p + 406, p + 407 is the
    // blank after it, and "after" starts at p + 408.
    const CharCell& longStart = cells.CellAt(p + 7);
    EXPECT_EQ(longStart.Left(), w.margin);
    // The long word starts one pitch down, leaving "before" alone on the paragraph's first line.
    EXPECT_EQ(longStart.Top(), cells.CellAt(p).Top() + pitch);
    EXPECT_GT(cells.CellAt(p + 7 + 399).Right(), w.textWidth);
    EXPECT_EQ(cells.CellAt(p + 7 + 401).Top(), longStart.Top() + pitch);

    // One word: indented, its space cell the normal gap, one pitch.
    const uint32_t one = w.ParagraphFirstCell(OneWordParagraph);
    // "Alone" fills cells one to one + 4, so one + 5 is its CR cell.
    EXPECT_EQ(cells.CellAt(one + 5).box.width, w.wordGap);
    EXPECT_EQ(cells.CellAt(w.ParagraphFirstCell(EmptyParagraph)).Top(), cells.CellAt(one).Top() + pitch);
    // An empty line takes one cell and one pitch.
    EXPECT_EQ(w.ParagraphFirstCell(DoubleBlankParagraph), w.ParagraphFirstCell(EmptyParagraph) + 1);
    EXPECT_EQ(cells.CellAt(w.ParagraphFirstCell(DoubleBlankParagraph)).Top(),
              cells.CellAt(w.ParagraphFirstCell(EmptyParagraph)).Top() + pitch);
    // Two blanks leave two gaps.
    const uint32_t two = w.ParagraphFirstCell(DoubleBlankParagraph);
    // "two" fills cells 0 to 2, so cells 3 and 4 are the two blanks and cell 5 starts "blanks".
    EXPECT_EQ(cells.CellAt(two + 3).wordFlag, 0);
    EXPECT_EQ(cells.CellAt(two + 4).wordFlag, 0);
    EXPECT_EQ(cells.CellAt(two + 5).Left(), cells.CellAt(two + 3).Left() + 2 * w.wordGap);
    // The book's last lines end in each other way: each unit keeps its cell
    // inside the array, and the word a LF alone ends is drawn by itself.
    const uint32_t tail = w.ParagraphFirstCell(static_cast<uint32_t>(paragraphs.size()));
    std::u16string shown;
    for (uint32_t i = tail; i < cells.CellCount(); i++)
        shown += static_cast<char16_t>(cells.CellAt(i).character & 0xFF);
    EXPECT_TRUE(shown == u"LF alone" u"blank last " u"CR CR\r " u"end");
    EXPECT_EQ(w.ParagraphFirstCell(static_cast<uint32_t>(paragraphs.size()) + 4), tail + 26);
    EXPECT_EQ(cells.cells.defaultItem.character, 0);
    uint32_t next = 0;
    cells.DrawToken(tail + 3, next, w.Hdc());
    EXPECT_EQ(next, tail + 7);
}

TEST_F(BookWindowTest, ChapterCommandsBringEachChapterToTheTop)
{
    BookWindow& w = Window();
    // The book must be long enough for every chapter start to be a real cell.
    ASSERT_GT(GetBookDocument().TotalCharacters(), ChapterStartChars[ChapterCount - 1]);
    // The second round starts from wherever the first one left the view, so jumps in both
    // directions are covered.
    for (int round = 0; round < 2; round++) {
        for (uint32_t i = 0; i < ChapterCount; i++) {
            // The settings are deleted before each command so ReadSavedShift sees only what that
            // command saved.
            DeleteSettings();
            SendMessageW(w.Hwnd(), WM_COMMAND, 7000 + i, 0);
            // Chapter 1 goes to shift 0. Every other chapter goes to the top of its first cell,
            // clamped to MaxShift near the end of the book.
            const int32_t top = i == 0 ? 0 : w.Cells().CellAt(ChapterStartChars[i]).Top();
            const int32_t expected = top < w.MaxShift() ? top : w.MaxShift();
            EXPECT_EQ(w.Shift(), expected) << "chapter " << i + 1;
            EXPECT_EQ(ReadSavedShift(), expected) << "chapter " << i + 1;
        }
    }
    // The chapter already at the top moves nothing and still saves.
    DeleteSettings();
    SendMessageW(w.Hwnd(), WM_COMMAND, 7008, 0);
    EXPECT_EQ(ReadSavedShift(), w.Shift());
    // Past the ninth chapter nothing happens.
    DeleteSettings();
    const int32_t before = w.Shift();
    SendMessageW(w.Hwnd(), WM_COMMAND, 7009, 0);
    SendMessageW(w.Hwnd(), WM_COMMAND, 7999, 0);
    EXPECT_EQ(w.Shift(), before);
    // -1 means nothing was saved after the file was deleted.
    EXPECT_EQ(ReadSavedShift(), -1);
    // The view goes back to the top for the tests that follow.
    SendMessageW(w.Hwnd(), WM_COMMAND, 7000, 0);
    EXPECT_EQ(w.Shift(), 0);
}

TEST_F(BookWindowTest, ScrollBarRangeIsTheClientHeight)
{
    BookWindow& w = Window();
    RECT client = {};
    GetClientRect(w.Hwnd(), &client);
    const int32_t h = client.bottom;
    const int32_t d = w.DocumentHeight();
    ASSERT_GT(d, h);
    EXPECT_EQ(d, w.MaxShift());
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(w.Hwnd(), SB_VERT, &info));
    EXPECT_EQ(info.nMin, 0);
    // The range runs to the client height, not to the document height.
    EXPECT_EQ(info.nMax, h);
    // nPage is h divided by how many client heights the document spans, in whole numbers. For h =
    // 1000 and d = 35000 that is 1000 / 35 = 28.
    EXPECT_EQ(static_cast<int32_t>(info.nPage), h / (d / h));
    // The h + 1 positions from 0 to h must cover d. With those numbers each unit is 35000 / 1001 +
    // 1 = 35 pixels, and 1001 * 35 = 35035 is at least 35000.
    EXPECT_EQ(w.PixelsPerScrollUnit(), d / (h + 1) + 1);

    SendMessageW(w.Hwnd(), WM_COMMAND, 7000, 0);
    SendMessageW(w.Hwnd(), WM_KEYDOWN, VK_NEXT, 0);
    ASSERT_TRUE(GetScrollInfo(w.Hwnd(), SB_VERT, &info));
    // The expected position assumes that Page Down from shift 0 leaves the shift at 300 pixels,
    // shown in whole scroll units.
    EXPECT_EQ(info.nPos, 300 / w.PixelsPerScrollUnit());
    // Page Up brings the view back to the top for the later tests.
    SendMessageW(w.Hwnd(), WM_KEYDOWN, VK_PRIOR, 0);
}

TEST_F(BookWindowTest, MousePointIsInDocumentPixels)
{
    BookWindow& w = Window();
    SendMessageW(w.Hwnd(), WM_COMMAND, 7000, 0);
    w.ScrollDown(500, 1);
    SendMessageW(w.Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    EXPECT_EQ(w.MousePoint().x, 10);
    // MousePoint adds the shift to the client y, so 20 + 500 gives 520; x is unchanged.
    EXPECT_EQ(w.MousePoint().y, 520);
    // This puts back the shift for the later tests.
    w.ScrollUp(500, 1);
}

TEST_F(BookWindowTest, ConvertCharPicksTheCodePage)
{
    const struct {
        char16_t unit;
        int charset;
        unsigned char narrow;
    } rows[] = {
        {u'A', 0, 'A'},       {0x00E9, 0, 0xE9},   {0x0401, 204, 0xA8}, {0x0451, 204, 0xB8},
        {0x0410, 204, 0xC0}, {0x0400, 0, '?'},    {0x0454, 0, '?'},    {0x20AC, 0, 0x80},
    };
    for (const auto& row : rows) {
        DisplayChar out = 0;
        const int charset = WindowBase::ConvertChar(row.unit, out);
#ifdef UNICODE
        // A wide build passes every unit through unchanged, in charset 0.
        EXPECT_EQ(charset, 0);
        EXPECT_EQ(out, static_cast<wchar_t>(row.unit));
#else
        EXPECT_EQ(charset, row.charset) << std::hex << row.unit;
        EXPECT_EQ(static_cast<unsigned char>(out), row.narrow) << std::hex << row.unit;
#endif
    }

    WideString text;
    AssignString(text, u"\x041C\x0438\x0440 ok");
    text.count -= 1; // without its terminator, as a piece's text
    std::unique_ptr<DisplayChar[]> copy;
    // CopyText copies the six counted units and ends the copy with a 0, so copy[6] is that
    // terminator.
    const int charset = Window().CopyText(text, copy);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy[6], 0);
#ifdef UNICODE
    EXPECT_EQ(charset, 0);
#else
    // A narrow copy reports charset 204 even though the text also holds ASCII.
    EXPECT_EQ(charset, 204);
#endif
}

} // namespace

// The picture controls of the Help and purchase dialogs load their bitmaps
// from the templates; a dialog that leaves them behind costs a copy of the
// picture each time it opens.
TEST(DialogPictureTest, DestroyedDialogsLeaveNoBitmapBehind)
{
    const struct {
        int resource;
        DLGPROC procedure;
    } dialogs[] = {{IDD_HELP, AboutDialogProc}, {IDD_PURCHASE, PurchaseDialogProc}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.resource);
        // Each of the three rounds makes a new dialog from the template.
        for (int round = 0; round < 3; round++) {
            HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(d.resource), nullptr,
                                             d.procedure, 0);
            ASSERT_NE(dialog, nullptr);
            // The first Static child that holds a bitmap is taken as the picture.
            HGDIOBJ picture = nullptr;
            for (HWND c = FindWindowExW(dialog, nullptr, L"Static", nullptr); c != nullptr && picture == nullptr;
                 c = FindWindowExW(dialog, c, L"Static", nullptr))
                picture = reinterpret_cast<HGDIOBJ>(SendMessageW(c, STM_GETIMAGE, IMAGE_BITMAP, 0));
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(GetObjectType(picture), static_cast<DWORD>(OBJ_BITMAP));
            DestroyWindow(dialog);
            // GetObjectType gives 0 for a handle that is no longer valid, so a bitmap deleted
            // along with its dialog reads 0.
            EXPECT_EQ(GetObjectType(picture), 0u) << "the bitmap outlived its dialog";
        }
    }
}

// A browser registered unquoted from a folder with a blank in its name; from
// the second command on, a file named like the folder's first word competes.
TEST(BrowserPathTest, UnquotedCommandNamesTheLongestExistingFile)
{
    TempFolder folder;
    CreateDirectoryW(folder.File(L"Program Files").c_str(), nullptr);
    const std::wstring browser = folder.File(L"Program Files\\browser.exe");
    WriteBytes(browser, "MZ");
    // The command comes first alone, then with arguments after the path, then alone again after
    // the competing file has been made.
    for (const std::wstring& command : {browser, browser + L" -url %1", browser}) {
        wchar_t path[1000] = {};
        // The command's length in units is passed along with its text.
        ASSERT_TRUE(ProgramPathOfCommand(command.c_str(), command.size(), path, 1000));
        EXPECT_EQ(std::wstring(path), browser) << command;
        // From the second command on, "Program" exists as a shorter prefix of the path that also
        // names a file, yet the full browser path is still expected.
        WriteBytes(folder.File(L"Program"), "MZ");
    }
}
