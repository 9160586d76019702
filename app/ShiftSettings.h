#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/DiskFile.h"

// The bound on a settings file, beside the program's own text in it. The
// program itself writes one section with one key, under 100 bytes; the bound
// leaves room for the lines a user may keep beside them. A file is read and
// written while it is no larger than the bound and the room for the
// program's own text together, and a write is refused when the file's other
// text would pass the bound: so a value that gains digits, or the key or its
// section added, is always written to a file the program could write before.
// Reading the key, or rewriting it, walks the file once: about 0.3 ms for a
// file at the bound, natively, at every scroll step.
constexpr uint64_t MaxSettingsFileBytes = 64 * 1024;
constexpr uint64_t SettingsOwnTextBytes = 256;

// Where the reading position is kept. The Windows folder's "velmark.ini",
// where the profile functions put a file named without a folder, is the
// first choice, but only administrators may write that folder, and 64-bit programs get no per-user copy of it from Windows. So
// once the Windows folder refuses a write, the position goes to
// "velmark.ini" in a "Vellumark" folder of the user's application-data
// folder for the rest of the run. Start-up reads whichever of the two files
// holding a position was written last: several copies of the program, run
// by one user or by several, may each have written another file.
//
// The files are rewritten in place, shared with nobody while that lasts, and
// read shared with readers and writers, as the profile functions read them:
// a file that another copy is rewriting is read again a moment later, never
// half written, and one that another program holds open and shares is read.
// (A new file written beside the old and moved over it would need the right
// to make files in the Windows folder, which a user who may write the file
// itself need not have.)
// A file in use by another program is waited for a little; a write that
// still finds it in use goes to the per-user file for that step. From then
// on the per-user file also takes every step the Windows folder's file
// takes: the two may be written within one tick of the file system's clock,
// when the per-user one is read. But no step goes to the per-user file while
// the Windows folder's file is one that start-up could not read, since
// another program held it, and the run has not written it since: that file
// may hold a later place than the run began at.
//
// Each file is let at only while it is a disk file within the bound: a pipe
// or a device could make the user-interface thread wait for ever. A write
// whose file would pass the bound is refused like a file the user may not
// write.
class ShiftSettings {
public:
    // The Windows folder and the user's application-data folder, found at the
    // first read or write.
    ShiftSettings() = default;
    // Given files, for tests: the shared file and the per-user folder.
    ShiftSettings(const std::wstring& shared, const std::wstring& userFolder);

    // The saved value of the file written last (the per-user file's when both
    // were written at the same time), or 0 when neither holds the key.
    int32_t Read(const wchar_t* section, const wchar_t* key);
    // Called at every scroll step.
    void Write(const wchar_t* section, const wchar_t* key, int32_t value);

    // The two files as they are found; a test that starts the program at the
    // top of the book removes both.
    const std::wstring& SharedFile()
    {
        FindFiles();
        return sharedFile;
    }
    const std::wstring& UserFile()
    {
        FindFiles();
        return userFile;
    }

    // For tests: called each time a file is found in use by another program,
    // before the pause after which it is tried again.
    std::function<void()> onFileInUse;

private:
    enum class Outcome : uint8_t {
        Written,
        InUse,   // in use by another program for longer than a write waits, or a failed write
        Refused, // the user may not write it, or it is no disk file, or its other text would pass the bound
    };
    void FindFiles();
    // unseen tells whether the file was in use by another program for longer
    // than a read waits.
    bool ReadKey(const std::wstring& path, const wchar_t* section, const wchar_t* key, int32_t& value,
                 uint64_t& written, bool& unseen);
    Outcome WriteKey(const std::wstring& path, const wchar_t* section, const wchar_t* key, const std::string& value,
                     DWORD waitMilliseconds);
    // Opens the file, trying again for up to waitMilliseconds while another
    // program has it open; inUse tells whether that was still so at the end.
    DiskFileState OpenWhenFree(DiskFile& file, const std::wstring& path, bool rewrite, DWORD waitMilliseconds,
                               bool& inUse);

    bool filesFound = false;
    std::wstring sharedFile;
    std::wstring userFolder;
    std::wstring userFile;
    // Cleared for the rest of the run by the first write the file refused.
    bool sharedWritable = true;
    bool userWritable = true;
    // Set while a file stays in use past a write's wait: later steps try it
    // without waiting until a write succeeds again.
    bool sharedInUse = false;
    bool userInUse = false;
    bool userFolderMade = false;
    // Set by a start-up read that found the Windows folder's file in use,
    // cleared by the run's first write to it.
    bool sharedUnseen = false;
    // Set by the run's first write to the per-user file.
    bool userWritten = false;
};
