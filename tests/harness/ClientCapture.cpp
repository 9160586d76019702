#include "ClientCapture.h"

#include <algorithm>

#include "core/WinHandles.h"

ClientCapture::ClientCapture(HWND window, int maxHeight)
{
    RECT client = {};
    GetClientRect(window, &client);
    width = client.right;
    height = maxHeight > 0 && maxHeight < client.bottom ? maxHeight : client.bottom;
    if (width <= 0 || height <= 0) {
        width = height = 0;
        return;
    }
    // Wine paints a window into a surface of its own and hands it to the X
    // server some time later, even after GdiFlush: the screen can lag behind
    // the window by a few hundred milliseconds on a busy machine. A window of
    // this process is read through a cached device context, which reads that
    // surface; another program's window through a device context of the
    // window, which Wine serves from what the X server shows of it.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const bool own = process == GetCurrentProcessId();
    const WindowDC source(window, own ? GetDCEx(window, nullptr, DCX_CACHE) : GetDC(window));
    MemoryDC memory(CreateCompatibleDC(source.Get()));
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    GdiObject<HBITMAP> bitmap(CreateDIBSection(memory.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (source.Get() == nullptr || memory.Get() == nullptr || bitmap.Get() == nullptr) {
        width = height = 0;
        return;
    }
    {
        ObjectSelection selected(memory.Get(), bitmap.Get());
        BitBlt(memory.Get(), 0, 0, width, height, source.Get(), 0, 0, SRCCOPY);
        GdiFlush();
    }
    const uint32_t* first = static_cast<const uint32_t*>(bits);
    pixels.assign(first, first + static_cast<size_t>(width) * static_cast<size_t>(height));
}

COLORREF ClientCapture::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return CLR_INVALID;
    // A DIB pixel is 0x00RRGGBB; a COLORREF is 0x00BBGGRR.
    const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

int ClientCapture::Count(const RECT& area, COLORREF color) const
{
    int n = 0;
    for (int y = area.top < 0 ? 0 : area.top; y < area.bottom && y < height; y++)
        for (int x = area.left < 0 ? 0 : area.left; x < area.right && x < width; x++)
            n += At(x, y) == color ? 1 : 0;
    return n;
}

int ClientCapture::CountColor(COLORREF color) const
{
    return Count(RECT{0, 0, width, height}, color);
}

bool ClientCapture::FirstDark(POINT& at, int fromY) const
{
    for (int y = fromY; y < height; y++)
        for (int x = 0; x < width; x++) {
            const COLORREF c = At(x, y);
            if (GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80) {
                at.x = x;
                at.y = y;
                return true;
            }
        }
    return false;
}

int ClientCapture::CountColourful(COLORREF except) const
{
    int n = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const COLORREF c = At(x, y);
            const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            n += c != except && std::max({r, g, b}) - std::min({r, g, b}) > 48 ? 1 : 0;
        }
    return n;
}

bool ClientCapture::ColorBounds(COLORREF color, RECT& bounds) const
{
    bool found = false;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            if (At(x, y) != color)
                continue;
            if (!found) {
                bounds = RECT{x, y, x + 1, y + 1};
                found = true;
                continue;
            }
            bounds.left = std::min<LONG>(bounds.left, x);
            bounds.right = std::max<LONG>(bounds.right, x + 1);
            bounds.bottom = y + 1;
        }
    return found;
}
