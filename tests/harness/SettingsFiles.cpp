#include "SettingsFiles.h"

#include <windows.h>

#include <shlobj.h>

namespace {

const wchar_t SettingsName[] = L"velmark.ini";

// Found as the program finds it.
std::wstring ApplicationDataFolder()
{
    wchar_t folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
        return folder;
    wchar_t variable[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", variable, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(variable) : std::wstring();
}

} // namespace

std::wstring SharedSettingsFile()
{
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows) + L"\\" + SettingsName;
}

std::wstring UserSettingsFile()
{
    const std::wstring data = ApplicationDataFolder();
    return data.empty() ? std::wstring() : data + L"\\Vellumark\\" + SettingsName;
}

void DeleteSettings()
{
    DeleteFileW(SharedSettingsFile().c_str());
    const std::wstring user = UserSettingsFile();
    if (!user.empty())
        DeleteFileW(user.c_str());
}
