// Settings files read and written by the program, set beside the profile
// functions of the system the tests run on.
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
    const char* const marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    std::string bytes = marks[encoding];
    for (const char c : text)
        bytes += encoding < 2 ? std::string(1, c) : encoding == 2 ? std::string{c, 0} : std::string{0, c};
    return bytes;
}

// Every section and key as the profile functions read them, but the key.
std::wstring Entries(const std::wstring& file)
{
    std::wstring names(70000, L'\0');
    names.resize(GetPrivateProfileSectionNamesW(&names[0], 70000, file.c_str()));
    std::wstring entries;
    for (size_t at = 0; at < names.size(); at += wcslen(&names[at]) + 1) {
        wchar_t section[70000];
        const DWORD length = GetPrivateProfileSectionW(&names[at], section, 70000, file.c_str());
        entries += L"[" + std::wstring(&names[at]) + L"]";
        for (size_t line = 0; line < length; line += wcslen(&section[line]) + 1)
            if (_wcsnicmp(&section[line], Key, wcslen(Key)) != 0 || !wcschr(L"=", section[line + wcslen(Key)]))
                entries += std::wstring(&section[line]) + L"|";
    }
    return entries;
}

// The value the program reads is the profile functions'; after the program
// writes 900 they read 900, every other section and key as before, and only
// the value's bytes changed.
void ExpectAsPlatform(TempFolder& folder, const std::string& bytes, int index, const int* value = nullptr)
{
    const std::wstring before = folder.File(L"a" + std::to_wstring(index) + L".ini");
    const std::wstring after = folder.File(L"b" + std::to_wstring(index) + L".ini");
    WriteBytes(before, bytes);
    ShiftSettings settings(before, folder.File(L"none"));
    const int read = settings.Read(Section, Key);
    EXPECT_EQ(read, static_cast<int>(GetPrivateProfileIntW(Section, Key, 0, before.c_str())));
    EXPECT_TRUE(value == nullptr || read == *value);
    settings.Write(Section, Key, 900);
    std::string written;
    ASSERT_TRUE(ReadBytes(before, written));
    WriteBytes(after, written);
    EXPECT_EQ(GetPrivateProfileIntW(Section, Key, 0, after.c_str()), 900u);
    EXPECT_EQ(Entries(after), Entries(before));
    ProfileText::Change change;
    ProfileText(bytes).WithValue(Section, Key, "900", change);
    const size_t kept = written.size() - change.from - change.addedBytes;
    const std::string replaced = bytes.substr(change.from, bytes.size() - change.from - kept);
    EXPECT_EQ(written.substr(0, change.from), bytes.substr(0, change.from));
    EXPECT_EQ(written.substr(written.size() - kept), bytes.substr(bytes.size() - kept));
    EXPECT_EQ(replaced.find_first_of("\r\n"), std::string::npos) << "a line end replaced";
}

TEST(ProfileTextTest, ReadsAndWritesAsTheProfileFunctions)
{
    const struct {
        std::string text;
        int value; // as the profile functions read it, 0 when they find none
    } rows[] = {
        {"[Start]\r\nTheHarrowdeneVertshift=1234\r\nOther=5\r\n", 1234},
        {"[Start]\nTheHarrowdeneVertshift=1234\nOther=5\n", 1234},
        {"[Start]\n\rTheHarrowdeneVertshift=1234\n\rOther=5\n\r", 1234},
        {"[Start]\rTheHarrowdeneVertshift=1234\rOther=5\r\n", 1234},
        {"[Start]\rOther=5\r", 0},
        {"[Start]\r\nTheHarrowdeneVertshift=1234", 1234},
        {"[Other]\nA=1", 0},
        {"[ Start ]\nTheHarrowdeneVertshift=12\n[Start]\nA=1\n", 12},
        {"[Start ]\r\nTheHarrowdeneVertshift=12\r\n", 12},
        {"[\tStart]\rTheHarrowdeneVertshift=12\r", 12},
        {"[Start\0x]\nTheHarrowdeneVertshift=12\n"s, 12},
        {"[Start \0]\nTheHarrowdeneVertshift=12\n"s, 0},
        {"[Start]\nThe\0HarrowdeneVertshift=12\n"s, 0},
        {"[Start]\nTheHarrowdeneVertshift\0x=12\n"s, 12},
        {"[Start]\nTheHarrowdeneVertshift=\0" "12\n"s, 0},
        {"[Start]\nTheHarrowdeneVertshift=12\0" "34\n"s, 12},
    };
    TempFolder folder;
    for (size_t row = 0; row < std::size(rows); row++)
        for (int encoding = 0; encoding < 4; encoding++) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", encoding " << encoding);
            ExpectAsPlatform(folder, Encoded(rows[row].text, encoding), static_cast<int>(row * 4 + encoding),
                             &rows[row].value);
        }
}

// Seeded files of lines and line ends drawn at random from ones the rules
// above tell apart, in each encoding.
TEST(ProfileTextTest, GeneratedFilesReadAndWriteAsTheProfileFunctions)
{
    const std::string lines[] = {"[Start]", "[ start ]", "[Start\0]"s, "[Other]", "[\tStart ]x", "[Start", "]", "[",
                                 "TheHarrowdeneVertshift=12", " theHarrowdeneVertshift = 0x1F ", "=", "",
                                 "TheHarrowdeneVertshift=\"34\"", "TheHarrowdeneVertshift=\0" "56"s, "\x1A \t",
                                 "TheHarrowdeneVertshift\0=78"s, "TheHarrowdeneVertshift", "The\0HarrowdeneVertshift=1"s,
                                 "TheHarrowdeneVertshift=-9 ", "; kept=3", "a=b", "TheHarrowdeneVertshift=12345678901234567890123456789"};
    const char* const ends[] = {"\r\n", "\n", "\r", "\n\r"};
    std::mt19937 random(43);
    TempFolder folder;
    for (int file = 0; file < 400; file++) {
        std::string text;
        for (auto count = random() % 12; count > 0; count--)
            text += lines[random() % std::size(lines)] + (random() % 8 ? ends[random() % 4] : "");
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectAsPlatform(folder, Encoded(text, static_cast<int>(random() % 4)), file);
    }
}

// A file at the bound with no "=" or "]" but the key's: each line's search
// stays in the line.
TEST(ProfileTextTest, FileAtTheBoundIsReadAndWrittenInAMoment)
{
    std::string bytes = "[Start]\n";
    while (bytes.size() < MaxSettingsFileBytes - 40)
        bytes += "[\n";
    bytes += "TheHarrowdeneVertshift=7\n";
    const auto start = std::chrono::steady_clock::now();
    std::wstring value;
    ProfileText::Change change;
    EXPECT_TRUE(ProfileText(bytes).Find(Section, Key, value) && value == L"7");
    ProfileText(bytes).WithValue(Section, Key, "900", change);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

} // namespace
