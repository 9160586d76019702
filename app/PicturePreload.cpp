/*
 * Reads up to Capacity pictures on a background thread and hands each bitmap to the caller once.
 * Begin first calls Finish to join any earlier thread and drop its bitmaps, then makes one
 * manual-reset event per picture and starts Run, which loads the pictures in order and signals
 * each event. Take waits only on the asked picture's event.
 */
#include "app/PicturePreload.h"

#include "view/IllustrationLayer.h"

namespace {
constexpr SIZE_T PictureThreadStack = 256 * 1024;
}

PicturePreload::PicturePreload() : instance(nullptr), count(0) {}

PicturePreload::~PicturePreload()
{
    Finish();
}

void PicturePreload::Finish()
{
    if (thread.IsOpen()) {
        // Run writes the bitmaps, so they are reset only after the thread has ended.
        WaitForSingleObject(thread.Get(), INFINITE);
        thread.Reset();
    }
    for (uint32_t i = 0; i < count; i++) {
        pictures[i].bitmap.Reset();
        pictures[i].read.Reset();
    }
    count = 0;
}

void PicturePreload::Begin(HINSTANCE moduleInstance, const Utf16Unit* const* fileNames, uint32_t n)
{
    Finish();
    instance = moduleInstance;
    const uint32_t wanted = n < Capacity ? n : Capacity;
    for (uint32_t i = 0; i < wanted; i++) {
        Picture& picture = pictures[i];
        picture.name = fileNames[i];
        picture.bitmap.Reset();
        picture.taken = false;
        // Count grows before each event is made, so Finish after a failed event resets every
        // picture prepared so far.
        count = i + 1;
        picture.read.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!picture.read.IsOpen()) {
            Finish();
            return;
        }
    }
    // Wine commits a thread's whole stack and frees it only when another
    // thread ends; reading pictures needs little of it.
    thread.Reset(CreateThread(nullptr, PictureThreadStack, Run, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread.IsOpen())
        Finish();
}

DWORD WINAPI PicturePreload::Run(LPVOID self)
{
    PicturePreload& preload = *static_cast<PicturePreload*>(self);
    for (uint32_t i = 0; i < preload.count; i++) {
        Picture& picture = preload.pictures[i];
        picture.bitmap.Reset(IllustrationLayer::LoadIllustration(preload.instance, picture.name));
        SetEvent(picture.read.Get());
    }
    return 0;
}

HBITMAP PicturePreload::Take(uint32_t i, HINSTANCE moduleInstance, const Utf16Unit* fileName)
{
    // The name is compared by pointer, not by text; any mismatch loads the file here.
    if (i < count && !pictures[i].taken && pictures[i].name == fileName) {
        Picture& picture = pictures[i];
        WaitForSingleObject(picture.read.Get(), INFINITE);
        picture.taken = true;
        return picture.bitmap.Release();
    }
    return IllustrationLayer::LoadIllustration(moduleInstance, fileName);
}
