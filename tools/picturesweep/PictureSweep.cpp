// Sweeps the system's bitmap loader with damaged pictures.
//   picture_sweep write DIR                 writes the grid's pictures, the
//       offset sweep and 1000 random mutations into DIR, and DIR\grid.list:
//       name, damaged (1, 0 or ? when not known: the offset sweep and the
//       mutations), check passes (1 or 0), the loader may read a literal
//       run of 255 8-bit pixels on as codes (1 or 0)
//   picture_sweep load LIST FIRST END       loads pictures FIRST to END - 1
//       of LIST as the program would without its check, and draws each
//   picture_sweep checked LIST FIRST END    the same through the program's
//       own path
//   picture_sweep beside LIST FIRST END     each damaged picture (or one not
//       known to be whole) written beside this program under a name that a
//       good picture has in the current directory, and loaded by that name
//       through the program's own path
//   picture_sweep cost-write DIR            writes the pictures of the cost
//       sweep into DIR, and DIR\cost.list: name, file bytes, the check's
//       verdict
//   picture_sweep cost LIST INDEX unchecked|checked   loads picture INDEX of
//       LIST once, straight through the system loader or through the
//       program's own path, and prints "INDEX NAME MS KEPT PEAK RESULT W H
//       DIGEST": the milliseconds the load took, the megabytes of memory
//       committed after it with the bitmap kept, the most committed during it
//       (one picture to a process, so that the peak is this picture's), and
//       a digest of the bitmap's pixels
//   picture_sweep rle4-copy IN OUT          writes OUT, a 4-bit run-length
//       copy of IN, an 8-bit run-length picture of at most 16 colours
//   picture_sweep search DIR FIRST COUNT program|both   loads random
//       run-length shapes inside the bounds (seeds FIRST to FIRST + COUNT
//       - 1) from DIR by the program's own path, and with "both" straight
//       through the system loader as well, and prints "SEED NAME BYTES MS
//       RESULT [MS RESULT same|literal255|DIFFERENT]", RESULT the sides
//       and a pixel digest, or "refused"; literal255: other pixels, where
//       the loader reads a literal run of 255 8-bit pixels on as codes
//   picture_sweep encoded DIR               loads the series of encoded
//       run-length pictures by the program's own path and straight through
//       the system loader, and prints "SEED PROGRAM LOADER", each "same"
//       when it shows the pixels that were encoded, else "other"
// Prints a line per picture, "INDEX loaded W H shown|blank DIGEST" (blank
// when the bitmap holds none of the file's pixels), "INDEX refused", "INDEX
// good" (beside: the good picture loaded), "INDEX crashed CODE" when the
// load or the drawing raised an exception nothing handled, or "INDEX hung";
// a crash or a hang ends the process, and sweep.sh starts the next one
// after that picture.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include "core/WinHandles.h"
#include "tests/harness/BitmapFile.h"
#include "tools/picturesweep/BitmapGrid.h"
#include "tools/picturesweep/CostPictures.h"
#include "tools/picturesweep/EncodedPictures.h"
#include "view/BitmapFileCheck.h"
#include "view/RunLengthWalk.h"
#include "view/IllustrationLayer.h"

