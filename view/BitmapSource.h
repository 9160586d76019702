#pragma once

#include <cstddef>
#include <cstdint>

// Where the picture check reads a bitmap file from: the file the program
// holds open for the loader, or bytes in memory. Reads go on from where the
// last one ended, from the start of the file.
class BitmapSource {
public:
    virtual ~BitmapSource() = default;

    // The file's length in bytes.
    virtual uint64_t Size() const = 0;
    // Reads exactly count bytes; false at an error or when the file ends
    // first.
    virtual bool Read(void* into, size_t count) = 0;
};

// A file of fileBytes whose first count bytes are in memory; the rest reads
// as zeros, as the hole of a sparse file does.
class BitmapBytes : public BitmapSource {
public:
    BitmapBytes(const uint8_t* bytes, size_t count, uint64_t fileBytes);

    uint64_t Size() const override { return fileBytes; }
    bool Read(void* into, size_t count) override;

private:
    const uint8_t* bytes;
    uint64_t count;
    uint64_t fileBytes;
    uint64_t at = 0;
};
