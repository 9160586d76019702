#include "view/CheckedPicture.h"

#include <new>

#include "core/WinHandles.h"

namespace {

#ifndef UNICODE
// The text in the program's code page, or null when the code page cannot
// spell it: a name with stand-in characters would name another file.
std::unique_ptr<char[]> CodePageText(const wchar_t* text)
{
    // UTF-8 spells everything and takes neither flags nor a stand-in test.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    BOOL* const lossyTest = utf8 ? nullptr : &lossy;
    const int need = WideCharToMultiByte(CP_ACP, flags, text, -1, nullptr, 0, nullptr, lossyTest);
    if (need <= 0 || lossy)
        return nullptr;
    std::unique_ptr<char[]> narrow(new (std::nothrow) char[static_cast<size_t>(need)]);
    if (narrow && WideCharToMultiByte(CP_ACP, flags, text, -1, narrow.get(), need, nullptr, lossyTest) != need)
        narrow.reset();
    return narrow;
}
#endif

// ".\" and the bare name: the file of that name in the current directory.
// Handed a bare name, the loader would look beside the program first and
// could read a file the check never saw; handed this, it searches nowhere,
// and the 8-bit build converts no folder's name, which its code page may
// not spell.
std::unique_ptr<TCHAR[]> CurrentFolderPath(const Utf16Unit* fileName)
{
    const wchar_t* name = reinterpret_cast<const wchar_t*>(fileName);
#ifdef UNICODE
    const wchar_t* bare = name;
#else
    std::unique_ptr<char[]> converted = CodePageText(name);
    if (!converted)
        return nullptr;
    const char* bare = converted.get();
#endif
    const size_t length = lstrlen(bare);
    std::unique_ptr<TCHAR[]> path(new (std::nothrow) TCHAR[length + 3]);
    if (path) {
        path[0] = TEXT('.');
        path[1] = TEXT('\\');
        for (size_t i = 0; i <= length; ++i)
            path[i + 2] = bare[i];
    }
    return path;
}

// Reads the file the program holds open.
class HeldFile : public BitmapSource {
public:
    explicit HeldFile(DiskFile& file) : file(file) {}

    uint64_t Size() const override { return file.Size(); }
    bool Read(void* into, size_t count) override { return file.Read(into, count); }

private:
    DiskFile& file;
};

} // namespace

bool CheckedPicture::Open(const Utf16Unit* fileName)
{
    path = CurrentFolderPath(fileName);
    if (!path || file.Open(path.get(), PictureMostFileBytes) != DiskFileState::Open)
        return false;
    HeldFile source(file);
    return check.Run(source);
}

HBITMAP CheckedPicture::Load(HINSTANCE instance) const
{
    const uint32_t* pixels = check.Pixels();
    if (pixels == nullptr) {
#ifdef UNICODE
        return static_cast<HBITMAP>(LoadImageW(instance, path.get(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
#else
        return static_cast<HBITMAP>(LoadImageA(instance, path.get(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
#endif
    }
    const BitmapLayout& layout = check.Layout();
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(layout.width);
    info.bmiHeader.biHeight = -static_cast<LONG>(layout.height); // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    WindowDC screen(nullptr);
    return CreateDIBitmap(screen.Get(), &info.bmiHeader, CBM_INIT, pixels, &info, DIB_RGB_COLORS);
}