namespace {

constexpr ULONGLONG HangMilliseconds = 30000;

std::atomic<long> current{-1};
std::atomic<ULONGLONG> currentSince{0};

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* e)
{
    std::printf("%ld crashed %08lx\n", current.load(), static_cast<unsigned long>(e->ExceptionRecord->ExceptionCode));
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

DWORD WINAPI Watch(LPVOID)
{
    for (;;) {
        Sleep(500);
        if (GetTickCount64() - currentSince.load() > HangMilliseconds) {
            std::printf("%ld hung\n", current.load());
            std::fflush(stdout);
            TerminateProcess(GetCurrentProcess(), 4);
        }
    }
}

// Well-formed pictures of the grid with a few header bytes set at random
// or the file cut short, from a fixed seed: damage the grid does not name.
// Whether such a picture is damaged is not known ahead ('?').
std::vector<GridBitmap> Mutations(const std::vector<GridBitmap>& grid, int count)
{
    std::vector<const GridBitmap*> intact;
    for (const GridBitmap& b : grid) {
        if (b.name.find("-intact") != std::string::npos)
            intact.push_back(&b);
    }
    std::mt19937 random(20261209);
    const uint32_t fields[] = {2, 10, 14, 18, 22, 26, 28, 30, 34, 46};
    std::vector<GridBitmap> out;
    for (int i = 0; i < count; ++i) {
        const GridBitmap& from = *intact[random() % intact.size()];
        GridBitmap b{"mutated-" + std::to_string(i) + "-" + from.name.substr(0, from.name.size() - 7), from.bytes,
                     false};
        for (uint32_t n = 1 + random() % 4; n > 0 && !b.bytes.empty(); --n) {
            const uint32_t kind = random() % 10;
            if (kind < 5) {
                b.bytes[random() % std::min<size_t>(b.bytes.size(), 60)] = static_cast<uint8_t>(random());
            } else if (kind < 8) {
                const uint32_t at = fields[random() % 10];
                const uint32_t size = static_cast<uint32_t>(b.bytes.size());
                const uint32_t values[] = {0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, size, size + 1, 8000, 65536,
                                           static_cast<uint32_t>(random())};
                const uint32_t v = values[random() % 10];
                for (uint32_t k = 0; k < 4 && at + k < b.bytes.size(); ++k)
                    b.bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
            } else {
                b.bytes.resize(random() % b.bytes.size());
            }
        }
        out.push_back(std::move(b));
    }
    return out;
}

uint32_t ReadU32At(const std::vector<uint8_t>& b, uint64_t at)
{
    uint32_t v = 0;
    for (uint32_t k = 0; k < 4 && at + k < b.size(); ++k)
        v |= static_cast<uint32_t>(b[at + k]) << (8 * k);
    return v;
}

bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// Whether Wine's decoder may show other pixels than the codes describe:
// 8-bit run-length codes that may hold a literal run of 255 pixels, whose
// 256 stored bytes it reads on as codes. Every pair that could be such a
// code counts, also one inside another code's bytes.
bool LoaderMayReadOn(const std::vector<uint8_t>& bytes)
{
    BitmapLayout layout;
    if (bytes.size() < BitmapCheckHeadBytes || !ReadBitmapLayout(bytes.data(), bytes.size(), layout) ||
        !layout.PaintsRunLength() || layout.bitCount != 8)
        return false;
    const uint64_t end = std::min<uint64_t>(bytes.size(), layout.pixelStart + layout.imageBytes);
    for (uint64_t k = layout.pixelStart; k + 1 < end; k += 2) {
        if (bytes[k] == 0 && bytes[k + 1] == 255)
            return true;
    }
    return false;
}

int Write(const std::wstring& dir)
{
    CreateDirectoryW(dir.c_str(), nullptr);
    FILE* list = _wfopen((dir + L"\\grid.list").c_str(), L"wb");
    if (list == nullptr)
        return 2;
    std::vector<GridBitmap> all = MakeBitmapGrid();
    // Only the grid's damage is known ahead: how far the loader reads the
    // pictures of the offset sweep is what the sweep finds out (verdicts.sh).
    const size_t named = all.size();
    std::vector<GridBitmap> mutations = Mutations(all, 1000);
    for (GridBitmap& b : MakeOffsetSweep())
        all.push_back(std::move(b));
    for (GridBitmap& b : mutations)
        all.push_back(std::move(b));
    for (size_t i = 0; i < all.size(); ++i) {
        const GridBitmap& b = all[i];
        const std::wstring path = dir + L"\\" + std::wstring(b.name.begin(), b.name.end()) + L".bmp";
        if (!WriteFileBytes(path, b.bytes))
            return 2;
        std::fprintf(list, "%s %s %d %d\n", b.name.c_str(), i >= named ? "?" : b.damaged ? "1" : "0",
                     BitmapFilePasses(b.bytes.data(), b.bytes.size(), b.bytes.size()) ? 1 : 0,
                     LoaderMayReadOn(b.bytes) ? 1 : 0);
    }
    std::fclose(list);
    return 0;
}

struct Entry {
    std::wstring name;
    bool whole; // known to be well-formed
};

std::vector<uint8_t> ReadFileBytes(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (f == nullptr)
        return bytes;
    uint8_t block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(f);
    return bytes;
}

std::vector<Entry> ReadList(const std::wstring& listPath)
{
    std::vector<Entry> entries;
    const std::vector<uint8_t> text = ReadFileBytes(listPath);
    std::string line;
    for (uint8_t c : text) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        const size_t space = line.find(' ');
        const std::string name = line.substr(0, space);
        entries.push_back({std::wstring(name.begin(), name.end()), line.compare(space + 1, 2, "0 ") == 0});
        line.clear();
    }
    return entries;
}

