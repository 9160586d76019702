/*
 * Holds the placed chapter pictures, makes their bitmaps through CheckedPicture, and on each paint
 * copies those near the client area at their own size. PlaceIllustration loads and stores in one
 * step; LoadIllustration and PlaceLoadedIllustration split it so loading can run elsewhere first.
 */
#include "view/IllustrationLayer.h"

#include "app/WindowBase.h"
#include "view/CheckedPicture.h"

void (*IllustrationLayer::loadHook)(const TCHAR* path) = nullptr;

IllustrationLayer::IllustrationLayer(WindowBase* ownerWindow) : DrawLayer(ownerWindow) {}

IllustrationLayer::~IllustrationLayer() {}

uint8_t IllustrationLayer::SetIllustrationCount(int32_t n)
{
    // A negative count would become a huge unsigned size.
    if (n <= 0) {
        illustrations.SetSize(0);
        return 0;
    }
    return illustrations.SetSize(static_cast<uint32_t>(n)) ? 1 : 0;
}

HBITMAP IllustrationLayer::PlaceIllustration(uint32_t index, const Utf16Unit* fileName, int32_t top, int32_t left)
{
    // Without an owner window the loader gets no instance handle.
    return PlaceLoadedIllustration(index, LoadIllustration(owner != nullptr ? owner->Instance() : nullptr, fileName),
                                   top, left);
}

HBITMAP IllustrationLayer::PlaceLoadedIllustration(uint32_t index, HBITMAP bitmap, int32_t top, int32_t left)
{
    PlacedIllustration& entry = illustrations.At(index);
    entry.top = top;
    entry.left = left;
    // The entry takes the bitmap over; a null one leaves an entry that Draw skips.
    entry.bitmap.Reset(bitmap);
    return bitmap;
}

HBITMAP IllustrationLayer::LoadIllustration(HINSTANCE instance, const Utf16Unit* fileName)
{
    CheckedPicture picture;
    // picture keeps its file open until this call returns, so the hook and Load see the file the
    // check passed.
    if (fileName == nullptr || !picture.Open(fileName))
        return nullptr;
    if (loadHook != nullptr)
        loadHook(picture.Path());
    return picture.Load(instance);
}

void IllustrationLayer::Draw(HDC dc)
{
    MemoryDC memory(CreateCompatibleDC(dc));
    if (memory.Get() == nullptr)
        return;
    const int32_t shift = owner != nullptr ? owner->Shift() : 0;
    // A picture is copied while its top lies less than SkipAbovePixels above
    // the client area and above its bottom edge.
    const int32_t clientHeight = owner != nullptr ? owner->ClientRect().Height() : 0;
    for (uint32_t i = 0; i < illustrations.count; ++i) {
        const PlacedIllustration& entry = illustrations.At(i);
        HBITMAP bitmap = entry.bitmap.Get();
        if (bitmap == nullptr)
            continue;
        BITMAP info;
#ifdef UNICODE
        const int got = GetObjectW(bitmap, sizeof(info), &info);
#else
        const int got = GetObjectA(bitmap, sizeof(info), &info);
#endif
        // With no size known, the copy is skipped.
        if (got == 0)
            continue;
        // Document top to client row: top 1500 at shift 1200 gives 300, drawn in a 600-pixel
        // client; top 100 at shift 1200 gives -1100, skipped.
        const int32_t t = entry.top - shift;
        if (t > -SkipAbovePixels && t < clientHeight) {
            ObjectSelection selection(memory.Get(), bitmap);
            BitBlt(dc, entry.left, t, info.bmWidth, info.bmHeight, memory.Get(), 0, 0, SRCCOPY);
        }
    }
}
