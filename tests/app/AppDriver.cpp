/*
 * Helpers shared by the window tests: they write and read test files byte for byte, build UTF-16
 * books of filler paragraphs, and read and write the saved shift directly in the shared settings
 * file. RunningProgram drives a started copy of the program through its window. The process starts
 * when the object is built, but hwnd stays null until WaitForWindow finds the titled window, so
 * Send, Sync, Title and Close reach the window only after it succeeds. On destruction the window
 * is first asked to close, and the process is ended by force only if it is still alive after five
 * seconds.
 */
#include "AppDriver.h"

#include <cstdio>
#include <random>

// A file that cannot be created is skipped without a word; the caller learns of it only when a
// later read fails.
void WriteBytes(const std::wstring& file, const std::string& bytes)
{
    FILE* f = _wfopen(file.c_str(), L"wb");
    if (f == nullptr)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

void WriteSilentTrack(const std::wstring& file, uint32_t milliseconds)
{
    // 8000 one-byte samples a second make 8 bytes per millisecond, so 250 ms gives 2000 data
    // bytes.
    const uint32_t bytes = milliseconds * 8;
    std::string data;
    // RIFF stores numbers little-endian, so both writers put the low byte first.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++)
            data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint16_t v) {
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>(v >> 8));
    };
    data += "RIFF";
    // The RIFF size counts everything after this field: 36 bytes for "WAVE", the fmt chunk with
    // its header and the data chunk header, plus the samples.
    put32(36 + bytes);
    data += "WAVEfmt ";
    // The 16-byte format chunk: PCM, one channel, 8000 samples and 8000 bytes a second, one byte
    // per frame, 8 bits per sample.
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(8000);
    put16(1);
    put16(8);
    data += "data";
    put32(bytes);
    // 8-bit PCM samples are unsigned, so 0x80 is the midpoint, which is silence.
    data.append(bytes, static_cast<char>(0x80));
    WriteBytes(file, data);
}

bool ReadBytes(const std::wstring& file, std::string& bytes)
{
    // The result is true whenever the file opened; an empty file gives true with no bytes.
    bytes.clear();
    FILE* f = _wfopen(file.c_str(), L"rb");
    if (f == nullptr)
        return false;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return true;
}

void WriteUtf16File(const std::wstring& file, const std::u16string& text)
{
    // FF FE is the little-endian byte-order mark. Each unit then goes low byte first, and
    // surrogate pairs pass through as their two units.
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    WriteBytes(file, bytes);
}

std::u16string JoinParagraphs(const std::vector<std::u16string>& paragraphs)
{
    std::u16string text;
    // Every paragraph gets its CR LF, the last one too, so {"a", "b"} gives "a\r\nb\r\n".
    for (const auto& p : paragraphs)
        text += p + u"\r\n";
    return text;
}

std::vector<std::u16string> FillerParagraphs(size_t n, unsigned seed)
{
    static const char16_t* const words[] = {u"marsh", u"lantern", u"the", u"of", u"quietly", u"Harrowdene",
                                            u"a", u"river", u"grey", u"stone", u"window", u"and", u"reading"};
    // The standard fixes mt19937's sequence, so a seed gives the same book on every run.
    std::mt19937 random(seed);
    std::vector<std::u16string> result;
    for (size_t i = 0; i < n; i++) {
        std::u16string p;
        // Each paragraph gets 20 to 79 words.
        const int count = 20 + static_cast<int>(random() % 60);
        for (int w = 0; w < count; w++) {
            if (w > 0)
                p += u" ";
            p += words[random() % (sizeof(words) / sizeof(words[0]))];
        }
        result.push_back(p);
    }
    return result;
}

