#include "Sound/SoundHardware.h"

#include "Base/Console.h"
#include "Host/Host_Audio.h"
#include "Options/Options_Runner.h"
#include "Sound/Audio_Engine.h"
#include "Sound/Audio_Voice.h"
#include "Sound/MCI_Main.h"
#include "Sound/SoundHardware_Slots.h"
#include "Sound/Sound_Main.h"

namespace {
// Room for the voice pool and for the other users of sources.
constexpr int32_t kWantedSources = 256;

// Everything made on the device goes before it closes; the sounds read from
// the game stay, and are handed to the next device when next used.
void CloseDevice()
{
    SoundBackend_Quit();
    SoundHardware_FreeSlots();
    SoundHardware_ResetMusic();
    Sound_ForgetHardware();
    if (Audio_IsOn()) Audio_DeleteSources();
    HAudio_Close();
}

void Start()
{
    SoundBackend_Init();
    Audio_Init();
}
}  // namespace

void SoundHardware_Create()
{
    CloseDevice();
    if (NoAudio) LogConsole->Output("Audio: sound is off (-noaudio)\n");
    else if (!HAudio_OpenDefault(kWantedSources))
        LogConsole->Output("Audio: no sound device could be opened; the game runs without sound\n");
    else LogConsole->Output("Audio: playing on \"%s\"\n", HAudio_DeviceName());
    Start();
}

bool SoundHardware_CreateLoopback(int32_t rate)
{
    CloseDevice();
    const bool opened = !NoAudio && HAudio_OpenLoopback(rate, kWantedSources);
    if (opened) LogConsole->Output("Audio: mixing on a loopback device at %d Hz\n", rate);
    else LogConsole->Output("Audio: no loopback device could be opened; sound is off\n");
    Start();
    return opened;
}

void SoundHardware_Update()
{
    if (NoAudio) return;
    SoundHardware_TickFades();
    Audio_Tick();
}

void SoundHardware_Destroy()
{
    Audio_Quit();
    CloseDevice();
}
