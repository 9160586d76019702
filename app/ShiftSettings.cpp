#include "app/ShiftSettings.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdio>

#include "app/ProfileText.h"

namespace {

const wchar_t SettingsName[] = L"velmark.ini";

// How long a start-up read, and a write at a scroll step, wait for a file
// that another program has open: another copy of this one holds it for a
// rewrite of well under a millisecond.
constexpr DWORD ReadWaitMilliseconds = 1000;
constexpr DWORD WriteWaitMilliseconds = 100;

// The profile functions' value for an integer: they copy at most 29
// characters, drop quotes around the value, and convert what is left in the
// way of RtlUnicodeStringToInteger with base 0 (a "0x", "0o" or "0b" prefix
// picks the base; digits past 32 bits wrap around).
bool ProfileInteger(std::wstring text, int32_t& value)
{
    const bool quoted = text.size() > 1 && (text[0] == L'"' || text[0] == L'\'') && text.back() == text[0];
    if (quoted)
        text.erase(0, 1);
    const size_t whole = text.size();
    text.resize(std::min<size_t>(whole, 29));
    if (quoted && whole <= 30)
        text.pop_back();
    if (text.empty())
        return false;
    size_t at = 0;
    while (at < text.size() && text[at] <= L' ')
        at++;
    const bool negative = at < text.size() && text[at] == L'-';
    at += at < text.size() && (text[at] == L'-' || text[at] == L'+') ? 1 : 0;
    uint32_t base = 10;
    if (at + 1 < text.size() && text[at] == L'0') {
        const wchar_t prefix = text[at + 1];
        base = prefix == L'x' ? 16 : prefix == L'o' ? 8 : prefix == L'b' ? 2 : 10;
        at += base != 10 ? 2 : 0;
    }
    uint32_t result = 0;
    for (; at < text.size(); at++) {
        const wchar_t c = text[at];
        const uint32_t digit = c >= L'0' && c <= L'9'   ? static_cast<uint32_t>(c - L'0')
                               : c >= L'a' && c <= L'z' ? static_cast<uint32_t>(c - L'a' + 10)
                               : c >= L'A' && c <= L'Z' ? static_cast<uint32_t>(c - L'A' + 10)
                                                        : 99;
        if (digit >= base)
            break;
        result = result * base + digit;
    }
    value = static_cast<int32_t>(negative ? 0u - result : result);
    return true;
}

std::wstring ApplicationDataFolder()
{
    wchar_t folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
        return folder;
    wchar_t variable[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", variable, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(variable) : std::wstring();
}

bool ReadAll(DiskFile& file, std::string& bytes)
{
    bytes.assign(static_cast<size_t>(file.Size()), '\0');
    return bytes.empty() || file.Read(&bytes[0], bytes.size());
}

} // namespace

ShiftSettings::ShiftSettings(const std::wstring& shared, const std::wstring& folder)
    : filesFound(true), sharedFile(shared), userFolder(folder), userFile(folder + L"\\" + SettingsName)
{
}

void ShiftSettings::FindFiles()
{
    if (filesFound)
        return;
    filesFound = true;
    // The name the profile functions would complete a bare "velmark.ini" to.
    wchar_t windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        sharedFile = std::wstring(windows) + L"\\" + SettingsName;
    const std::wstring data = ApplicationDataFolder();
    if (!data.empty()) {
        userFolder = data + L"\\Vellumark";
        userFile = userFolder + L"\\" + SettingsName;
    }
}

DiskFileState ShiftSettings::OpenWhenFree(DiskFile& file, const std::wstring& path, bool rewrite,
                                          DWORD waitMilliseconds, bool& inUse)
{
    DWORD waited = 0;
    DWORD pause = 1;
    for (;;) {
        constexpr uint64_t maxBytes = MaxSettingsFileBytes + SettingsOwnTextBytes;
        const DiskFileState state = rewrite ? file.OpenToRewrite(path.c_str(), maxBytes)
                                            : file.Open(path.c_str(), maxBytes, true);
        const DWORD error = file.OpenError();
        inUse = state == DiskFileState::Missing && (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION);
        if (!inUse || waited >= waitMilliseconds)
            return state;
        if (onFileInUse)
            onFileInUse();
        pause = std::min(pause, waitMilliseconds - waited);
        Sleep(pause);
        waited += pause;
        pause *= 2;
    }
}

bool ShiftSettings::ReadKey(const std::wstring& path, const wchar_t* section, const wchar_t* key, int32_t& value,
                            uint64_t& written, bool& unseen)
{
    DiskFile file;
    std::string bytes;
    std::wstring text;
    if (path.empty() || OpenWhenFree(file, path, false, ReadWaitMilliseconds, unseen) != DiskFileState::Open ||
        !ReadAll(file, bytes) || !ProfileText(bytes).Find(section, key, text))
        return false;
    written = file.LastWriteTime();
    return ProfileInteger(text, value);
}

ShiftSettings::Outcome ShiftSettings::WriteKey(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                                               const std::string& value, DWORD waitMilliseconds)
{
    DiskFile file;
    bool inUse = false;
    const DiskFileState state = path.empty() ? DiskFileState::Missing
                                             : OpenWhenFree(file, path, true, waitMilliseconds, inUse);
    if (inUse)
        return Outcome::InUse;
    std::string bytes;
    if (state != DiskFileState::Open)
        return Outcome::Refused;
    if (!ReadAll(file, bytes))
        return Outcome::InUse;
    ProfileText::Change change;
    const std::string updated = ProfileText(bytes).WithValue(section, key, value, change);
    if (change.addedBytes > SettingsOwnTextBytes || updated.size() - change.addedBytes > MaxSettingsFileBytes)
        return Outcome::Refused;
    // Only the value and what follows it are written again.
    const auto count = static_cast<uint32_t>(updated.size() - change.from);
    return file.Rewrite(change.from, updated.data() + change.from, count) ? Outcome::Written : Outcome::InUse;
}

int32_t ShiftSettings::Read(const wchar_t* section, const wchar_t* key)
{
    FindFiles();
    int32_t shared = 0;
    int32_t user = 0;
    uint64_t sharedWritten = 0;
    uint64_t userWritten = 0;
    const bool sharedHolds = ReadKey(sharedFile, section, key, shared, sharedWritten, sharedUnseen);
    bool userUnseen = false;
    const bool userHolds = ReadKey(userFile, section, key, user, userWritten, userUnseen);
    // A run turns to the per-user file when the shared one fails it, so of
    // two files written within one tick of the file system's clock the
    // per-user one is the likelier to be the later.
    if (userHolds && (!sharedHolds || userWritten >= sharedWritten))
        return user;
    return sharedHolds ? shared : 0;
}

void ShiftSettings::Write(const wchar_t* section, const wchar_t* key, int32_t value)
{
    FindFiles();
    char text[16];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    bool sharedWritten = false;
    if (sharedWritable) {
        const Outcome outcome = WriteKey(sharedFile, section, key, text, sharedInUse ? 0 : WriteWaitMilliseconds);
        sharedInUse = outcome == Outcome::InUse;
        sharedWritable = outcome != Outcome::Refused;
        sharedWritten = outcome == Outcome::Written;
        sharedUnseen = sharedUnseen && !sharedWritten;
    }
    // The file written last is read at the next start: the per-user one
    // must not be while the shared one holds a place this run has not seen.
    // Once this run has written the per-user file, that file follows every
    // step the shared one takes: the two may then be written within one tick
    // of the file system's clock, when the per-user one is read.
    if ((sharedWritten && !userWritten) || sharedUnseen || !userWritable || userFile.empty())
        return;
    if (!userFolderMade) {
        userFolderMade = true;
        CreateDirectoryW(userFolder.c_str(), nullptr);
    }
    const DWORD wait = userInUse || sharedWritten ? 0 : WriteWaitMilliseconds;
    const Outcome outcome = WriteKey(userFile, section, key, text, wait);
    userInUse = outcome == Outcome::InUse;
    userWritable = outcome != Outcome::Refused;
    userWritten = userWritten || outcome == Outcome::Written;
}
