#pragma once

#include <string>

// Where the program keeps the reading position: the file in the Windows
// directory, which it writes first, and the per-user copy under the
// application data folder, which it writes when the first one refuses.
// Start-up reads both and takes the later, so a start at the top of the
// book needs both gone.
std::wstring SharedSettingsFile();
std::wstring UserSettingsFile();
void DeleteSettings();
