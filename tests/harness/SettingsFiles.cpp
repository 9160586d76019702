/*
 * Gets both paths from a freshly built ShiftSettings on each call; DeleteSettings removes the
 * shared file, and the user file too unless its path is empty.
 */
#include "SettingsFiles.h"

#include <windows.h>

#include "app/ShiftSettings.h"

std::wstring SharedSettingsFile()
{
    return ShiftSettings().SharedFile();
}

std::wstring UserSettingsFile()
{
    return ShiftSettings().UserFile();
}

void DeleteSettings()
{
    DeleteFileW(SharedSettingsFile().c_str());
    const std::wstring user = UserSettingsFile();
    if (!user.empty())
        DeleteFileW(user.c_str());
}