// FNV-1a over pixels as 0x00RRGGBB colours, top row first.
uint64_t Digest(const std::vector<uint32_t>& pixels)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint32_t p : pixels) {
        for (int i = 0; i < 3; ++i)
            hash = (hash ^ ((p >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
    }
    return hash;
}

// The digest of the bitmap's pixels, to tell whether two ways of loading a
// picture give the same bitmap.
uint64_t PixelDigest(HBITMAP bitmap, const BITMAP& info)
{
    if (bitmap == nullptr || static_cast<uint64_t>(info.bmWidth) * static_cast<uint64_t>(info.bmHeight) > (1u << 22))
        return 0;
    std::vector<uint32_t> pixels(static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight));
    BITMAPINFO format = {};
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    GetDIBits(WindowDC(nullptr).Get(), bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &format,
              DIB_RGB_COLORS);
    return Digest(pixels);
}

// Whether every pixel of the bitmap is black: the loader made the bitmap
// but put none of the file's pixels in it (every picture of the grid has
// pixels of another colour).
bool Blank(HBITMAP bitmap, const BITMAP& info)
{
    if (info.bmWidth <= 0 || info.bmHeight <= 0 || info.bmWidth > 4096 || info.bmHeight > 4096)
        return false;
    std::vector<uint32_t> pixels(static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight));
    BITMAPINFO format = {};
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const int rows = GetDIBits(WindowDC(nullptr).Get(), bitmap, 0, static_cast<UINT>(info.bmHeight),
                               pixels.data(), &format, DIB_RGB_COLORS);
    return rows == info.bmHeight &&
           std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0; });
}

