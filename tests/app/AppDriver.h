#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/ClientCapture.h"
#include "tests/harness/ProgramProcess.h"
#include "tests/harness/SettingsFiles.h"
#include "tests/harness/TempFolder.h"

// What the tests that start the real program under Wine and drive its window
// with messages share.

// Writes UTF-16 little-endian text with a byte-order mark.
void WriteUtf16File(const std::wstring& file, const std::u16string& text);
void WriteBytes(const std::wstring& file, const std::string& bytes);
// An 8 kHz, 8-bit mono RIFF WAVE file of silence.
void WriteSilentTrack(const std::wstring& file, uint32_t milliseconds);
bool ReadBytes(const std::wstring& file, std::string& bytes);

// A book of paragraphs joined by CR LF, ending with a line end.
std::u16string JoinParagraphs(const std::vector<std::u16string>& paragraphs);
// n paragraphs of filler words, each long enough to wrap over a few lines.
std::vector<std::u16string> FillerParagraphs(size_t n, unsigned seed);

// The saved shift in the settings file of the Windows directory, or -1
// when the file or the key is missing.
int ReadSavedShift();
void WriteSavedShift(int shift);

// The program, started in a working folder; closed (or ended) on destruction.
class RunningProgram {
public:
    explicit RunningProgram(const std::wstring& workingFolder);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // False when the window did not appear, titled, within the time.
    bool WaitForWindow(DWORD milliseconds = 20000);
    HWND Window() const { return hwnd; }
    bool Alive() const;
    // Sends the message and waits for it to be handled.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // A round trip through the window's queue: everything posted before it
    // has been handled when it returns.
    void Sync() const;
    std::wstring Title() const;
    // Closes the window and waits for the process; true when it ended by
    // itself with exit code 0.
    bool Close(DWORD milliseconds = 10000);

private:
    ProgramProcess process;
    HWND hwnd;
};

// The Vellumark.exe of this build, as a Windows path.
std::wstring ProgramPath();
// A file of the build tree named by its Unix path, as a Windows path.
std::wstring WindowsPathOf(const char* unixPath);

// A visible dialog of any process with this caption and owner, waited for;
// null when none shows within the time.
HWND WaitForDialog(HWND owner, const wchar_t* caption, DWORD milliseconds = 5000);
