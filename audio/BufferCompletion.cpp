// What becomes of a buffer the device has finished with: the device's
// callback queues it, and the completion thread releases it, reports and
// wakes the playback thread.

#include "audio/AudioPlayer.h"

void CALLBACK AudioPlayer::WaveOutCallback(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    // The driver forbids calling wave-out or window functions here: the
    // buffer goes to the completion thread.
    if (message != WOM_DONE)
        return;
    AudioPlayer* player = reinterpret_cast<AudioPlayer*>(instance);
    const WAVEHDR* header = reinterpret_cast<const WAVEHDR*>(param1);
    if (player->testHook != nullptr)
        player->testHook(*player, HookPoint::InDeviceCallback);
    player->completions.Push(static_cast<uint32_t>(header->dwUser));
}

void AudioPlayer::HandleCompletion(void* context, uint32_t index)
{
    AudioPlayer& player = *static_cast<AudioPlayer*>(context);
    if (player.testHook != nullptr)
        player.testHook(player, HookPoint::BeforeCompletion);
    if (index < 4)
        player.OnBufferDone(&player.slots[index].header);
}

void AudioPlayer::OnBufferDone(WAVEHDR* header)
{
    LockGuard guard(playbackLock);
    uint32_t i = static_cast<uint32_t>(header->dwUser);
    // Not done: the slot was released at a shutdown, before this report of
    // its old buffer came, and holds a new buffer now.
    if (i > 3 || slots[i].busy == 0 || (slots[i].header.dwFlags & WHDR_DONE) == 0)
        return;
    ReleaseBuffer(i);
    reports.BufferReturned(i);
    if (threadSuspended != 0) {
        if (waitingForDrain == 0) {
            WakeAllConditionVariable(&wakeUp);
        } else if (NextSlot(i).busy == 0) {
            waitingForDrain = 0;
            WakeAllConditionVariable(&wakeUp);
        }
    }
    if (deviceRetired && !AnySlotBusy())
        CloseDeviceLocked();
}