int ReadSavedShift()
{
    // Read as a file rather than through the profile functions, which may
    // keep an earlier copy of it.
    std::string bytes;
    if (!ReadBytes(SharedSettingsFile(), bytes))
        return -1;
    const std::string key = "TheHarrowdeneVertshift=";
    const size_t at = bytes.find(key);
    // The result is also -1 when the section header appears nowhere in the file. The key's place
    // is not checked against that section.
    if (at == std::string::npos || bytes.find("[Start]") == std::string::npos)
        return -1;
    // atoi stops at the first character that is not a digit, so the CR LF after the value is
    // ignored. A value without digits reads as 0.
    return std::atoi(bytes.c_str() + at + key.size());
}

void WriteSavedShift(int shift)
{
    // This replaces the whole file with a single section holding only the key, in the form
    // ReadSavedShift searches for.
    WriteBytes(SharedSettingsFile(), "[Start]\r\nTheHarrowdeneVertshift=" + std::to_string(shift) + "\r\n");
}

std::wstring WindowsPathOf(const char* unixPath)
{
    // Z: is the drive Wine maps to the Unix root, so /a/b becomes Z:\a\b. Each byte is widened as
    // it stands, which is right for ASCII paths only.
    std::wstring path = L"Z:";
    for (const char* c = unixPath; *c != 0; c++)
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return path;
}

std::wstring ProgramPath()
{
    return WindowsPathOf(VELLUMARK_EXE);
}

RunningProgram::RunningProgram(const std::wstring& workingFolder) : hwnd(nullptr)
{
    process.Start(ProgramPath(), workingFolder);
}

RunningProgram::~RunningProgram()
{
    // The program first gets the chance to exit by itself; only then is it ended by force.
    if (process.Alive())
        Close(5000);
    if (process.Alive())
        TerminateProcess(process.Process(), 1);
}

bool RunningProgram::WaitForWindow(DWORD milliseconds)
{
    if (process.Process() == nullptr)
        return false;
    const DWORD start = GetTickCount();
    // Unsigned subtraction keeps the elapsed time right across a wrap of the tick count.
    while (GetTickCount() - start < milliseconds) {
        const std::vector<HWND> found = process.Windows(true, false);
        // The title is set by start-up, after the layout; the timer runs from
        // then on, so one round trip later the book is ready.
        if (!found.empty() && GetWindowTextLengthW(found.front()) > 0) {
            hwnd = found.front();
            Sync();
            return true;
        }
        // The wait is on the process itself, so a program that exits ends the search at once with
        // false.
        if (WaitForSingleObject(process.Process(), 50) != WAIT_TIMEOUT)
            return false;
    }
    return false;
}

bool RunningProgram::Alive() const
{
    return process.Alive();
}

LRESULT RunningProgram::Send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    DWORD_PTR result = 0;
    // The ten-second timeout makes a hung program fail the test instead of hanging it.
    SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_NORMAL, 10000, &result);
    return static_cast<LRESULT>(result);
}

void RunningProgram::Sync() const
{
    // WM_NULL goes through the window procedure's default handling.
    Send(WM_NULL);
}

std::wstring RunningProgram::Title() const
{
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    // WM_GETTEXT reports the characters copied without the terminator, so the title holds at most
    // 1023 of them.
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &copied);
    return std::wstring(text, copied);
}

bool RunningProgram::Close(DWORD milliseconds)
{
    if (process.Process() == nullptr)
        return false;
    if (hwnd != nullptr)
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    // On a timeout the result is false, and the process is left running for the destructor to end.
    if (WaitForSingleObject(process.Process(), milliseconds) != WAIT_OBJECT_0)
        return false;
    return process.ExitCode() == 0;
}

HWND WaitForDialog(HWND owner, const wchar_t* caption, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        // #32770 is the system's dialog class. The owner and visibility checks keep a dialog of
        // another window with the same caption from matching; otherwise the search polls every 25
        // ms.
        HWND dialog = FindWindowW(L"#32770", caption);
        if (dialog != nullptr && GetWindow(dialog, GW_OWNER) == owner && IsWindowVisible(dialog))
            return dialog;
        if (GetTickCount() - start >= milliseconds)
            return nullptr;
        Sleep(25);
    }
}
