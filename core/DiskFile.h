#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include "core/WinHandles.h"
#endif

// What opening a file for reading found.
enum class DiskFileState : uint8_t {
    Missing, // no such file, or it cannot be opened
    Refused, // it opened, but it is no file on a disk, or it is too large
    Open,
};

// A file opened for reading only when it lies on a disk and is no larger
// than the caller allows. A pipe, a terminal or another device is refused
// before anything is read from it: a read there may wait for ever, or never
// reach an end. Size keeps the size seen at the open; Read itself bounds
// nothing, so a caller that sizes its reads by Size is what keeps a file that
// grows afterwards from costing more than it did then.
class DiskFile {
public:
    DiskFile() = default;
    ~DiskFile() { Close(); }
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    // The bare name of a file is looked up in the working directory only.
    // On Windows the file is shared for reading alone while it is open, so
    // no other program can write it meanwhile; elsewhere nothing is locked,
    // and the file may change or shrink under the reader (a Read that meets
    // its end early fails).
    DiskFileState Open(const char* path, uint64_t maxBytes);
#ifdef _WIN32
    // With shareWrites, other programs may also write the file meanwhile, as
    // the profile functions allow: the file opens even while another program
    // holds it open for writing and shares it.
    DiskFileState Open(const wchar_t* path, uint64_t maxBytes, bool shareWrites = false);
    // Opened to be read and then rewritten in place, and made (empty) when
    // missing. It is shared with nobody while it is open: no other program
    // can read it half rewritten, nor write it meanwhile.
    DiskFileState OpenToRewrite(const wchar_t* path, uint64_t maxBytes);
    // INVALID_HANDLE_VALUE when no file is open.
    HANDLE Handle() const { return handle.IsOpen() ? handle.Get() : INVALID_HANDLE_VALUE; }
    // The system's reason when the last open found no file (Missing), such
    // as a sharing violation while another program has the file open.
    DWORD OpenError() const { return openError; }
    // When the file was last written, in the system's file-time units; 0
    // when that cannot be told.
    uint64_t LastWriteTime() const;
    // Writes count bytes at the offset, in one write, and ends the file
    // after them.
    bool Rewrite(uint64_t offset, const void* bytes, uint32_t count);
#endif
    void Close();

    bool IsOpen() const;
    // The size in bytes at the open.
    uint64_t Size() const { return size; }
    // Reads exactly count bytes from the current position; false at an
    // error or when the file ends first.
    bool Read(void* buffer, size_t count);

private:
    // Keeps the open file when it lies on a disk and holds bytes within
    // maxBytes; otherwise closes it.
    DiskFileState Accept(bool diskFile, int64_t bytes, uint64_t maxBytes);
#ifdef _WIN32
    DiskFileState Check(uint64_t maxBytes);
    KernelHandle handle;
    DWORD openError = 0;
#else
    int descriptor = -1;
#endif
    uint64_t size = 0;
};
