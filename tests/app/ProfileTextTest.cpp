// Settings files read and written by the program beside the system's profile functions.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "AppDriver.h"
#include "app/ProfileText.h"
#include "app/ShiftSettings.h"

namespace {

using namespace std::string_literals;
const wchar_t Section[] = L"Start";
const wchar_t Key[] = L"TheHarrowdeneVertshift";

// The text as 8-bit, UTF-8, UTF-16 LE or UTF-16 BE bytes, with its mark.
std::string Encoded(const std::string& text, int encoding)
{
    std::string bytes = std::vector<const char*>{"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}[encoding];
    for (const char c : text)
        bytes += encoding < 2 ? std::string(1, c) : encoding == 2 ? std::string{c, 0} : std::string{0, c};
    return bytes;
}

// Every section's keys and values as the profile functions read them, but the key's.
std::wstring Entries(const std::wstring& file)
{
    std::wstring names(70000, L'\0'), section(70000, L'\0'), entries;
    GetPrivateProfileSectionNamesW(&names[0], 70000, file.c_str());
    for (const wchar_t* name = names.c_str(); *name != 0; name += wcslen(name) + 1) {
        const DWORD length = GetPrivateProfileSectionW(name, &section[0], 70000, file.c_str());
        for (const wchar_t* line = section.c_str(); line < section.c_str() + length; line += wcslen(line) + 1)
            if (_wcsnicmp(line, Key, wcslen(Key)) != 0 || !wcschr(L"=", line[wcslen(Key)]))
                entries += std::wstring(name) + L"]" + line + L"|";
    }
    return entries;
}

// The program reads what the profile functions read (and value, when given); after it
// writes 900 they read 900 and all else as before, and only the old value's bytes changed.
void ExpectAsPlatform(TempFolder& folder, const std::string& bytes, int index, int value = -1)
{
    const std::wstring file = folder.File(std::to_wstring(index) + L".ini"), copy = file + L"2";
    WriteBytes(file, bytes);
    const std::wstring before = Entries(file);
    ShiftSettings settings(file, folder.File(L"none"));
    const int read = settings.Read(Section, Key);
    EXPECT_EQ(read, static_cast<int>(GetPrivateProfileIntW(Section, Key, 0, file.c_str())));
    EXPECT_TRUE(value < 0 || read == value) << read;
    settings.Write(Section, Key, 900);
    std::string written;
    ASSERT_TRUE(ReadBytes(file, written));
    WriteBytes(copy, written); // a new name, which the profile functions read afresh
    EXPECT_EQ(GetPrivateProfileIntW(Section, Key, 0, copy.c_str()), 900u);
    EXPECT_EQ(Entries(copy), before);
    ProfileText::Change change;
    ProfileText(bytes).WithValue(Section, Key, "900", change);
    const size_t kept = written.size() - change.from - change.addedBytes;
    EXPECT_EQ(written.substr(0, change.from) + written.substr(written.size() - kept),
              bytes.substr(0, change.from) + bytes.substr(bytes.size() - kept));
}

TEST(ProfileTextTest, ReadsAndWritesAsTheProfileFunctions)
{
    const std::pair<std::string, int> rows[] = {
        // file, in each encoding; the value the profile functions read, 0 for none
        {"[Start]\r\nTheHarrowdeneVertshift=1234\r\nOther=5\r\n", 1234},
        {"[Start]\nTheHarrowdeneVertshift=1234\nOther=5\n", 1234},
        {"[Start]\n\rTheHarrowdeneVertshift=1234\n\rOther=5\n\r", 1234},
        {"[Start]\rTheHarrowdeneVertshift=1234\rOther=5\r\n", 1234},
        {"[Start]\r\nTheHarrowdeneVertshift=1234", 1234},
        {"[ Start ]\nTheHarrowdeneVertshift=12\n[Start]\nA=1\n", 12},
        {"[\tStart]\rTheHarrowdeneVertshift=12\r", 12},
        {"[Start \0]\nTheHarrowdeneVertshift=12\n"s, 0},
        {"[Start]\nThe\0HarrowdeneVertshift=12\n"s, 0},
        {"[Start]\nTheHarrowdeneVertshift=\0" "12\n"s, 0},
        {"[Start]\nTheHarrowdeneVertshift=12\0" "34\n"s, 12},
    };
    TempFolder folder;
    for (int at = 0; at < static_cast<int>(std::size(rows) * 4); at++) {
        SCOPED_TRACE(testing::Message() << "row " << at / 4 << ", encoding " << at % 4);
        ExpectAsPlatform(folder, Encoded(rows[at / 4].first, at % 4), at, rows[at / 4].second);
    }
    // Seeded files of lines and line ends drawn from ones the rows tell apart.
    const std::string lines[] = {"[Start]", "[ start ]", "[Start\0]"s, "[Other]", "[\tStart ]x", "[Start", "]", "[",
        "TheHarrowdeneVertshift=12", " theHarrowdeneVertshift = 0x1F ", "=", "", "TheHarrowdeneVertshift=\"34\"",
        "TheHarrowdeneVertshift=\0" "56"s, "\x1A \t", "TheHarrowdeneVertshift\0=78"s, "TheHarrowdeneVertshift",
        "The\0HarrowdeneVertshift=1"s, "TheHarrowdeneVertshift=-9 ", "; kept=3", "a=b",
        "TheHarrowdeneVertshift=1234567890123456789012345678901"};
    const char* const ends[] = {"\r\n", "\n", "\r", "\n\r"};
    std::mt19937 random(43);
    for (int file = 1000; file < 1400; file++) {
        std::string text;
        for (auto count = random() % 12; count > 0; count--)
            text += lines[random() % std::size(lines)] + (random() % 8 ? ends[random() % 4] : "");
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectAsPlatform(folder, Encoded(text, static_cast<int>(random() % 4)), file);
    }
    // A file at the bound with no "=" or "]" but the key's is read and written in a moment.
    std::string bound = "[Start]\n";
    while (bound.size() < MaxSettingsFileBytes - 40)
        bound += "[\n";
    const auto start = std::chrono::steady_clock::now();
    ExpectAsPlatform(folder, bound + "TheHarrowdeneVertshift=7\n", 0, 7);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

} // namespace
