#pragma once

#include <windows.h>

#include <memory>

#include "core/DiskFile.h"
#include "core/WideString.h"
#include "view/BitmapFileCheck.h"

// A picture file checked (BitmapFileCheck) and held open for the system
// loader. While held, the file is shared for reading only, so nothing can
// write, replace or remove it between the check and the load.
class CheckedPicture {
public:
    // Opens ".\" and the bare name, the file of that name in the current
    // directory, and checks it. False when the file is missing, is no disk
    // file, or the check refuses it.
    bool Open(const Utf16Unit* fileName);

    // The path the loader is handed.
    const TCHAR* Path() const { return path.get(); }

    // The bitmap: run-length pixels as the check decoded them, in a bitmap
    // of the screen's format as the system loader makes one; any other
    // picture through the system loader, handed the held file's path.
    HBITMAP Load(HINSTANCE instance) const;

private:
    std::unique_ptr<TCHAR[]> path;
    DiskFile file;
    BitmapFileCheck check;
};
