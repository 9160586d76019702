#pragma once

#include <string>

// A fresh folder under the temporary directory, removed with its files when
// the object goes. A test that resolves names as the program does (tracks,
// the book) makes it the working directory; the one before is restored
// first, as Windows will not remove a folder that is some process's working
// directory.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return path; }
    std::wstring File(const std::wstring& name) const { return path + L"\\" + name; }
    // False when the folder could not be made the working directory.
    bool MakeCurrent();

private:
    std::wstring path;
    std::wstring previous; // the working directory before MakeCurrent; empty until then
};
