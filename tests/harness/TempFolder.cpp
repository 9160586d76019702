#include "TempFolder.h"

#include <windows.h>

#include "core/WinHandles.h"

namespace {

void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    // The "\*" pattern lists every entry. The "." and ".." entries are skipped, so the walk never
    // goes into the folder itself or its parent.
    FindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (search.IsOpen()) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring full = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(search.Get(), &found));
    }
    // The listing is closed before the folder it listed is removed.
    search.Close();
    RemoveDirectoryW(folder.c_str());
}

} // namespace

TempFolder::TempFolder()
{
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    // The counter is shared by every TempFolder in the process. Names take the form
    // vmtest_<pid>_<n>, and the loop moves on to the next n while creation fails, so an existing
    // _0 leads to _1.
    static unsigned counter = 0;
    for (;;) {
        path = std::wstring(base) + L"vmtest_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
               std::to_wstring(counter++);
        if (CreateDirectoryW(path.c_str(), nullptr))
            break;
    }
}

TempFolder::~TempFolder()
{
    if (!previous.empty())
        SetCurrentDirectoryW(previous.c_str());
    RemoveTree(path);
}

bool TempFolder::MakeCurrent()
{
    // Only the first call records the directory, so repeated calls still restore the original one.
    if (previous.empty()) {
        wchar_t current[MAX_PATH] = {};
        const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
        // A length of MAX_PATH or more means the buffer was too small. previous then stays empty,
        // and the destructor restores nothing.
        previous = length > 0 && length < MAX_PATH ? std::wstring(current) : std::wstring();
    }
    return SetCurrentDirectoryW(path.c_str()) != FALSE;
}
