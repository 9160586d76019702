/*
 * Drives a started program from a test: waits for its main window, sends it messages with a
 * timeout, finds and cancels its other windows, closes it with Alt+F4 and reads its memory and
 * handle figures. Start comes first, and WaitForWindow sets the main window that Send, Click,
 * OtherWindows and CloseAndWait work on. Each problem is reported through Fail. Once Send sees the
 * program end or hang, gaveUp makes later sends return false at once. Figures and Peaks fall back
 * to other counters where Wine leaves one at zero.
 */
#include "ProgramSession.h"

#include <psapi.h>

#include <algorithm>
#include <cstddef>

namespace {

// Reads a window's title with the same answer limit as Send, so a hung window cannot block the
// test. The clamp keeps at most 255 characters inside the 256-character buffer.
std::wstring Caption(HWND window)
{
    wchar_t text[256] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                        ProgramSession::AnswerMilliseconds, &copied);
    return std::wstring(text, copied < 256 ? copied : 255);
}

// After a message timed out: how long the window really took tells a slow
// step from a hang.
std::string LateAnswer(HWND window, DWORD sentAt)
{
    DWORD_PTR ignored = 0;
    // Gives the window up to a minute more. If it answers, the time is counted from the original
    // send: sent at tick 1000 and answered at tick 5300 gives "answered after 4300 ms". Send
    // depends on that exact prefix.
    if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored) != 0)
        return "answered after " + std::to_string(GetTickCount() - sentAt) + " ms";
    return IsWindow(window) ? "not answered within 60 s" : "window gone";
}

// Wine answers GetProcessHandleCount with zero; the system-wide handle table
// has one entry per open handle, tagged with its process.
bool CountProcessHandles(DWORD processId, DWORD& count)
{
    // One entry of the system handle list. entries[1] stands for a list whose real length is given
    // by count.
    struct HandleEntry {
        ULONG processId;
        UCHAR objectType;
        UCHAR flags;
        USHORT value;
        PVOID object;
        ACCESS_MASK access;
    };
    struct HandleTable {
        ULONG count;
        HandleEntry entries[1];
    };
    using QuerySystem = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QuerySystem>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr)
        return false;
    constexpr ULONG SystemHandleInformation = 16;
    constexpr LONG InfoLengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<char> buffer(1 << 20);
    LONG status;
    ULONG needed = 0;
    // The buffer doubles from 1 MiB while the query reports a length mismatch: 2, 4 and so on up
    // to 64 MiB. If 64 MiB is still too small, status stays nonzero and the function returns
    // false.
    while ((status = query(SystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
               InfoLengthMismatch &&
           buffer.size() < (64u << 20))
        buffer.resize(buffer.size() * 2);
    if (status != 0)
        return false;
    const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
    // The loop stops at the entries that fit in the buffer, even if count claims more.
    const size_t room = (buffer.size() - offsetof(HandleTable, entries)) / sizeof(HandleEntry);
    count = 0;
    for (size_t i = 0; i < table->count && i < room; i++)
        if (table->entries[i].processId == processId)
            count++;
    return true;
}

} // namespace

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    return out;
}

ProgramSession::~ProgramSession()
{
    // A program still running when the session ends is killed with exit code 1.
    if (Alive())
        TerminateProcess(Process(), 1);
}

bool ProgramSession::Start(const std::wstring& program, const std::wstring& folder)
{
    if (!process.Start(program, folder)) {
        Fail("the program did not start, error " + std::to_string(GetLastError()));
        return false;
    }
    return true;
}

