// The legacy layer's music: a sound whose file name ends in ".mp3", ".mid" or
// ".midi" is played by name through the music player, one at a time.
#include <cstring>

#include "Base/Console.h"
#include "Options/Options_Runner.h"
#include "Sound/MCI_Main.h"
#include "Sound/SoundHardware.h"
#include "Sound/SoundHardware_Slots.h"

namespace {
// The file name of the sound that started the music (a copy: the sound may be
// deleted while its music plays), and the name actually played.
constexpr size_t kNameSize = 1024;
char s_current[kNameSize];
bool s_hasCurrent = false;
char s_playing[kNameSize];
float s_volume = 1.0f;
float s_fadeStep = 0.0f;
int32_t s_fadeFrames = 0;

bool EndsWith(const char* name, const char* suffix)
{
    const size_t n = std::strlen(name), m = std::strlen(suffix);
    return n >= m && std::memcmp(name + n - m, suffix, m) == 0;
}

// A MIDI sound plays the MP3 file of the same name: its extension (".mid" or
// ".midi") becomes ".mp3", which is never longer.
void ToMp3Name(char* name)
{
    if (char* dot = std::strrchr(name, '.')) std::strcpy(dot + 1, "mp3");
}
}  // namespace

void SoundHardware_ResetMusic()
{
    s_current[0] = s_playing[0] = '\0';
    s_hasCurrent = false;
    s_volume = 1.0f;
    s_fadeStep = 0.0f;
    s_fadeFrames = 0;
}

float SoundHardware_MusicVolume()
{
    return s_volume;
}

void SoundHardware_PlayMusic(const char* fileName, bool loop, bool midi)
{
    if (std::strlen(fileName) >= kNameSize - 1) {
        LogConsole->Output("SoundHardware::PlayMP3 : the music file name is longer than %d bytes: %s\n",
                           static_cast<int>(kNameSize - 2), fileName);
        return;
    }
    if (s_playing[0]) MCIMusic_Stop();
    std::strcpy(s_playing, fileName);
    if (midi) ToMp3Name(s_playing);
    MCIMusic_Play(s_playing, loop);
}

bool SoundHardware_MusicPlaying()
{
    return MCIMusic_IsPlaying();
}

void SoundHardware_StopMusic()
{
    s_playing[0] = '\0';
    MCIMusic_Stop();
}

void SoundHardware_FadeMusic(float volume, int32_t frames)
{
    s_fadeFrames = frames;
    s_fadeStep = (volume - s_volume) / static_cast<float>(frames);
}

void SoundHardware_TickMusic()
{
    if (s_fadeFrames >= 1) {
        --s_fadeFrames;
        s_volume += s_fadeStep;
        MCIMusic_SetVolume(s_volume);
    }
    MCIMusic_Idle();
}

bool SoundHardware_IsMusicName(const char* fileName)
{
    const char* name = fileName ? fileName : "";
    return EndsWith(name, ".mp3") || EndsWith(name, ".mid") || EndsWith(name, ".midi");
}

void SoundHardware_PlaySound(const char* fileName, int32_t slot, bool loop)
{
    if (NoAudio) return;
    const char* name = fileName ? fileName : "";
    const bool mp3 = EndsWith(name, ".mp3");
    if (SoundHardware_IsMusicName(name)) {
        s_hasCurrent = std::strlen(name) < kNameSize - 1;  // a longer name is refused below
        if (s_hasCurrent) std::strcpy(s_current, name);
        return SoundHardware_PlayMusic(name, loop, !mp3);
    }
    SoundHardware_PlaySlot(slot, loop);
}

bool SoundHardware_IsPlaying(const char* fileName, int32_t slot)
{
    if (NoAudio) return false;
    if (s_hasCurrent && fileName && std::strcmp(s_current, fileName) == 0) return SoundHardware_MusicPlaying();
    return SoundHardware_SlotPlaying(slot);
}

void SoundHardware_StopSound(const char* fileName, int32_t slot)
{
    if (NoAudio) return;
    if (s_hasCurrent && fileName && std::strcmp(s_current, fileName) == 0) {
        SoundHardware_StopMusic();
        s_hasCurrent = false;
        return;
    }
    SoundHardware_StopSlot(slot);
}

void SoundHardware_StopAll()
{
    if (NoAudio) return;
    for (int32_t slot = 0; slot < SoundHardware_SlotCount(); ++slot) SoundHardware_StopSlot(slot);
    SoundHardware_StopMusic();
}
