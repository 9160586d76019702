/*
 * Opens a file and accepts it only if it is a disk file no larger than the caller's bound, keeping
 * its size. Windows builds also get a shared-read open, an open for rewriting, the last write time
 * and an in-place rewrite. Every Open first closes any file already held. Then both platforms pass
 * what they learned to Accept, which gives Open or Refused. Size and Read are for a file in the
 * Open state, and Read fails unless it gets every byte it asks for.
 */
#include "core/DiskFile.h"

// Refusing closes the file, so a refused open ends like a closed one, with size 0. A bytes value
// of -1 stands for "not a disk file or no size".
DiskFileState DiskFile::Accept(bool diskFile, int64_t bytes, uint64_t maxBytes)
{
    if (!diskFile || bytes < 0 || static_cast<uint64_t>(bytes) > maxBytes) {
        Close();
        return DiskFileState::Refused;
    }
    size = static_cast<uint64_t>(bytes);
    return DiskFileState::Open;
}

#ifdef _WIN32

DiskFileState DiskFile::Open(const char* path, uint64_t maxBytes)
{
    Close();
    handle.Reset(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return Check(maxBytes);
}

DiskFileState DiskFile::Open(const wchar_t* path, uint64_t maxBytes, bool shareWrites)
{
    Close();
    // With shareWrites, others may keep writing to the file while it is read.
    const DWORD share = shareWrites ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    handle.Reset(CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return Check(maxBytes);
}

DiskFileState DiskFile::OpenToRewrite(const wchar_t* path, uint64_t maxBytes)
{
    Close();
    // OPEN_ALWAYS creates a missing file. Share mode 0 shuts out every other opener while this
    // handle is held.
    handle.Reset(
        CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return Check(maxBytes);
}

DiskFileState DiskFile::Check(uint64_t maxBytes)
{
    // The handle was empty before the open, so taking the new one called
    // nothing that could overwrite the open's error.
    openError = handle.IsOpen() ? 0 : GetLastError();
    if (!handle.IsOpen())
        return DiskFileState::Missing;
    LARGE_INTEGER bytes;
    // Short-circuiting keeps GetFileSizeEx off non-disk handles, and then bytes is unset, so -1 is
    // passed instead.
    const bool disk = GetFileType(handle.Get()) == FILE_TYPE_DISK && GetFileSizeEx(handle.Get(), &bytes);
    return Accept(disk, disk ? bytes.QuadPart : -1, maxBytes);
}

void DiskFile::Close()
{
    handle.Reset();
    size = 0;
}

bool DiskFile::IsOpen() const
{
    return handle.IsOpen();
}

uint64_t DiskFile::LastWriteTime() const
{
    FILETIME written = {};
    // Gives 0 when the time cannot be read.
    if (!GetFileTime(handle.Get(), nullptr, nullptr, &written))
        return 0;
    return (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
}

bool DiskFile::Rewrite(uint64_t offset, const void* bytes, uint32_t count)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD put = 0;
    // SetEndOfFile cuts the file where the write ended: 100 bytes written at offset 20 leave a
    // 120-byte file.
    return SetFilePointerEx(handle.Get(), at, nullptr, FILE_BEGIN) &&
           WriteFile(handle.Get(), bytes, count, &put, nullptr) && put == count && SetEndOfFile(handle.Get());
}

bool DiskFile::Read(void* buffer, size_t count)
{
    auto* at = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        // Each ReadFile asks for at most 0x10000000 bytes, so the request fits in a DWORD. A
        // zero-byte read means the file ended early and fails.
        const DWORD ask = count > 0x10000000u ? 0x10000000u : static_cast<DWORD>(count);
        DWORD got = 0;
        if (!ReadFile(handle.Get(), at, ask, &got, nullptr) || got == 0)
            return false;
        at += got;
        count -= got;
    }
    return true;
}

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

DiskFileState DiskFile::Open(const char* path, uint64_t maxBytes)
{
    Close();
    // Opening a pipe that nobody writes would wait for a writer.
    descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return DiskFileState::Missing;
    struct stat info;
    const bool disk = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    return Accept(disk, disk ? static_cast<int64_t>(info.st_size) : -1, maxBytes);
}

void DiskFile::Close()
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
    size = 0;
}

bool DiskFile::IsOpen() const
{
    return descriptor >= 0;
}

bool DiskFile::Read(void* buffer, size_t count)
{
    auto* at = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t got = read(descriptor, at, count);
        // An interrupted read is retried. A zero-byte read is an early end of file and fails.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

#endif