// Polls every 50 ms. The first window seen starts a clock, and it becomes the main window once it
// has a title or has stayed untitled for untitledGrace ms. A WM_NULL round trip then checks that
// its message loop answers. Its outcome is left to Send's own Fail and does not change the true
// result.
bool ProgramSession::WaitForWindow(DWORD milliseconds, DWORD untitledGrace)
{
    const DWORD start = GetTickCount();
    DWORD untitledSince = 0;
    bool untitledSeen = false;
    while (GetTickCount() - start < milliseconds) {
        const std::vector<HWND> found = process.Windows(true, true);
        if (!found.empty()) {
            HWND window = found.front();
            if (!untitledSeen) {
                untitledSeen = true;
                untitledSince = GetTickCount();
            }
            if (GetWindowTextLengthW(window) > 0 || GetTickCount() - untitledSince >= untitledGrace) {
                mainWindow = window;
                Send("first round trip", WM_NULL);
                return true;
            }
        }
        // A program that ends while being waited for fails at once, without running out the time.
        if (WaitForSingleObject(Process(), 50) != WAIT_TIMEOUT) {
            Fail("the program ended before its window appeared, exit code " + std::to_string(ExitCode()));
            return false;
        }
    }
    Fail("no main window within " + std::to_string(milliseconds) + " ms");
    return false;
}

bool ProgramSession::Send(const char* what, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    DWORD_PTR answer = 0;
    const DWORD start = GetTickCount();
    // Once the program has ended or hung, every later message would only
    // tell that again (a hang a minute each time).
    if (gaveUp)
        return false;
    if (SendMessageTimeoutW(mainWindow, message, wParam, lParam, SMTO_NORMAL, AnswerMilliseconds, &answer) == 0) {
        const DWORD error = GetLastError();
        if (!Alive()) {
            Fail(std::string("the program ended during ") + what + ", exit code " + std::to_string(ExitCode()));
            gaveUp = true;
        } else {
            const std::string late = LateAnswer(mainWindow, start);
            Fail(std::string(what) + " not answered within " + std::to_string(AnswerMilliseconds / 1000) +
                 " s (error " + std::to_string(error) + "); " + late);
            // gaveUp stays false only for a late answer, which means a slow step. "not answered
            // within 60 s" and "window gone" both set it.
            gaveUp = late.rfind("answered after", 0) != 0;
        }
        return false;
    }
    if (result != nullptr)
        *result = static_cast<LRESULT>(answer);
    return true;
}

void ProgramSession::Click(const char* what, UINT down, UINT up, POINT at)
{
    const LPARAM where = MAKELPARAM(at.x, at.y);
    // Only a right-button press carries MK_RBUTTON; any other press carries MK_LBUTTON. The move
    // comes first, so the window sees the pointer at the spot before the press, and the release
    // carries no key flags.
    const WPARAM button = down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON;
    Send(what, WM_MOUSEMOVE, 0, where);
    Send(what, down, button, where);
    Send(what, up, 0, where);
}

std::vector<HWND> ProgramSession::OtherWindows() const
{
    return process.Windows(false, true, mainWindow);
}

// Polls the other windows every 25 ms for an exact caption match. It returns null when the program
// ends or time runs out. The do-while makes one pass even with a zero time.
HWND ProgramSession::WaitForDialog(const wchar_t* caption, DWORD milliseconds) const
{
    const DWORD start = GetTickCount();
    do {
        for (HWND window : OtherWindows())
            if (Caption(window) == caption)
                return window;
        if (WaitForSingleObject(Process(), 25) != WAIT_TIMEOUT)
            return nullptr;
    } while (GetTickCount() - start < milliseconds);
    return nullptr;
}

