#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/WinHandles.h"

// The real program started in a folder, as the tests that drive it from
// outside see it: its process and the top-level windows it owns.
class ProgramProcess {
public:
    ProgramProcess() = default;
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // False, with the system's error left for GetLastError, when it did not start.
    bool Start(const std::wstring& program, const std::wstring& folder);
    HANDLE Process() const { return process.Get(); }
    DWORD ProcessId() const { return processId; }
    bool Alive() const;
    // Exit code once ended; STILL_ACTIVE otherwise.
    DWORD ExitCode() const;

    // Top-level windows of the process: its main windows (by the class the
    // program registers) or all the others, leaving out except.
    std::vector<HWND> Windows(bool mainWindows, bool visibleOnly, HWND except = nullptr) const;

private:
    KernelHandle process;
    KernelHandle thread;
    DWORD processId = 0;
};
