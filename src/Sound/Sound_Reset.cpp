#include "Sound/Sound_Reset.h"

#include "Sound/Audio_Emitter.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Listener.h"
#include "Sound/Audio_Recorder.h"
#include "Sound/SoundHardware.h"
#include "Sound/Sound_Main.h"

void Sound_ResetLayer()
{
    SoundHardware_Destroy();  // the device, the voices and the sounds
    Sound_DeleteAll();        // the legacy sound list
    AudioGroup_Free();
    Audio_FreeEmitters();
    Audio_ResetListener();
    Audio_FreeRecorders();
}
