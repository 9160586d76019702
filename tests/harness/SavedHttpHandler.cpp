/*
 * Records the http open command from the user's classes and from the machine's classes when the
 * object is built. Each place that held a command at that point gets it written back when the
 * object is destroyed. Remove deletes the command key from those same places. Register and
 * Registered go through HKEY_CLASSES_ROOT, the merged view.
 */
#include "SavedHttpHandler.h"

#include "core/WinHandles.h"

namespace {

const wchar_t MergedKey[] = L"http\\shell\\open\\command";
// Under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
const wchar_t ClassesKey[] = L"Software\\Classes\\http\\shell\\open\\command";

bool ReadCommand(HKEY root, const wchar_t* key, std::wstring& command)
{
    wchar_t value[2048] = {};
    // RegGetValueW takes the buffer size in bytes, not in characters.
    DWORD size = sizeof(value);
    const bool found = RegGetValueW(root, key, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS;
    // Set even on failure, where it may be empty; the caller goes by the returned flag.
    command = value;
    return found;
}

void WriteCommand(HKEY root, const wchar_t* key, const std::wstring& command)
{
    RegKey opened;
    // Creates any missing keys on the path and writes the unnamed default value. The length
    // includes the terminating null.
    if (RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, opened.Receive(), nullptr) == ERROR_SUCCESS)
        RegSetValueExW(opened.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
}

} // namespace

SavedHttpHandler::SavedHttpHandler()
{
    for (Saved& s : saved)
        s.present = ReadCommand(s.root, ClassesKey, s.value);
}

SavedHttpHandler::~SavedHttpHandler()
{
    // Only a place that held a command at construction is written back.
    for (const Saved& s : saved)
        if (s.present)
            WriteCommand(s.root, ClassesKey, s.value);
}

void SavedHttpHandler::Remove()
{
    // Deletes only the command key itself, in each place that held one.
    for (const Saved& s : saved)
        if (s.present)
            RegDeleteKeyW(s.root, ClassesKey);
}

void SavedHttpHandler::Register(const std::wstring& command)
{
    WriteCommand(HKEY_CLASSES_ROOT, MergedKey, command);
}

std::wstring SavedHttpHandler::Registered(bool& found)
{
    std::wstring command;
    found = ReadCommand(HKEY_CLASSES_ROOT, MergedKey, command);
    return command;
}
