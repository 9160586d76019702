#pragma once

#include <windows.h>

#include <string>

// The command registered for "http" pages, as it stood when the object was
// made, put back when it goes: the tests that register a browser of their
// own or take the handler away leave the prefix as they found it. It is kept
// from both places the merged class view reads it, the user's classes and
// the machine's.
class SavedHttpHandler {
public:
    SavedHttpHandler();
    ~SavedHttpHandler();
    SavedHttpHandler(const SavedHttpHandler&) = delete;
    SavedHttpHandler& operator=(const SavedHttpHandler&) = delete;

    // Takes the command away from both places.
    void Remove();
    // Registers a command through the merged view, where the program reads it.
    static void Register(const std::wstring& command);
    // The command the merged view holds; found is false when there is none.
    static std::wstring Registered(bool& found);

private:
    struct Saved {
        HKEY root;
        bool present;
        std::wstring value;
    };
    Saved saved[2] = {{HKEY_CURRENT_USER, false, {}}, {HKEY_LOCAL_MACHINE, false, {}}};
};
