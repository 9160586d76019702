// The saved position through two starts (two ShiftSettings, as two runs make
// them), with the Windows folder's file and the per-user folder in a
// temporary folder. What another copy of the program does is done by the
// test, held at the point that matters through the in-use hook.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "AppDriver.h"
#include "app/ShiftSettings.h"
#include "core/WinHandles.h"

namespace {

// A value, then comment lines a user keeps, up to size bytes (when given).
std::string Saved(int shift, size_t size = 0, const char* lineEnd = "\r\n")
{
    std::string bytes = std::string("[Start]") + lineEnd + "TheHarrowdeneVertshift=" + std::to_string(shift) + lineEnd;
    while (bytes.size() < size)
        bytes += std::string("; kept by hand") + lineEnd;
    if (size > 0)
        bytes.resize(size - std::strlen(lineEnd));
    return size > 0 ? bytes + lineEnd : bytes;
}

// Marks a file written at one and the same tick of the file system's clock.
bool SameTick(const std::wstring& path)
{
    const FILETIME sameTick = {0, 0x01D60000};
    KernelHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return SetFileTime(file.Get(), nullptr, nullptr, &sameTick);
}

constexpr size_t Past = MaxSettingsFileBytes + SettingsOwnTextBytes + 1;
const char* const Lf = "\n";
const char* const CrLf = "\r\n";

// How another copy has the Windows folder's file open: reading it through
// the whole run, reading it until the first write has waited once, or
// rewriting it (emptied, nothing written yet) while the first start reads;
// or another program, writing it shared as the profile functions share it, or sharing nothing;
// or reading it through the first write only.
enum class Held { No, Throughout, Once, Rewriting, SharingWrites, Alone, FirstStep };
enum class User { None, Oversize, OlderInUse };

TEST(SettingsFileTest, NextStartShowsTheLastPlaceWrittenWhateverTheFiles)
{
    const struct {
        const char* name;
        bool windowsFolder;  // false: the Windows folder cannot be written
        int shared;          // the Windows folder's file holds this, or -1: no file
        size_t sharedSize;   // comment lines up to this size
        const char* lineEnd; // of the Windows folder's file
        Held held;
        User user; // an oversize per-user file, or one written an hour ago, both holding 500
        int other; // another copy writes this after the first run's 300 and 900 (0: none)
        int firstStart;
        int nextStart;
        int sharedEnds; // the Windows folder's file then holds this, all else as it was
        bool userFileMade;
    } cases[] = {
        {"Windows folder cannot be written", false, -1, 0, CrLf, Held::No, User::None, 0, 0, 900, -1, true},
        {"file in use for the whole run: each step goes to the per-user file", true, 700, 0, CrLf, Held::Throughout,
         User::None, 0, 700, 900, 700, true},
        {"writable Windows folder keeps it there", true, -1, 0, CrLf, Held::No, User::None, 0, 0, 900, -1, false},
        {"oversize shared file is neither read nor written", true, 700, Past, CrLf, Held::No, User::None, 0, 0, 900,
         700, true},
        {"oversize per-user file is neither read nor written", false, -1, 0, CrLf, Held::No, User::Oversize, 0, 0, 0,
         -1, true},
        {"file in use once is written after the wait; another copy's later write wins", true, 700, 0, CrLf, Held::Once,
         User::None, 400, 700, 400, 400, false},
        {"a start while another copy rewrites the file reads it once written", true, 700, 0, CrLf, Held::Rewriting,
         User::None, 0, 700, 900, 900, false},
        {"older place in a per-user file in use, Windows folder written", true, -1, 0, CrLf, Held::No,
         User::OlderInUse, 0, 500, 900, -1, true},
        {"LF file near the bound keeps its line ends and stays readable", true, 700, 62000, Lf, Held::No, User::None, 0,
         700, 900, 900, false},
        {"file at the bound whose value gains digits stays the one written", true, 7, MaxSettingsFileBytes, CrLf,
         Held::No, User::None, 0, 7, 900, -1, false},
        {"file written and shared by another program is read", true, 700, 0, CrLf, Held::SharingWrites, User::None, 0,
         700, 900, 700, true},
        {"file another program shares with nobody: no place written elsewhere wins", true, 700, 0, CrLf, Held::Alone,
         User::None, 0, 0, 700, 700, false},
        {"file in use for one step, the next written within the same tick", true, 700, 0, CrLf, Held::FirstStep,
         User::None, 0, 700, 900, 900, true},
        {"file at the bound takes a value of the same length", true, 700, MaxSettingsFileBytes, CrLf, Held::No,
         User::None, 0, 700, 900, 900, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        CreateDirectoryW(folder.File(L"windows").c_str(), nullptr);
        CreateDirectoryW(folder.File(L"appdata").c_str(), nullptr);
        const std::wstring userFolder = folder.File(L"appdata\\Vellumark");
        const std::wstring userFile = userFolder + L"\\velmark.ini";
        const std::wstring shared = folder.File(c.windowsFolder ? L"windows\\velmark.ini" : L"none\\velmark.ini");
        const std::string sharedBytes = c.shared >= 0 ? Saved(c.shared, c.sharedSize, c.lineEnd) : "";
        if (c.shared >= 0 && c.held != Held::Rewriting)
            WriteBytes(shared, sharedBytes);
        const auto how = static_cast<size_t>(c.held);
        const DWORD access[] = {0, GENERIC_READ, GENERIC_READ, GENERIC_WRITE, GENERIC_WRITE, GENERIC_READ,
                                GENERIC_READ};
        const DWORD share[] = {0, FILE_SHARE_READ, FILE_SHARE_READ, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                               FILE_SHARE_READ};
        KernelHandle held(c.held == Held::No ? nullptr
                                             : CreateFileW(shared.c_str(), access[how], share[how], nullptr,
                                                           c.held == Held::Rewriting ? CREATE_ALWAYS : OPEN_EXISTING, 0,
                                                           nullptr));
        const std::string userBytes = c.user == User::Oversize ? Saved(500, Past) : Saved(500);
        KernelHandle userHeld;
        if (c.user != User::None) {
            CreateDirectoryW(userFolder.c_str(), nullptr);
            WriteBytes(userFile, userBytes);
            // Written an hour ago, and open for reading in another program.
            userHeld.Reset(CreateFileW(userFile.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            FILETIME now;
            GetSystemTimeAsFileTime(&now);
            ULARGE_INTEGER earlier = {{now.dwLowDateTime, now.dwHighDateTime}};
            earlier.QuadPart -= 36000000000ull;
            const FILETIME then = {earlier.LowPart, earlier.HighPart};
            SetFileTime(userHeld.Get(), nullptr, nullptr, &then);
            userHeld.Reset(c.user == User::OlderInUse ? CreateFileW(userFile.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                                    nullptr, OPEN_EXISTING, 0, nullptr)
                                                      : nullptr);
        }

        ShiftSettings first(shared, userFolder);
        std::atomic<bool> waited{false};
        first.onFileInUse = [&] {
            waited = true;
            if (c.held == Held::Once)
                held.Reset();
        };
        std::atomic<int> started{-1};
        std::thread start([&] { started = first.Read(L"Start", L"TheHarrowdeneVertshift"); });
        while (c.held == Held::Rewriting && !waited && started < 0)
            Sleep(1);
        DWORD put = 0;
        if (c.held == Held::Rewriting) {
            WriteFile(held.Get(), sharedBytes.data(), static_cast<DWORD>(sharedBytes.size()), &put, nullptr);
            held.Reset();
        }
        start.join();
        EXPECT_EQ(started, c.firstStart);
        first.Write(L"Start", L"TheHarrowdeneVertshift", 300);
        if (c.held == Held::FirstStep)
            held.Reset();
        first.Write(L"Start", L"TheHarrowdeneVertshift", 900);
        if (c.other != 0)
            ShiftSettings(shared, userFolder).Write(L"Start", L"TheHarrowdeneVertshift", c.other);
        held.Reset();
        userHeld.Reset();
        EXPECT_TRUE(c.held != Held::FirstStep || (SameTick(shared) && SameTick(userFile)));
        ShiftSettings next(shared, userFolder);
        EXPECT_EQ(next.Read(L"Start", L"TheHarrowdeneVertshift"), c.nextStart);

        EXPECT_EQ(GetFileAttributesW(userFile.c_str()) != INVALID_FILE_ATTRIBUTES, c.userFileMade);
        std::string bytes;
        EXPECT_TRUE(c.sharedEnds < 0 ||
                    (ReadBytes(shared, bytes) && bytes == Saved(c.sharedEnds, c.sharedSize, c.lineEnd)))
            << "Windows folder's file: " << bytes.size() << " bytes";
        EXPECT_TRUE(c.user != User::Oversize || (ReadBytes(userFile, bytes) && bytes == userBytes)) << "per-user changed";
    }
}

TEST(SettingsFileTest, OfTwoCopiesWrittenAtOnceThePerUserOneIsRead)
{
    TempFolder folder;
    const std::wstring shared = folder.File(L"velmark.ini");
    const std::wstring userFolder = folder.File(L"appdata");
    CreateDirectoryW(userFolder.c_str(), nullptr);
    WriteBytes(userFolder + L"\\velmark.ini", Saved(500));
    WriteBytes(shared, Saved(700));
    ASSERT_TRUE(SameTick(shared) && SameTick(userFolder + L"\\velmark.ini"));
    EXPECT_EQ(ShiftSettings(shared, userFolder).Read(L"Start", L"TheHarrowdeneVertshift"), 500);
}

} // namespace
