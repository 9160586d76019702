/*
 * Serves a file whose first bytes sit in memory: reads go on where the last ended, giving held
 * bytes, then zeros up to the file's length.
 */
#include "view/BitmapSource.h"

#include <cstring>

BitmapBytes::BitmapBytes(const uint8_t* bytes, size_t count, uint64_t fileBytes)
    : bytes(bytes), count(count < fileBytes ? count : fileBytes), fileBytes(fileBytes)
{
}

bool BitmapBytes::Read(void* into, size_t n)
{
    // A refused read moves nothing, so at never passes fileBytes.
    if (n > fileBytes - at)
        return false;
    const uint64_t held = at < count ? count - at : 0;
    const size_t copied = n < held ? n : static_cast<size_t>(held);
    if (copied > 0)
        std::memcpy(into, bytes + at, copied);
    std::memset(static_cast<uint8_t*>(into) + copied, 0, n - copied);
    at += n;
    return true;
}
