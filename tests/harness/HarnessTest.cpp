// Proves that the Wine environment the Windows tests run in has what they
// rely on: a wave-out device that plays to completion, and a display on which
// a window's drawing can be read back.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <vector>

#include "core/WinHandles.h"

namespace {

TEST(Harness, WaveOutPlaysABufferToCompletion)
{
    // Opening WAVE_MAPPER needs at least one device.
    ASSERT_GE(waveOutGetNumDevs(), 1u) << "no wave-out device";

    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 22050;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    // 22050 samples a second times 2 bytes per mono 16-bit block.
    format.nAvgBytesPerSec = 44100;

    // An auto-reset event that CALLBACK_EVENT signals on open, on each returned buffer and on
    // close.
    KernelHandle done(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    HWAVEOUT device = nullptr;
    ASSERT_EQ(
        waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done.Get()), 0, CALLBACK_EVENT),
        MMSYSERR_NOERROR);
    // Consumes the open signal, so the waits below are woken by the buffer's return.
    WaitForSingleObject(done.Get(), 1000); // the open notification

    // 2205 samples at 22050 Hz: 25 samples high, then 25 low, a period of 50 samples, or 441 Hz.
    std::vector<short> samples(2205); // 0.1 s of a square wave
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 25) % 2 ? 8000 : -8000;
    WAVEHDR header = {};
    header.lpData = reinterpret_cast<LPSTR>(samples.data());
    header.dwBufferLength = static_cast<DWORD>(samples.size() * sizeof(short));
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);

    DWORD waited = 0;
    // The loop tests the WHDR_DONE flag rather than the event, and counts each 100 ms wait whether
    // or not it was signalled. That caps it at 100 waits, about 10 s.
    while (!(header.dwFlags & WHDR_DONE) && waited < 10000) {
        WaitForSingleObject(done.Get(), 100);
        waited += 100;
    }
    EXPECT_TRUE(header.dwFlags & WHDR_DONE) << "buffer never came back";
    // Only valid once the device has handed the buffer back.
    EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

LRESULT CALLBACK PaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        GdiObject<HBRUSH> green(CreateSolidBrush(RGB(0, 159, 0)));
        // The box covers 10 to 50 on both axes, so (30, 30) lies inside it and (100, 100) shows
        // the white background.
        RECT box = {10, 10, 50, 50};
        FillRect(dc, &box, green.Get());
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(Harness, WindowDrawingCanBeReadBack)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PaintProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    // The white that (100, 100) is expected to read.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"HarnessProbe";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND hwnd = CreateWindowW(L"HarnessProbe", L"probe", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                              wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    UpdateWindow(hwnd);
    MSG msg;
    // Twenty rounds of pumping messages, 10 ms apart, let WM_PAINT run and give the display time
    // to take the drawing before it is read.
    for (int i = 0; i < 20; ++i) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(10);
    }
    {
        WindowDC dc(hwnd);
        EXPECT_EQ(GetPixel(dc.Get(), 30, 30), RGB(0, 159, 0));
        EXPECT_EQ(GetPixel(dc.Get(), 100, 100), RGB(255, 255, 255));
    }
    DestroyWindow(hwnd);
    // Frees the class name so that a later registration in the same process succeeds.
    UnregisterClassW(L"HarnessProbe", wc.hInstance);
}

} // namespace
