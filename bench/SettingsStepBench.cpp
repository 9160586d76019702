// What one scroll step costs in settings files of about 64 KiB: the key
// read, and the file's text with a new value, as the program makes them.
// Built natively (g++ -O2 -I. bench/SettingsStepBench.cpp app/ProfileText.cpp)
// or in a Windows build. In a Windows build, --program also starts the real
// program on each file in the Windows folder's settings file and gives the
// time from its start until its window answers, and the time five Down keys
// take to be handled (each a scroll step that writes the file).
//
//   bench_settings_step [--program Vellumark.exe --edition folder]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/ProfileText.h"

#ifdef _WIN32
#include "app/ShiftSettings.h"
#include "core/WinHandles.h"
#include "tests/harness/ProgramProcess.h"
#endif

namespace {

const wchar_t Section[] = L"Start";
const wchar_t Key[] = L"TheHarrowdeneVertshift";
constexpr size_t FileBytes = 64 * 1024 - 128;

// A head, then one line over and over until the file is about 64 KiB, then a tail.
std::string Filled(const std::string& head, const std::string& line, const std::string& tail)
{
    std::string bytes = head;
    while (bytes.size() + line.size() + tail.size() <= FileBytes)
        bytes += line;
    return bytes + tail;
}

struct Kind {
    const char* name;
    std::string bytes;
};

const Kind Kinds[] = {
    {"[Start], then lines without =", Filled("[Start]\r\n", "a\r\n", "")},
    {"[Start], then lines of [", Filled("[Start]\n", "[\n", "TheHarrowdeneVertshift=700\n")},
    {"; comment lines above the key", Filled("[Start]\r\n", "; kept by hand\r\n", "TheHarrowdeneVertshift=700\r\n")},
    {"control: = on every line", Filled("[Start]\r\n", "a=b\r\n", "TheHarrowdeneVertshift=700\r\n")},
};

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void MeasureText()
{
    std::printf("%-34s %12s %12s\n", "file (bytes)", "read ms", "write ms");
    for (const Kind& kind : Kinds) {
        constexpr int Repetitions = 5;
        double read = 1e9;
        double write = 1e9;
        ProfileText::Change change;
        for (int i = 0; i < Repetitions; i++) {
            auto start = std::chrono::steady_clock::now();
            std::wstring value;
            ProfileText(kind.bytes).Find(Section, Key, value);
            read = std::min(read, Milliseconds(start));
            start = std::chrono::steady_clock::now();
            const std::string written = ProfileText(kind.bytes).WithValue(Section, Key, "12345", change);
            write = std::min(write, Milliseconds(start));
        }
        std::printf("%-28s %5zu %12.3f %12.3f\n", kind.name, kind.bytes.size(), read, write);
    }
}

#ifdef _WIN32

// The program's main window, once it has made one.
HWND MainWindow(const ProgramProcess& program)
{
    for (int i = 0; i < 600; i++) {
        const std::vector<HWND> windows = program.Windows(true, false);
        if (!windows.empty())
            return windows.front();
        Sleep(50);
    }
    return nullptr;
}

void MeasureProgram(const std::wstring& program, const std::wstring& edition)
{
    ShiftSettings files;
    std::printf("%-34s %14s %14s\n", "file", "start-up s", "5 Down keys s");
    const auto since = [](std::chrono::steady_clock::time_point from) { return Milliseconds(from) / 1000; };
    for (const Kind& kind : Kinds) {
        DeleteFileW(files.UserFile().c_str());
        KernelHandle out(CreateFileW(files.SharedFile().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD put = 0;
        WriteFile(out.Get(), kind.bytes.data(), static_cast<DWORD>(kind.bytes.size()), &put, nullptr);
        out.Reset();
        ProgramProcess started;
        const auto begun = std::chrono::steady_clock::now();
        if (!started.Start(program, edition)) {
            std::printf("cannot start the program\n");
            return;
        }
        // The window is made before the book and the settings are read;
        // it answers once the message loop runs.
        HWND window = MainWindow(started);
        DWORD_PTR result = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
        const double startUp = since(begun);
        Sleep(500);
        const auto keys = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; i++)
            SendMessageTimeoutW(window, WM_KEYDOWN, VK_DOWN, 0, SMTO_NORMAL, 60000, &result);
        std::printf("%-34s %14.3f %14.3f\n", kind.name, startUp, since(keys));
        TerminateProcess(started.Process(), 0);
        WaitForSingleObject(started.Process(), 10000);
    }
    DeleteFileW(files.SharedFile().c_str());
}

#endif

} // namespace

int main(int argc, char** argv)
{
    MeasureText();
#ifdef _WIN32
    if (argc == 5 && std::strcmp(argv[1], "--program") == 0 && std::strcmp(argv[3], "--edition") == 0) {
        const auto wide = [](const char* text) { return std::wstring(text, text + std::strlen(text)); };
        MeasureProgram(wide(argv[2]), wide(argv[4]));
    }
#else
    (void)argc;
    (void)argv;
#endif
    return 0;
}
