/*
 * Starts the program with a given working folder and keeps its process handle, thread handle and
 * id. It finds the program's top-level windows by enumerating every window and keeping those whose
 * owning process matches the id. Until Start succeeds, the id stays 0 and Windows returns an empty
 * list.
 */
#include "ProgramProcess.h"

namespace {

// The main window's class name, as the program registers it.
const wchar_t MainWindowClass[] = L"Vellumar";

// The criteria and the result list of one enumeration, passed to the callback through its LPARAM.
struct WindowSearch {
    DWORD processId;
    bool mainWindows;
    bool visibleOnly;
    HWND except;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || (search->visibleOnly && !IsWindowVisible(window)))
        return TRUE;
    // At most 63 characters are read; a longer class name is cut short and so never matches.
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    const bool isMain = std::wstring(className) == MainWindowClass;
    // When mainWindows is true this keeps the windows of the main class; when false, all the other
    // windows. except is dropped either way.
    if (search->mainWindows == isMain && window != search->except)
        search->found.push_back(window);
    // Returning TRUE lets EnumWindows go on to the next window.
    return TRUE;
}

} // namespace

bool ProgramProcess::Start(const std::wstring& program, const std::wstring& folder)
{
    // Quoted, so a path with spaces stays one argument.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &started))
        return false;
    process.Reset(started.hProcess);
    thread.Reset(started.hThread);
    processId = started.dwProcessId;
    return true;
}

bool ProgramProcess::Alive() const
{
    // A zero wait that times out means the process has not ended.
    return process.IsOpen() && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

DWORD ProgramProcess::ExitCode() const
{
    DWORD code = STILL_ACTIVE;
    if (process.IsOpen())
        GetExitCodeProcess(process.Get(), &code);
    return code;
}

std::vector<HWND> ProgramProcess::Windows(bool mainWindows, bool visibleOnly, HWND except) const
{
    WindowSearch search = {processId, mainWindows, visibleOnly, except, {}};
    if (processId != 0)
        EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
