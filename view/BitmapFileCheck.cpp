/*
 * Checks a picture file before the system loader reads it. Run reads the head, at most
 * BitmapCheckHeadBytes, and refuses layouts past the bounds. For run-length pictures,
 * WalkRunLength copies the head and reads the rest of the needed bytes into one buffer, then walks
 * the codes. When the system's decoder would paint them, the same walk decodes them into pixels;
 * otherwise pixels stays null.
 */
#include "view/BitmapFileCheck.h"

#include <new>

#include "view/RunLengthWalk.h"

bool BitmapFileCheck::Run(BitmapSource& source)
{
    pixels.reset();
    // A file shorter than the fields reads as if zeros followed.
    uint8_t head[BitmapCheckHeadBytes] = {};
    const size_t headBytes = source.Size() < sizeof head ? static_cast<size_t>(source.Size()) : sizeof head;
    if (!source.Read(head, headBytes) || !ReadBoundedBitmapLayout(head, source.Size(), layout))
        return false;
    return !layout.RunLength() || WalkRunLength(source, head, headBytes);
}

bool BitmapFileCheck::WalkRunLength(BitmapSource& source, const uint8_t* head, size_t headBytes)
{
    const RunLengthWalk walk(layout);
    const uint64_t fileBytes = source.Size();
    const uint64_t streamBytes = walk.StreamBytes(fileBytes);
    const uint64_t tableEnd = layout.coloursStart + uint64_t{layout.colours} * 4;
    // The buffer reaches the end of the code stream, or the colour table's end if that lies later,
    // but never past the file.
    uint64_t wanted = layout.pixelStart + streamBytes;
    if (layout.PaintsRunLength() && tableEnd > wanted)
        wanted = tableEnd;
    if (wanted > fileBytes)
        wanted = fileBytes;
    // Both within the bounds: the file's bytes and the 32-bit bitmap.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[wanted + 1]);
    if (!bytes)
        return false;
    for (size_t i = 0; i < headBytes && i < wanted; ++i)
        bytes[i] = head[i];
    // Run already read headBytes from the start of source, so reading continues from there.
    if (wanted > headBytes && !source.Read(bytes.get() + headBytes, static_cast<size_t>(wanted - headBytes)))
        return false;
    // A picture the system's decoder paints nothing of is left to the
    // system loader.
    if (!layout.PaintsRunLength())
        return walk.Walk(bytes.get() + layout.pixelStart, streamBytes, nullptr, nullptr);
    const size_t count = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
    pixels.reset(new (std::nothrow) uint32_t[count]());
    uint32_t colourTable[256];
    ReadRunLengthColours(layout, bytes.get(), wanted, colourTable);
    // On a failed walk pixels is cleared, so Pixels() reports no bitmap.
    if (!pixels || !walk.Walk(bytes.get() + layout.pixelStart, streamBytes, colourTable, pixels.get())) {
        pixels.reset();
        return false;
    }
    return true;
}

bool BitmapFilePasses(const uint8_t* bytes, size_t count, uint64_t fileBytes)
{
    BitmapBytes source(bytes, count, fileBytes);
    BitmapFileCheck check;
    return check.Run(source);
}