std::vector<std::wstring> ProgramSession::CloseOtherWindows()
{
    std::vector<std::wstring> captions;
    for (HWND window : OtherWindows()) {
        const std::wstring caption = Caption(window);
        captions.push_back(caption);
        DWORD_PTR ignored = 0;
        const DWORD sent = GetTickCount();
        // The Cancel button's click is sent as a command. Afterwards the window counts as closed
        // once it is destroyed or hidden; the loop polls every 20 ms for up to AnswerMilliseconds.
        // Every caption tried is returned, whether or not its window closed.
        if (SendMessageTimeoutW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0, SMTO_NORMAL,
                                AnswerMilliseconds, &ignored) == 0) {
            const DWORD error = GetLastError();
            Fail("the window \"" + Narrow(caption) + "\" did not answer its Cancel command within 2 s (error " +
                 std::to_string(error) + "); " + LateAnswer(window, sent));
        }
        const DWORD start = GetTickCount();
        while (IsWindow(window) && IsWindowVisible(window) && GetTickCount() - start < AnswerMilliseconds)
            Sleep(20);
        if (IsWindow(window) && IsWindowVisible(window))
            Fail("the window \"" + Narrow(caption) + "\" stayed open after its Cancel command");
    }
    return captions;
}

bool ProgramSession::Alive() const
{
    return process.Alive();
}

DWORD ProgramSession::ExitCode() const
{
    return process.ExitCode();
}

bool ProgramSession::CloseAndWait()
{
    if (!Alive()) {
        Fail("the program had ended before the close, exit code " + std::to_string(ExitCode()));
        return false;
    }
    // Posted, as the keyboard would: the window's default handling turns it
    // into the close command, and the close ends the window, so there is
    // nothing to answer. Bit 29 says Alt is down; 0x3E is F4's scan code.
    const LPARAM altF4 = 1 | (0x3E << 16) | (1 << 29);
    PostMessageW(mainWindow, WM_SYSKEYDOWN, VK_F4, altF4);
    // Bit 30 (key was down) and bit 31 (key going up) mark the release of the same keystroke.
    PostMessageW(mainWindow, WM_SYSKEYUP, VK_F4, altF4 | (1u << 30) | (1u << 31));
    const DWORD start = GetTickCount();
    const bool ended = WaitForSingleObject(Process(), ExitMilliseconds) == WAIT_OBJECT_0;
    // Set even on a timeout, when it is about ExitMilliseconds.
    closeMilliseconds = GetTickCount() - start;
    if (!ended) {
        std::string open;
        for (HWND window : OtherWindows())
            open += " \"" + Narrow(Caption(window)) + "\"";
        Fail("the program did not end within " + std::to_string(ExitMilliseconds / 1000) + " s of the close" +
             (open.empty() ? "" : "; open windows:" + open));
        // The captions of any windows left open are listed before the kill. The 2 s wait lets the
        // process go away before the function returns.
        TerminateProcess(Process(), 1);
        WaitForSingleObject(Process(), 2000);
        return false;
    }
    const DWORD code = ExitCode();
    // A clean end with a nonzero exit code still counts as a failure.
    if (code != 0) {
        Fail("the program ended after " + std::to_string(GetTickCount() - start) + " ms with exit code " +
             std::to_string(code));
        return false;
    }
    return true;
}

bool ProgramSession::Figures(uint64_t& privateBytes, uint64_t& workingSet, DWORD& handles) const
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(Process(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof(counters)))
        return false;
    // Wine leaves PrivateUsage at zero but fills the commit charge, which
    // Windows reports as the same figure.
    privateBytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    workingSet = counters.WorkingSetSize;
    handles = 0;
    // A count of zero is taken as Wine's non-answer and is recounted from the system handle list.
    if (GetProcessHandleCount(Process(), &handles) && handles != 0)
        return true;
    return CountProcessHandles(process.ProcessId(), handles);
}

bool ProgramSession::Peaks(uint64_t& workingSet, uint64_t& commit)
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    // Wine answers for an ended process with zeros.
    if (!Alive() || !GetProcessMemoryInfo(Process(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof(counters)))
        return false;
    // commitSeen only grows across calls. It takes the largest of peak commit, current commit and
    // private usage, so Wine's zero PrivateUsage cannot lower it.
    commitSeen = std::max<uint64_t>({commitSeen, counters.PeakPagefileUsage, counters.PagefileUsage,
                                     counters.PrivateUsage});
    workingSet = counters.PeakWorkingSetSize;
    commit = commitSeen;
    return true;
}