// Loads and draws the picture as the illustration layer does; its sides, or
// 0 0 when it was refused; blank tells whether the bitmap held none of the
// file's pixels, digest what it held.
SIZE LoadAndDraw(const wchar_t* file, bool checked, bool& blank, uint64_t& digest)
{
    blank = false;
    digest = 0;
    // Declared first, so that it is deleted after the context it is drawn
    // from has let it go.
    const GdiObject<HBITMAP> bitmap(
        checked ? IllustrationLayer::LoadIllustration(GetModuleHandleW(nullptr),
                                                      reinterpret_cast<const char16_t*>(file))
                : static_cast<HBITMAP>(LoadImageW(nullptr, file, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
    if (!bitmap.IsOpen())
        return SIZE{0, 0};
    BITMAP info = {};
    GetObjectW(bitmap.Get(), sizeof info, &info);
    blank = Blank(bitmap.Get(), info);
    digest = PixelDigest(bitmap.Get(), info);
    const WindowDC screen(nullptr);
    const MemoryDC target(CreateCompatibleDC(screen.Get()));
    const GdiObject<HBITMAP> canvas(CreateCompatibleBitmap(screen.Get(), 64, 64));
    const ObjectSelection canvasSelection(target.Get(), canvas.Get());
    const MemoryDC source(CreateCompatibleDC(screen.Get()));
    const ObjectSelection bitmapSelection(source.Get(), bitmap.Get());
    BitBlt(target.Get(), 0, 0, info.bmWidth, info.bmHeight, source.Get(), 0, 0, SRCCOPY);
    return SIZE{info.bmWidth, info.bmHeight};
}

// The good picture for the beside mode: sides no picture of the grid has.
constexpr LONG GoodWidth = 17;
constexpr LONG GoodHeight = 5;

int Load(const std::wstring& verb, const std::wstring& listPath, long first, long end)
{
    SetUnhandledExceptionFilter(ReportCrash);
    const std::vector<Entry> entries = ReadList(listPath);
    const std::wstring dir = listPath.substr(0, listPath.find_last_of(L"\\/"));
    const bool beside = verb == L"beside";
    std::wstring besideName, besidePath, goodFolder;
    if (beside) {
        wchar_t module[MAX_PATH];
        const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
        std::wstring programDir(module, n);
        programDir.resize(programDir.find_last_of(L"\\"));
        besideName = L"beside-" + std::to_wstring(first) + L".bmp";
        besidePath = programDir + L"\\" + besideName;
        goodFolder = dir + L"\\good-" + std::to_wstring(first);
        CreateDirectoryW(goodFolder.c_str(), nullptr);
        std::vector<uint8_t> good = GridBitmapBytes("d24-h040-plain-intact");
        Put32(good, 18, GoodWidth);
        Put32(good, 22, GoodHeight);
        if (!WriteFileBytes(goodFolder + L"\\" + besideName, good) || !SetCurrentDirectoryW(goodFolder.c_str()))
            return 2;
    }
    if (verb == L"checked" && !SetCurrentDirectoryW(dir.c_str()))
        return 2;
    currentSince = GetTickCount64();
    const KernelHandle watchdog(CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr)); // runs on after its handle closes
    for (long i = first; i < end && i < static_cast<long>(entries.size()); ++i) {
        const Entry& e = entries[static_cast<size_t>(i)];
        const std::wstring path = dir + L"\\" + e.name + L".bmp";
        if (beside && (e.whole || !WriteFileBytes(besidePath, ReadFileBytes(path)))) {
            std::printf("%ld skipped\n", i);
            continue;
        }
        currentSince = GetTickCount64();
        current = i;
        bool blank = false;
        uint64_t digest = 0;
        // The program's path takes a bare name, of a file in the current
        // directory.
        const std::wstring bare = e.name + L".bmp";
        const bool checked = verb == L"checked";
        const SIZE size = LoadAndDraw(beside ? besideName.c_str() : checked ? bare.c_str() : path.c_str(),
                                      verb != L"load", blank, digest);
        if (beside && size.cx == GoodWidth && size.cy == GoodHeight)
            std::printf("%ld good\n", i);
        else if (size.cx == 0 && size.cy == 0)
            std::printf("%ld refused\n", i);
        else
            std::printf("%ld loaded %ld %ld %s %016llx\n", i, size.cx, size.cy, blank ? "blank" : "shown",
                        static_cast<unsigned long long>(digest));
        std::fflush(stdout);
    }
    if (beside) {
        DeleteFileW(besidePath.c_str());
        DeleteFileW((goodFolder + L"\\" + besideName).c_str());
    }
    return 0;
}

// What the program's check says of a picture, from its bytes alone: "pass",
// or the bound it is past.
const char* CheckVerdict(const CostPicture& p)
{
    uint8_t head[BitmapCheckHeadBytes] = {};
    std::copy_n(p.bytes.begin(), std::min(p.bytes.size(), sizeof head), head);
    BitmapLayout layout;
    if (p.fileBytes > PictureMostFileBytes)
        return "file-bytes";
    if (!ReadBitmapLayout(head, p.fileBytes, layout))
        return "headers";
    if (!BitmapSizeWithinBounds(layout))
        return "bitmap-bytes";
    return BitmapFilePasses(p.bytes.data(), p.bytes.size(), p.fileBytes) ? "pass" : "headers";
}

// A 4-bit run-length copy of an 8-bit run-length picture of at most 16
// colours (as `convert -colors 16 -compress RLE BMP3:` writes them): its
// pixels decoded by the program's walk, then written again as runs of one
// index and, between them, literal runs of the single pixels.
int RunLength4Copy(const std::wstring& from, const std::wstring& to)
{
    const std::vector<uint8_t> in = ReadFileBytes(from);
    BitmapLayout layout;
    if (in.size() < BitmapCheckHeadBytes || !ReadBitmapLayout(in.data(), in.size(), layout) ||
        !layout.PaintsRunLength() || layout.bitCount != 8)
        return 2;
    const uint32_t width = static_cast<uint32_t>(layout.width);
    const uint32_t height = static_cast<uint32_t>(layout.height);
    uint32_t indices[256];
    for (uint32_t i = 0; i < 256; ++i)
        indices[i] = 0x100 + i; // 0: a pixel no code set, index 0 as the loader shows it
    std::vector<uint32_t> pixels(size_t{width} * height, 0);
    const RunLengthWalk walk(layout);
    if (!walk.Walk(in.data() + layout.pixelStart, walk.StreamBytes(in.size()), indices, pixels.data()))
        return 2;
    std::vector<uint8_t> codes;
    for (uint32_t y = height; y-- > 0;) {
        const uint32_t* row = &pixels[size_t{y} * width];
        auto index = [row](uint32_t x) { return static_cast<uint8_t>(row[x] & 0xF); };
        for (uint32_t x = 0; x < width;) {
            uint32_t same = 1;
            while (x + same < width && same < 255 && index(x + same) == index(x))
                ++same;
            uint32_t single = 0;
            while (x + single < width && single < 254 &&
                   (x + single + 1 == width || index(x + single + 1) != index(x + single)))
                ++single;
            if (single >= 3) {
                codes.insert(codes.end(), {0, static_cast<uint8_t>(single)});
                for (uint32_t k = 0; k < (single + 3) / 4 * 2; ++k) {
                    const uint32_t a = x + 2 * k;
                    codes.push_back(static_cast<uint8_t>((a < x + single ? index(a) << 4 : 0) |
                                                         (a + 1 < x + single ? index(a + 1) : 0)));
                }
                x += single;
            } else {
                codes.insert(codes.end(), {static_cast<uint8_t>(same), static_cast<uint8_t>(index(x) * 0x11)});
                x += same;
            }
        }
        codes.insert(codes.end(), {0, 0});
    }
    codes.insert(codes.end(), {0, 1});
    std::vector<uint8_t> out = RunLengthPicture(4, width, height, codes);
    for (uint32_t i = 0; i < 16; ++i)
        Put32(out, 54 + 4 * i, i < layout.colours ? ReadU32At(in, layout.coloursStart + 4 * i) : 0);
    return WriteFileBytes(to, out) ? 0 : 2;
}

int CostWrite(const std::wstring& dir)
{
    CreateDirectoryW(dir.c_str(), nullptr);
    FILE* list = _wfopen((dir + L"\\cost.list").c_str(), L"wb");
    if (list == nullptr)
        return 2;
    for (const auto& make : MakeCostSweep()) {
        const CostPicture p = make();
        const std::wstring path = dir + L"\\" + std::wstring(p.name.begin(), p.name.end()) + L".bmp";
        if (!WriteFileBytes(path, p.bytes))
            return 2;
        if (p.fileBytes > p.bytes.size()) {
            // The rest of the file as a hole.
            const KernelHandle f(
                CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            LARGE_INTEGER end;
            end.QuadPart = static_cast<LONGLONG>(p.fileBytes);
            const bool grown = f.IsOpen() && SetFilePointerEx(f.Get(), end, nullptr, FILE_BEGIN) &&
                               SetEndOfFile(f.Get());
            if (!grown)
                return 2;
        }
        std::fprintf(list, "%s %llu %s\n", p.name.c_str(), static_cast<unsigned long long>(p.fileBytes),
                     CheckVerdict(p));
    }
    std::fclose(list);
    return 0;
}

double CommittedMB(bool peak)
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    return static_cast<double>(peak ? counters.PeakPagefileUsage : counters.PagefileUsage) / (1024.0 * 1024.0);
}

int Cost(const std::wstring& listPath, long index, const std::wstring& mode)
{
    SetUnhandledExceptionFilter(ReportCrash);
    const std::vector<Entry> entries = ReadList(listPath);
    if (index < 0 || index >= static_cast<long>(entries.size()))
        return 2;
    const std::wstring dir = listPath.substr(0, listPath.find_last_of(L"\\/"));
    const std::wstring& name = entries[static_cast<size_t>(index)].name;
    {
        // The loader's own first use of the screen costs what no picture does.
        const GdiObject<HBITMAP> firstUse(static_cast<HBITMAP>(LoadImageW(
            nullptr, (dir + L"\\" + entries[0].name + L".bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
    }
    SetCurrentDirectoryW(dir.c_str());
    const std::wstring file = name + L".bmp";
    const double before = CommittedMB(false);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    HBITMAP bitmap = mode == L"checked"
                         ? IllustrationLayer::LoadIllustration(GetModuleHandleW(nullptr),
                                                               reinterpret_cast<const char16_t*>(file.c_str()))
                         : static_cast<HBITMAP>(LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    QueryPerformanceCounter(&end);
    const double kept = CommittedMB(false) - before;
    const double peak = CommittedMB(true) - before;
    BITMAP info = {};
    if (bitmap != nullptr)
        GetObjectW(bitmap, sizeof info, &info);
    std::printf("%ld %ls %.1f %.1f %.1f %s %ld %ld %016llx\n", index, name.c_str(),
                1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart),
                kept, peak, bitmap != nullptr ? "loaded" : "refused", info.bmWidth, info.bmHeight,
                static_cast<unsigned long long>(PixelDigest(bitmap, info)));
    std::fflush(stdout);
    return 0;
}

double Milliseconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Loads the file by the program's own path, or straight through the system
// loader; the milliseconds it took, the bitmap's sides and pixel digest.
double TimedLoad(const std::wstring& file, bool program, std::string& result)
{
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    const GdiObject<HBITMAP> bitmap(
        program ? IllustrationLayer::LoadIllustration(GetModuleHandleW(nullptr),
                                                      reinterpret_cast<const char16_t*>(file.c_str()))
                : static_cast<HBITMAP>(LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
    QueryPerformanceCounter(&end);
    BITMAP info = {};
    if (bitmap.IsOpen())
        GetObjectW(bitmap.Get(), sizeof info, &info);
    char text[64];
    std::snprintf(text, sizeof text, bitmap.IsOpen() ? "%ldx%ld-%016llx" : "refused", info.bmWidth,
                  info.bmHeight, static_cast<unsigned long long>(PixelDigest(bitmap.Get(), info)));
    result = text;
    return Milliseconds(start, end);
}

// Random run-length shapes inside the bounds, seeds first to first + count
// - 1, each written to a file and loaded by the program's path (and, with
// "both", by the system loader too, whose pixels must be the same).
int Search(const std::wstring& dir, uint32_t first, uint32_t count, bool both)
{
    SetUnhandledExceptionFilter(ReportCrash);
    if (!SetCurrentDirectoryW(dir.c_str()))
        return 2;
    const std::wstring file = L"search-" + std::to_wstring(first) + L".bmp";
    // The first use of the screen costs what no picture does.
    std::string result;
    if (!WriteFileBytes(file, PlainPicture(8, false, 16, 16)))
        return 2;
    TimedLoad(file, true, result);
    TimedLoad(file, false, result);
    currentSince = GetTickCount64();
    const KernelHandle watchdog(CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr)); // runs on after its handle closes
    for (uint32_t seed = first; seed < first + count; ++seed) {
        const CostPicture p = RandomRunLengthShape(seed);
        if (!WriteFileBytes(file, p.bytes))
            return 2;
        current = static_cast<long>(seed);
        currentSince = GetTickCount64();
        std::string program, loader;
        const double programMs = TimedLoad(file, true, program);
        std::printf("%u %s %zu %.1f %s", seed, p.name.c_str(), p.bytes.size(), programMs, program.c_str());
        if (both) {
            // A hang of the loader is reported after this.
            std::printf(" ");
            std::fflush(stdout);
            const double loaderMs = TimedLoad(file, false, loader);
            std::printf("%.1f %s %s", loaderMs, loader.c_str(),
                        loader == program ? "same" : LoaderMayReadOn(p.bytes) ? "literal255" : "DIFFERENT");
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    DeleteFileW(file.c_str());
    return 0;
}

// The encoded series by both ways, each compared with the pixels that were
// encoded; fails when the program's path shows other pixels.
int Encoded(const std::wstring& dir)
{
    if (!SetCurrentDirectoryW(dir.c_str()))
        return 2;
    const std::wstring file = L"encoded.bmp";
    int programOther = 0;
    for (uint32_t seed = 0; seed < EncodedSeriesPictures; ++seed) {
        const EncodedPicture p = EncodeRunLengthPicture(seed);
        if (!WriteFileBytes(file, p.bytes))
            return 2;
        char encoded[64];
        std::snprintf(encoded, sizeof encoded, "%ux%u-%016llx", ReadU32At(p.bytes, 18), ReadU32At(p.bytes, 22),
                      static_cast<unsigned long long>(Digest(p.pixels)));
        std::string program, loader;
        TimedLoad(file, true, program);
        TimedLoad(file, false, loader);
        std::printf("%u %s %s\n", seed, program == encoded ? "same" : "other", loader == encoded ? "same" : "other");
        programOther += program != encoded;
    }
    DeleteFileW(file.c_str());
    return programOther == 0 ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring verb = argc >= 2 ? argv[1] : L"";
    if (verb == L"write" && argc == 3)
        return Write(argv[2]);
    if (verb == L"cost-write" && argc == 3)
        return CostWrite(argv[2]);
    if (verb == L"cost" && argc == 5)
        return Cost(argv[2], std::wcstol(argv[3], nullptr, 10), argv[4]);
    if (verb == L"rle4-copy" && argc == 4)
        return RunLength4Copy(argv[2], argv[3]);
    if (verb == L"search" && argc == 6)
        return Search(argv[2], static_cast<uint32_t>(std::wcstoul(argv[3], nullptr, 10)),
                      static_cast<uint32_t>(std::wcstoul(argv[4], nullptr, 10)), std::wstring(argv[5]) == L"both");
    if (verb == L"encoded" && argc == 3)
        return Encoded(argv[2]);
    if ((verb == L"load" || verb == L"checked" || verb == L"beside") && argc == 5)
        return Load(verb, argv[2], std::wcstol(argv[3], nullptr, 10), std::wcstol(argv[4], nullptr, 10));
    std::fprintf(stderr, "usage: picture_sweep write DIR | load|checked|beside LIST FIRST END | cost-write DIR |"
                         " cost LIST INDEX unchecked|checked | search DIR FIRST COUNT program|both | encoded DIR\n");
    return 2;
}
